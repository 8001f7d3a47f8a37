#include "app/main/SetupApp.h"
#include "app/CommandLine.h"
#include "app/InstallFolder.h"
#include "app/ExitStatus.h"
#include "app/SetupController.h"
#include "app/SetupRun.h"
#include "app/UnattendedRun.h"
#include "app/main/RunLog.h"
#include "app/main/Usage.h"
#include "platform/NamedObjects.h"
#include "platform/SetupLog.h"
#include "ui/TaskQuestion.h"
#include "ui/WizardDialog.h"
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {
SetupApp theApp;

// The run in the wizard: its own window and worker thread.
int runInWizard(WinApp& app)
{
    WizardDialog dialog;
    app.setMainWindow(&dialog);
    const INT_PTR result = dialog.DoModal();
    const DWORD error = GetLastError();
    app.setMainWindow(nullptr);
    if (result == -1 && !dialog.started()) {
        // No desktop (a service's session, no display) or no resources:
        // nobody cancelled, the setup could not run.
        logLine(L"The wizard window could not be created (%lu): no desktop to show it on?", error);
        return ExitStatus::Failed;
    }
    return dialog.exitStatus();
}

// "/DIR=" or "/D=" of an install: a folder that cannot take the product
// ends the run before anything is changed. False when it ended.
bool acceptRequestedFolder(const CommandLineChoice& choice, bool unattended)
{
    if (!choice.installDirGiven) return true;
    if (choice.mode != Install) {
        logLine(L"The install folder switch is ignored: this run is no install");
        return true;
    }
    const FolderProblem problem = checkInstallFolder(choice.installDir.c_str());
    if (problem == FolderProblem::None) return true;
    logLine(L"Install folder \"%ls\" cannot be used: %ls", choice.installDir.c_str(),
            folderProblemText(problem));
    if (!unattended) {
        std::wstring text = L"The install folder \"" + choice.installDir + L"\" cannot be used.\n\n" +
                            folderProblemText(problem);
        MessageBoxW(nullptr, text.c_str(), L"Setup", MB_OK | MB_ICONERROR | MB_TOPMOST);
    }
    return false;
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
    // One decision serves the log, the controller and the launcher.
    const CommandLineChoice choice = decideOwnCommandLine(argc, argv, GetCommandLineW());
    // Before the controller exists: it makes the temporary directory the
    // current one, and a relative "/LOG=" path is relative to the start's.
    RunLog log;
    log.start(argv ? argc : 0, argv);
    log.logChoice(choice);
    const bool unattended = choice.quiet || choice.silent;

    if (choice.help) {
        // Unattended, nobody could read it: nothing is shown.
        if (!unattended) {
            TaskQuestion help;
            help.caption = L"Setup";
            help.instruction = L"Command line";
            help.text = usageText(usageModesOfThisProgram());
            help.icon = TD_INFORMATION_ICON;
            askTaskQuestion(help);
        }
        setExitCode(ExitStatus::Success);
        log.finish(ExitStatus::Success);
        return FALSE;
    }

    if (!acceptRequestedFolder(choice, unattended)) {
        setExitCode(ExitStatus::InvalidCommandLine);
        log.finish(ExitStatus::InvalidCommandLine);
        return FALSE;
    }

    NamedObjects::startup();

    SetupController* controller = SetupController::instance();
    controller->setLogPath(log.path().c_str());
    if (choice.mode == Install)
        controller->setRequestedInstallFolder(normalizedInstallFolder(choice.installDir.c_str()));
    int launcherDone = 0;
    if (!controller->handleCommandLine(choice, &launcherDone)) {
        logLine(L"HandleCmdLine Fail: the uninstaller's copy could not be made or started");
        if (!unattended) MessageBoxW(nullptr, L"HandleCmdLine Fail", L"", MB_TOPMOST | MB_ICONERROR);
        setExitCode(ExitStatus::Failed);
    } else if (launcherDone == 1) {
        // The copy has been started; with /QUIET it has also ended.
        setExitCode(controller->launcherExitCode());
    } else {
        // Nobody watches a quiet run or a silent install: no window at all.
        // A silent uninstall still shows its welcome page and waits for the click.
        if (controller->quiet() || (controller->silent() && controller->mode() == Install)) {
            UnattendedRun observer(controller->quiet() != 0);
            setExitCode(SetupRun(*controller, observer).execute());
        } else {
            setExitCode(runInWizard(*this));
        }
        SHChangeNotify(SHCNE_ASSOCCHANGED, 0x2000 /* SHCNF_FLUSHNOWAIT */, nullptr, nullptr);
        NamedObjects::shutdown();
    }
    log.finish(exitCode());
    return FALSE;
}
