#include "app/main/SetupApp.h"
#include "app/SetupController.h"
#include "platform/NamedObjects.h"
#include "ui/ExitStatus.h"
#include "ui/WizardDialog.h"
#include <shlobj.h>

namespace {
SetupApp theApp;
}

BOOL SetupApp::InitInstance()
{
    // The control container and the 3D look of older frameworks have nothing
    // to do here: the dialog holds no ActiveX controls, and runApplication has
    // readied the common controls.
    WizardDialog dialog;
    NamedObjects::startup();

    SetupController* controller = SetupController::instance();
    int launcherDone = 0;
    if (!controller->handleCommandLine(&launcherDone)) {
        MessageBoxW(nullptr, L"HandleCmdLine Fail", L"", MB_TOPMOST | MB_ICONERROR);
        setExitCode(ExitStatus::Failed);
    } else if (launcherDone == 1) {
        setExitCode(ExitStatus::Success); // the uninstaller copy has been started
    } else {
        setMainWindow(&dialog);
        dialog.DoModal();
        setMainWindow(nullptr);
        SHChangeNotify(SHCNE_ASSOCCHANGED, 0x2000 /* SHCNF_FLUSHNOWAIT */, nullptr, nullptr);
        NamedObjects::shutdown();
        setExitCode(dialog.exitStatus());
    }
    return FALSE;
}
