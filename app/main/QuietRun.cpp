/*
 * Runs a whole setup with no window at all. quietSink answers each action's progress report the
 * way the wizard would. runQuietly prepares the package, claims the single instance, runs the
 * action list, logs the outcome string, then runs the finishing list and the clean-up. A
 * RestartProbe snapshot taken before anything runs is compared at the end, so a success that needs
 * a restart can be told apart from a plain one.
 */
#include "app/main/QuietRun.h"
#include "app/SetupController.h"
#include "platform/SetupLog.h"
#include "ui/ExitStatus.h"
#include "ui/WizardDialog.h"

namespace {

// The wizard's answers, without the wizard: a failure stops the list unless
// its kind is one the wizard forgives. Nothing can cancel.
int quietSink(ActionProgress* progress, ParamBag*)
{
    if (!progress) return 1;
    // A zero result is a success and answers 0 without consulting the wizard's rules.
    if (progress->result == 0) return 0;
    return WizardDialog::failureAnswer(progress->name.ansi(), progress->result);
}

} // namespace

int runQuietly(SetupController* controller)
{
    // The snapshot is taken before the package is prepared, so added() at the end sees only what
    // this run changed.
    RestartProbe restart;
    restart.snapshot();
    if (!controller->preparePackage(SetupController::PackageResourceId, SetupController::ScriptPath)) {
        logLine(L"The package or its script could not be prepared: nothing was run");
        return ExitStatus::Failed;
    }
    if (!controller->claimSingleInstance("")) {
        TextValue text;
        controller->lookupString("IDS_INSTANCE_EXISTED", text);
        logLine(L"Another setup of this product is running: %ls", text.wide());
        return ExitStatus::AlreadyRunning;
    }

    // quietSink uses no parameter bag, hence nullptr.
    const bool success = controller->runActionList(&quietSink, nullptr);
    TextValue result;
    // Every mode other than Install uses the uninstall strings; for example, a failed Repair logs
    // IDS_UNINSTALL_FAILED.
    const bool install = controller->mode() == Install;
    controller->lookupString(success ? (install ? "IDS_INSTALL_OK" : "IDS_UNINSTALL_OK")
                                     : (install ? "IDS_INSTALL_FAILED" : "IDS_UNINSTALL_FAILED"),
                             result);
    logLine(L"Result: %ls", result.wide());
    if (!success && controller->machineRestored())
        logLine(L"Result: everything the setup had changed has been undone");
    // The finishing list and the clean-up run on failure too, before the failure status is
    // returned.
    controller->runFinishList();
    controller->cleanUp();
    if (!success) return ExitStatus::Failed;

    wchar_t program[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    TextValue workspace;
    controller->workspaceDirectory(workspace);
    // This is only reached on success. An empty workspace is passed as nullptr, not as an empty
    // string.
    return restart.added(program, workspace.empty() ? nullptr : workspace.wide())
               ? ExitStatus::RestartRequired
               : ExitStatus::Success;
}
