#include "app/CommandLine.h"
#include "app/InstallContext.h"
#include "platform/Handles.h"
#include "platform/TextFunctions.h"

#include <windows.h>
#include <shellapi.h>
#include <cwchar>

namespace {

bool isSilentSwitch(const wchar_t* arg)
{
    return compareWideTextNoCase(arg, L"/SILENT") == 0 || compareWideTextNoCase(arg, L"/S") == 0 ||
           compareWideTextNoCase(arg, L"-S") == 0;
}

constexpr wchar_t LogSwitch[] = L"/LOG=";
constexpr size_t LogSwitchLength = sizeof(LogSwitch) / sizeof(LogSwitch[0]) - 1;

bool isLogSwitch(const wchar_t* arg)
{
    return _wcsnicmp(arg, LogSwitch, LogSwitchLength) == 0;
}

} // namespace

bool applySwitches(int argc, const wchar_t* const* argv, CommandLineChoice* choice)
{
    if (!argv) return false;
    for (int i = 1; i < argc; ++i) {
        const wchar_t* arg = argv[i];
        if (!arg) continue;
        if (isSilentSwitch(arg)) {
            choice->silent = 1;
            continue;
        }
        if (compareWideTextNoCase(arg, L"/QUIET") == 0) {
            choice->quiet = 1;
            choice->silent = 1;
            continue;
        }
        if (compareWideTextNoCase(arg, L"/?") == 0 || compareWideTextNoCase(arg, L"/HELP") == 0) {
            choice->help = 1;
            continue;
        }
        if (isLogSwitch(arg)) continue;
        if (choice->mode != ModeUndecided) continue;
        if (compareWideTextNoCase(arg, L"/UNINSTALL") == 0) {
            choice->mode = Uninstall;
        } else if (compareWideTextNoCase(arg, L"/UNINSTALL_COPY") == 0) {
            choice->mode = Uninstall;
            choice->launchedAsCopy = 1;
        } else if (compareWideTextNoCase(arg, L"/REPAIR") == 0) {
            choice->mode = Repair;
        } else if (compareWideTextNoCase(arg, L"/UPGRADE") == 0) {
            choice->mode = Upgrade;
        }
    }
    return choice->mode != ModeUndecided;
}

const wchar_t* findLogSwitch(int argc, const wchar_t* const* argv)
{
    const wchar_t* path = nullptr;
    for (int i = 1; argv && i < argc; ++i)
        if (argv[i] && isLogSwitch(argv[i])) path = argv[i] + LogSwitchLength;
    return path;
}

bool isUninstallerName(const wchar_t* programPath)
{
    if (!programPath) return false;
    const wchar_t* slash = wcsrchr(programPath, L'\\');
    wchar_t name[MAX_PATH] = {};
    copyWideText(name, MAX_PATH, slash ? slash + 1 : programPath);
    lowerAsciiWide(name, wcslen(name));
    return wcsstr(name, L"uninstall.exe") != nullptr;
}

CommandLineChoice decideCommandLine(int argc, const wchar_t* const* argv, const wchar_t* programPath)
{
    CommandLineChoice choice;
    if (argc >= 2 && applySwitches(argc, argv, &choice)) return choice;
    if (isUninstallerName(programPath)) {
        choice.mode = UninstallLauncher;
        choice.selfDeleteAllowed = 0;
    } else {
        choice.mode = Install;
    }
    return choice;
}

CommandLineChoice decideOwnCommandLine(int argc, const wchar_t* const* argv)
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return decideCommandLine(argv ? argc : 0, argv, program);
}

CommandLineChoice processCommandLine()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    UniqueLocal argvOwner(argv);
    return decideOwnCommandLine(argc, argv);
}
