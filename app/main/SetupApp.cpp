#include "app/main/SetupApp.h"
#include "app/CommandLine.h"
#include "app/InstallRollback.h"
#include "app/SetupController.h"
#include "app/main/QuietRun.h"
#include "app/main/RunLog.h"
#include "app/main/Usage.h"
#include "platform/NamedObjects.h"
#include "platform/SetupLog.h"
#include "ui/ExitStatus.h"
#include "ui/WizardDialog.h"
#include <shellapi.h>
#include <shlobj.h>

namespace {
SetupApp theApp;

// Marks "the dialog's start-up never ran": OnInitDialog sets the state to Welcome.
constexpr int32_t WizardNeverStarted = -1;

// The command line as the controller will read it, for what start-up
// decides before the controller exists.
CommandLineChoice readChoice(int argc, const wchar_t* const* argv)
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return decideCommandLine(argv ? argc : 0, argv, program);
}

} // namespace

BOOL SetupApp::InitInstance()
{
    // The control container and the 3D look of older frameworks have nothing
    // to do here: the dialog holds no ActiveX controls, and runApplication has
    // readied the common controls.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    UniqueLocal argvOwner(argv);
    const CommandLineChoice choice = readChoice(argc, argv);
    // Before the controller exists: it makes the temporary directory the
    // current one, and a relative "/LOG=" path is relative to the start's.
    RunLog log;
    log.start(argv ? argc : 0, argv);
    log.logChoice(choice);
    const bool unattended = choice.quiet || choice.silent;

    if (choice.help) {
        // Unattended, nobody could read it: nothing is shown.
        if (!unattended) MessageBoxW(nullptr, usageText(), L"Setup", MB_OK | MB_ICONINFORMATION);
        setExitCode(ExitStatus::Success);
        log.finish(ExitStatus::Success);
        return FALSE;
    }

    // The copy a RunOnce entry starts at sign-in: it undoes an install that
    // was killed, and nothing else.
    if (const wchar_t* product = findRollbackSwitch(argv ? argc : 0, argv)) {
        recoverInterruptedInstall(product);
        setExitCode(ExitStatus::Success);
        log.finish(ExitStatus::Success);
        return FALSE;
    }

    WizardDialog dialog;
    NamedObjects::startup();

    SetupController* controller = SetupController::instance();
    controller->setLogPath(log.path().c_str());
    int launcherDone = 0;
    if (!controller->handleCommandLine(&launcherDone)) {
        logLine(L"HandleCmdLine Fail: the uninstaller's copy could not be made or started");
        if (!unattended) MessageBoxW(nullptr, L"HandleCmdLine Fail", L"", MB_TOPMOST | MB_ICONERROR);
        setExitCode(ExitStatus::Failed);
    } else if (launcherDone == 1) {
        // The copy has been started; with /QUIET it has also ended.
        setExitCode(controller->launcherExitCode());
    } else if (controller->quiet()) {
        setExitCode(runQuietly(controller));
        SHChangeNotify(SHCNE_ASSOCCHANGED, 0x2000 /* SHCNF_FLUSHNOWAIT */, nullptr, nullptr);
        NamedObjects::shutdown();
    } else {
        setMainWindow(&dialog);
        WizardState = WizardNeverStarted;
        const INT_PTR result = dialog.DoModal();
        const DWORD error = GetLastError();
        setMainWindow(nullptr);
        SHChangeNotify(SHCNE_ASSOCCHANGED, 0x2000 /* SHCNF_FLUSHNOWAIT */, nullptr, nullptr);
        NamedObjects::shutdown();
        if (result == -1 && WizardState == WizardNeverStarted) {
            // No desktop (a service's session, no display) or no resources:
            // nobody cancelled, the setup could not run.
            logLine(L"The wizard window could not be created (%lu): no desktop to show it on?", error);
            setExitCode(ExitStatus::Failed);
        } else {
            setExitCode(dialog.exitStatus());
        }
    }
    log.finish(exitCode());
    return FALSE;
}
