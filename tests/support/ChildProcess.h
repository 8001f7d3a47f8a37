#pragma once
// Helpers for tests that start the programs built beside them.
#include "platform/Handles.h"
#include "tests/support/TempFolder.h"

#include <windows.h>
#include <string>

namespace testsupport {

// Full path of a file in the directory of the running test program.
inline std::wstring besideTestProgram(const wchar_t* fileName)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    dir.erase(dir.find_last_of(L'\\') + 1);
    return dir + fileName;
}

// Starts "program" args; the handle of the process, or none.
inline UniqueHandle startProgram(const std::wstring& program, const std::wstring& args)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!args.empty()) commandLine += L" " + args;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return UniqueHandle();
    CloseHandle(info.hThread);
    return UniqueHandle(info.hProcess);
}

// Exit code of the finished program; 0xFFFFFFFF when it did not end within the time.
inline DWORD waitForExit(const UniqueHandle& process, DWORD milliseconds = 30000)
{
    if (!process || WaitForSingleObject(process.get(), milliseconds) != WAIT_OBJECT_0) return 0xFFFFFFFF;
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

inline DWORD runProgram(const std::wstring& program, const std::wstring& args, DWORD milliseconds = 30000)
{
    return waitForExit(startProgram(program, args), milliseconds);
}

inline bool fileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace testsupport
