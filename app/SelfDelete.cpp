#include "app/SelfDelete.h"
#include "platform/Handles.h"
#include "platform/TextFunctions.h"
#include "services/ProcessServices.h"

#include <windows.h>

namespace {
constexpr int CommandCapacity = 520;
}

bool startDeleteAfterExit(const wchar_t* programPath, wchar_t* commandLine, const wchar_t* folder)
{
    if (!programPath || !*programPath) return false;
    // The system's own shell: COMSPEC comes from the user's environment,
    // which the user's unelevated programs can change.
    wchar_t shell[MAX_PATH] = {};
    if (!SystemProgramPath(L"cmd.exe", shell, MAX_PATH)) return false;

    // Only the program waits in the restart queue: a queued folder would count
    // as a restart the run needs. A folder left behind is swept by the next
    // launch of its kind.
    MoveFileExW(programPath, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);

    wchar_t shortPath[MAX_PATH] = {};
    DWORD shortLength = GetShortPathNameW(programPath, shortPath, MAX_PATH);
    if (shortLength == 0 || shortLength >= MAX_PATH) return false;

    // The paths are quoted: characters such as '&' or a space in them must
    // not split the shell's command.
    wchar_t parameters[CommandCapacity] = {};
    if (!formatWideText(parameters, CommandCapacity, L"/c del \"%s\"", shortPath)) return false;
    if (folder && *folder) {
        wchar_t shortFolder[MAX_PATH] = {};
        DWORD folderLength = GetShortPathNameW(folder, shortFolder, MAX_PATH);
        if (folderLength == 0 || folderLength >= MAX_PATH) return false;
        wchar_t removeFolder[MAX_PATH + 16];
        if (!formatWideText(removeFolder, MAX_PATH + 16, L" & rd \"%s\"", shortFolder) ||
            !appendWideText(parameters, CommandCapacity, removeFolder))
            return false;
    }
    if (commandLine && !formatWideText(commandLine, CommandCapacity, L"%s %s", shell, parameters)) return false;

    PROCESS_INFORMATION info = {};
    if (StartProgramByPath(shell, parameters, true, 0, CREATE_SUSPENDED, &info) != 0) return false;
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);

    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    SetFileAttributesW(programPath, FILE_ATTRIBUTE_NORMAL);
    SetPriorityClass(process.get(), IDLE_PRIORITY_CLASS);
    ResumeThread(thread.get());
    return true;
}
