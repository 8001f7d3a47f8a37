#pragma once
// Helpers for the file and process tests: a scratch directory inside the Wine
// prefix (never on the host's own drive), fixture paths, small file I/O, the
// restart queue and the helper programs.
#include "platform/Handles.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/RestartQueue.h"
#include "tests/support/TempFolder.h"

#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

namespace filetest {

inline std::wstring binDir()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

inline std::wstring fixture(const wchar_t* name)
{
    return binDir() + name;
}

inline bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void writeFile(const std::wstring& path, const std::string& content)
{
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file) WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

// Whole content, or "<missing>" when the file cannot be opened.
inline std::string readFile(const std::wstring& path)
{
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!file) return "<missing>";
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got) content.append(buffer, got);
    return content;
}

inline bool waitForFile(const std::wstring& path, const char* text = nullptr, int timeoutMs = 15000)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (exists(path) && (!text || readFile(path).find(text) != std::string::npos)) return true;
        Sleep(50);
    }
    return false;
}

using testsupport::removeTree;

// A fresh directory under the prefix's temporary directory, removed at the end.
class ScratchDir {
public:
    explicit ScratchDir(const wchar_t* tag)
    {
        static int counter = 0;
        const std::wstring temp = testsupport::tempDirectory();
        wchar_t name[MAX_PATH];
        _snwprintf(name, MAX_PATH - 1, L"%lsorv_%ls_%lu_%d", temp.c_str(), tag, GetCurrentProcessId(),
                   ++counter);
        name[MAX_PATH - 1] = 0;
        path_ = name;
        removeTree(path_);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchDir() { removeTree(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// The delete-and-rename queue that Windows carries out at the next restart,
// as pairs of (source, destination) with the "\??\" prefixes removed, in
// lower case (compare ignoring case).
inline std::vector<std::pair<std::wstring, std::wstring>> pendingRenames()
{
    auto bare = [](const std::wstring& s) { return s.rfind(L"\\??\\", 0) == 0 ? s.substr(4) : s; };
    const std::vector<std::wstring> ops = testsupport::pendingOperations();
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (size_t i = 0; i + 1 < ops.size(); i += 2) pairs.emplace_back(bare(ops[i]), bare(ops[i + 1]));
    return pairs;
}

inline bool isPending(const std::wstring& from, const std::wstring& to)
{
    for (const auto& p : pendingRenames()) {
        if (_wcsicmp(p.first.c_str(), from.c_str()) == 0 && _wcsicmp(p.second.c_str(), to.c_str()) == 0)
            return true;
    }
    return false;
}

// Carries out the restart queue as Windows does at boot: Wine's wineboot -r
// performs the pending deletes and renames without a real restart.
inline bool carryOutRestartQueue()
{
    wchar_t command[] = L"wineboot.exe -r";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    UniqueHandle process(info.hProcess);
    return WaitForSingleObject(process.get(), 60000) == WAIT_OBJECT_0;
}

// Starts a program with the given arguments; the caller owns the process.
inline UniqueHandle startProgram(const std::wstring& exe, const std::wstring& args)
{
    std::wstring line = L"\"" + exe + L"\" " + args;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return UniqueHandle();
    CloseHandle(info.hThread);
    return UniqueHandle(info.hProcess);
}

inline bool hasEnded(const UniqueHandle& process, DWORD waitMs = 0)
{
    return WaitForSingleObject(process.get(), waitMs) == WAIT_OBJECT_0;
}

// A copy of the window probe at `exe`, running with its window up.
inline UniqueHandle startWindowProbe(const std::wstring& exe, const std::wstring& marker, const wchar_t* mode)
{
    CopyFileW(fixture(L"proc_window.exe").c_str(), exe.c_str(), FALSE);
    UniqueHandle process = startProgram(exe, L"\"" + marker + L"\" " + mode);
    if (process) waitForFile(marker, "ready");
    return process;
}

} // namespace filetest
