/*
 * Drives one setup run from preparation to exit status and reports each stage to a RunObserver.
 * execute calls prepare, waits for the observer's start, runs the controller's main list with
 * progressSink as its callback, then reports the outcome, runs the finishing list, cleans up and
 * checks for a restart. The sink finds the run through a ParamBag holding its pointer under
 * RunKey. One atomic flag carries a cancel; advance, progressSink and execute read it.
 */
#include "app/SetupRun.h"
#include "app/ExitStatus.h"
#include "app/ParamBag.h"
#include "app/SetupController.h"
#include "platform/SetupLog.h"
#include "script/ScriptVocabulary.h"

#include <windows.h>

namespace {

// ParamBag key under which the run hands itself to its progress sink.
constexpr uint16_t RunKey = 20;

using Answer = RunQuestion::Answer;

} // namespace

SetupRun::SetupRun(SetupController& controller, RunObserver& observer)
    : controller_(controller), observer_(observer)
{
}

void SetupRun::requestCancel()
{
    // This run's flag is what its callbacks and execute test; the controller's stop flag is set as
    // well for its own checks.
    cancel_.store(true);
    controller_.requestStop();
}

int SetupRun::failureAnswer(const char* elementName, int32_t result)
{
    // An element without a kind rule stops the list, as Stops does; Ignored goes on;
    // MissingIsIgnored goes on only for ERROR_FILE_NOT_FOUND, so a result of 2 gives 0 and any
    // other gives 1.
    const KindRule* kind = findKindRule(elementName);
    if (!kind) return 1;
    switch (kind->failure) {
    case FailurePolicy::Ignored:
        return 0;
    case FailurePolicy::MissingIsIgnored:
        return result == ERROR_FILE_NOT_FOUND ? 0 : 1;
    case FailurePolicy::Stops:
        break;
    }
    return 1;
}

int SetupRun::progressSink(ActionProgress* progress, ParamBag* userData)
{
    SetupRun* run = nullptr;
    uint32_t length = sizeof(run);
    // The run's pointer is read back under RunKey; a missing bag, a value of another size or a
    // null pointer answers 1 and stops the list.
    if (!progress || !userData || userData->get(RunKey, &run, &length) != sizeof(run) || !run) return 1;
    // A cancel stops the list before this step reaches the observer.
    if (run->cancelRequested()) return 1;
    RunStep step;
    step.completed = progress->completed;
    step.total = progress->total;
    step.description = &progress->description;
    // Each step, failed or not, reaches the observer before its result is judged; a result of 0
    // goes on.
    run->observer_.step(step);
    if (progress->result == 0) return 0;
    return failureAnswer(progress->name.ansi(), progress->result);
}

bool SetupRun::lookup(const char* key, TextValue& out)
{
    // Cleared first so a failed lookup leaves empty text, which is what execute shows when it
    // ignores the answer.
    out.clear();
    return controller_.lookupString(key, out);
}

int SetupRun::end(int status)
{
    observer_.ended(status);
    return status;
}

int SetupRun::stop(int status)
{
    controller_.cleanUp();
    return end(status);
}

bool SetupRun::advance(uint64_t bytes, uint64_t totalBytes, uint32_t files)
{
    observer_.preparing(bytes, totalBytes, files);
    // False stops the unpacking; preparePackage then fails, and prepare reads this same flag to
    // answer Cancelled rather than Failed.
    return !cancelRequested();
}

void SetupRun::presentError(const wchar_t* text, const wchar_t* caption)
{
    RunQuestion box;
    box.caption = caption;
    box.text = text;
    box.icon = RunQuestion::Icon::Error;
    observer_.ask(box);
}

int SetupRun::prepare()
{
    if (!controller_.preparePackage(SetupController::PackageResourceId, SetupController::ScriptPath, this)) {
        if (cancelRequested()) return ExitStatus::Cancelled;
        logLine(L"The package or its script could not be prepared: nothing was run");
        return ExitStatus::Failed;
    }
    if (!controller_.claimSingleInstance("")) {
        TextValue caption;
        TextValue text;
        const bool haveCaption = lookup("IDS_MAIN_UI_INSTALL_TITLE", caption);
        const bool haveText = lookup("IDS_INSTANCE_EXISTED", text);
        // Logged even when no box is shown, with empty text when the string is missing.
        logLine(L"Another setup of this product is running: %ls", text.wide());
        // A silent run shows no window, this box included: the exit status tells.
        if (haveCaption && haveText && !controller_.silent()) {
            RunQuestion box;
            box.caption = caption.wide();
            box.text = text.wide();
            box.icon = RunQuestion::Icon::Error;
            observer_.ask(box);
        }
        return ExitStatus::AlreadyRunning;
    }
    return askAboutInstalledVersion();
}

