#include "platform/LogFile.h"
#include "platform/TextFunctions.h"

#include <cwchar>
#include <string>
#include <vector>

LogFile::LogFile()
{
    InitializeCriticalSection(&lock_);
}

LogFile::~LogFile()
{
    DeleteCriticalSection(&lock_);
}

uint32_t LogFile::open(const wchar_t* path)
{
    if (!path || !*path) return ERROR_INVALID_PARAMETER;
    // Append-only access: every write lands at the current end of the file,
    // also when another process (the uninstaller's copy) appends to it too.
    // Write-through: a line survives the loss of the machine, not only of the process.
    UniqueFile file(CreateFileW(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH,
                                nullptr));
    if (!file) return GetLastError();
    file_ = std::move(file);
    return 0;
}

void LogFile::writeLine(const wchar_t* text)
{
    if (!file_ || !text) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t prefix[64];
    formatWideText(prefix, 64, L"%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ", now.wYear, now.wMonth, now.wDay,
                   now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                   static_cast<unsigned long>(GetCurrentProcessId()));
    std::wstring line(prefix);
    line += text;
    line += L"\r\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                          nullptr, nullptr);
    if (bytes <= 0) return;
    std::vector<char> utf8(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes, nullptr,
                        nullptr);
    // One write per line: lines of two processes never interleave.
    EnterCriticalSection(&lock_);
    DWORD written = 0;
    WriteFile(file_.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    LeaveCriticalSection(&lock_);
}
