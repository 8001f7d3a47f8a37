#include "app/CommandLine.h"
#include "app/SetupController.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "services/FileSystem.h"
#include "services/ProcessServices.h"

#include <shellapi.h>
#include <cstdlib>
#include <ctime>

namespace {
constexpr int ParametersCapacity = 100;
}

int SetupController::handleCommandLine(int* launcherDone)
{
    if (launcherDone) *launcherDone = 0;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    UniqueLocal argvOwner(argv);
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);

    CommandLineChoice choice = decideCommandLine(argv ? argc : 0, argv, program);
    setRunMode(choice.mode, choice.silent);
    launchedAsCopy_ = choice.launchedAsCopy;
    selfDeleteAllowed_ = choice.selfDeleteAllowed;
    if (choice.mode != UninstallLauncher) return 1;
    if (launcherDone) *launcherDone = 1;
    return launchUninstallCopy();
}

int SetupController::launchUninstallCopy()
{
    srand(static_cast<unsigned>(time(nullptr)));
    unsigned number = static_cast<unsigned>(rand());
    wchar_t temp[MAX_PATH] = {};
    DWORD tempLength = GetTempPathW(MAX_PATH, temp);
    if (tempLength == 0 || tempLength >= MAX_PATH) return 0;
    wchar_t copy[MAX_PATH] = {};
    if (!formatWideText(copy, MAX_PATH, L"%sUninstallation_%08X.exe", temp, number)) return 0;

    wchar_t program[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    if (CopyFileReplacing(program, copy, 0) != rc::Ok) return 0;

    wchar_t parameters[ParametersCapacity] = L"/UNINSTALL_COPY";
    if (silent_ == 1) appendWideText(parameters, ParametersCapacity, L" /S");
    return RunProgram(copy, parameters, silent_ == 1, 0) == rc::Ok ? 1 : 0;
}