int SetupRun::askAboutInstalledVersion()
{
    // Only an install a user watches asks: a silent one goes on.
    if (controller_.mode() != Install || controller_.silent()) return ExitStatus::Success;
    VersionRelation relation = VersionRelation::NotInstalled;
    controller_.compareInstalledVersion(&relation);
    // Only an equal or newer installed version asks; NotInstalled and InstalledOlder go straight
    // on.
    const char* key = relation == VersionRelation::Same             ? "IDS_INSTAL_EQUAL_WARNING"
                      : relation == VersionRelation::InstalledNewer ? "IDS_INSTAL_HIGHER_WARNING"
                                                                    : nullptr;
    if (!key) return ExitStatus::Success;
    TextValue caption;
    TextValue text;
    const bool haveCaption = lookup("IDS_MAIN_UI_INSTALL_TITLE", caption);
    const bool haveText = lookup(key, text);
    // Without the question's strings the run fails instead of going on unasked.
    if (!haveCaption || !haveText) return ExitStatus::Failed;
    RunQuestion question;
    question.caption = caption.wide();
    question.text = text.wide();
    question.buttons = RunQuestion::Buttons::YesNo;
    question.icon = RunQuestion::Icon::Information;
    // An observer without a user answers Yes, and the install goes on.
    question.unattended = Answer::Yes;
    return observer_.ask(question) == Answer::No ? ExitStatus::Cancelled : ExitStatus::Success;
}

bool SetupRun::settleList(bool, bool cancelled)
{
    // The success flag is not used; the run counts as cancelled exactly when a cancel was
    // requested.
    return cancelled;
}

int SetupRun::execute()
{
    RestartProbe restart;
    // Taken before anything runs, so restart.added at the end can tell what this run added.
    restart.snapshot();

    // Makes this run the error presenter for all of execute and restores the previous one on every
    // return.
    struct PresenterScope {
        ErrorPresenter* before;
        ~PresenterScope() { setErrorPresenter(before); }
    } presenter{setErrorPresenter(this)};
    const int prepared = prepare();
    if (prepared != ExitStatus::Success) return stop(prepared);
    if (cancelRequested()) return stop(ExitStatus::Cancelled);

    switch (observer_.waitForStart()) {
    case RunStart::Go:
        break;
    case RunStart::Cancelled:
        return stop(ExitStatus::Cancelled);
    case RunStart::Failed:
        return stop(ExitStatus::Failed);
    }

    ParamBag bag(2048);
    SetupRun* self = this;
    bag.set(RunKey, &self, sizeof(self));
    // An action's question goes to the observer; its Cancel cancels the run.
    controller_.setQuestionAsker([this](const TextValue& text, const std::vector<TextValue>& choices) {
        RunChoice choice;
        choice.text = &text;
        choice.choices = &choices;
        return observer_.choose(choice);
    });
    controller_.setCancelRequest([this] { requestCancel(); });
    const bool success = controller_.runActionList(&SetupRun::progressSink, &bag);
    // Both callbacks capture this, so they are cleared as soon as the list returns.
    controller_.setQuestionAsker(nullptr);
    controller_.setCancelRequest(nullptr);
    // A cancelled list ends the program without its result or finishing list.
    if (settleList(success, cancelRequested())) return stop(ExitStatus::Cancelled);

    const bool install = controller_.mode() == Install;
    RunOutcome outcome;
    outcome.success = success;
    lookup(success ? (install ? "IDS_INSTALL_OK" : "IDS_UNINSTALL_OK")
                   : (install ? "IDS_INSTALL_FAILED" : "IDS_UNINSTALL_FAILED"),
           outcome.text);
    observer_.listEnded(outcome);

    // A silent run finishes by itself; otherwise Finish runs the finishing
    // list, and closing the window ends without it.
    if (controller_.silent() || observer_.waitForFinish()) controller_.runFinishList();
    // Cleaned up whether or not the finishing list ran.
    controller_.cleanUp();
    if (!success) return end(ExitStatus::Failed);

    // Only a successful run checks for a restart, with this program's path and the workspace, or
    // null when the workspace is empty.
    wchar_t program[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    TextValue workspace;
    controller_.workspaceDirectory(workspace);
    return end(restart.added(program, workspace.empty() ? nullptr : workspace.wide())
                   ? ExitStatus::RestartRequired
                   : ExitStatus::Success);
}
