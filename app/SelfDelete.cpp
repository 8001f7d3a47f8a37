#include "app/SelfDelete.h"
#include "platform/Handles.h"
#include "platform/TextFunctions.h"

#include <windows.h>

namespace {
constexpr int CommandCapacity = 520;
}

bool startDeleteAfterExit(const wchar_t* programPath, wchar_t* commandLine)
{
    if (!programPath || !*programPath) return false;
    wchar_t shell[MAX_PATH] = {};
    DWORD shellLength = GetEnvironmentVariableW(L"COMSPEC", shell, MAX_PATH);
    if (shellLength == 0 || shellLength >= MAX_PATH) return false;

    MoveFileExW(programPath, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);

    wchar_t shortPath[MAX_PATH] = {};
    DWORD shortLength = GetShortPathNameW(programPath, shortPath, MAX_PATH);
    if (shortLength == 0 || shortLength >= MAX_PATH) return false;

    // The path is quoted: characters such as '&' or a space in it must not
    // split the shell's command.
    wchar_t command[CommandCapacity] = {};
    if (!formatWideText(command, CommandCapacity, L"%s /c del \"%s\"", shell, shortPath)) return false;
    if (commandLine) copyWideText(commandLine, CommandCapacity, command);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info = {};
    // The shell is named explicitly, so a COMSPEC with spaces cannot be read as another program.
    if (!CreateProcessW(shell, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &info))
        return false;
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);

    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    SetFileAttributesW(programPath, FILE_ATTRIBUTE_NORMAL);
    SetPriorityClass(process.get(), IDLE_PRIORITY_CLASS);
    ResumeThread(thread.get());
    return true;
}
