#pragma once
// One run of the setup, from the package's preparation to the exit status,
// and the interface of whoever watches it: the wizard, the silent run and the
// quiet run are three observers of this one run.
#include "app/ErrorMessage.h"
#include "package/ExtractionProgress.h"
#include "platform/TextValue.h"
#include <atomic>
#include <cstdint>
#include <vector>

class ActionProgress;
class ParamBag;
class SetupController;

// A question or message the run puts to its observer, in the terms of a
// message box: the observer shows it, or answers it unseen.
struct RunQuestion {
    enum class Buttons { Ok, YesNo, OkCancel, RetryCancel, YesNoCancel, AbortRetryIgnore };
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Answer { Ok, Cancel, Yes, No, Retry, Ignore, Abort };

    const wchar_t* caption = L"";
    const wchar_t* text = L"";
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    // What an observer without a user takes: nobody is there to click.
    Answer unattended = Answer::Ok;
};

// An action's question with buttons of its own (a program to close): the
// observer shows `text` with one button per choice.
struct RunChoice {
    const TextValue* text = nullptr;
    const std::vector<TextValue>* choices = nullptr;
};

// What the welcome page (or its absence) decided.
enum class RunStart { Go, Cancelled, Failed };

// Progress of the running list's current action.
struct RunStep {
    uint32_t completed = 0;
    uint32_t total = 0;
    const TextValue* description = nullptr; // expanded, as the action describes itself
};

// The list's outcome, before the finishing list runs.
struct RunOutcome {
    bool success = false;
    TextValue text; // the script's result text of the mode (IDS_INSTALL_OK ...)
};

// Every call comes on the thread that runs SetupRun::execute; an observer
// with a window of its own hands the news to that window's thread.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The package is being unpacked into the workspace: bytes of `totalBytes`
    // and files written so far. Frequent; cheap observers only.
    virtual void preparing(uint64_t bytes, uint64_t totalBytes, uint32_t files) = 0;
    // Asked before anything is installed; may block until the user decides.
    virtual RunQuestion::Answer ask(const RunQuestion& question) = 0;
    // While the list runs; may block until the user decides: the index of the
    // choice, or -1 where nobody can answer (the unattended observers).
    virtual int choose(const RunChoice&) { return -1; }
    // The package is ready and the run waits for the go (the welcome page).
    // Unattended observers answer Go at once.
    virtual RunStart waitForStart() = 0;
    // Before and after each action of the main list.
    virtual void step(const RunStep& step) = 0;
    // The main list has ended (the result page).
    virtual void listEnded(const RunOutcome& outcome) = 0;
    // True: run the finishing list now (Finish); false: end without it (the
    // window was closed). Not asked in a silent run, which always finishes.
    virtual bool waitForFinish() = 0;
    // The run is over; nothing follows but the process's end.
    virtual void ended(int exitStatus) = 0;
};

// The run itself: holds no window and shows nothing; all it tells, it tells
// the observer. One per process, driven by SetupApp.
class SetupRun : private ExtractionProgress, private ErrorPresenter {
public:
    SetupRun(SetupController& controller, RunObserver& observer);
    SetupRun(const SetupRun&) = delete;
    SetupRun& operator=(const SetupRun&) = delete;

    // The whole run on the calling thread; answers the exit status
    // (ExitStatus.h). Order: prepare the package, claim the single instance,
    // the installed-version question, wait for the start, the main list,
    // settling a failed or cancelled list, result, finishing list, clean-up,
    // restart detection.
    int execute();

    // From any thread: stops preparation or the list before its next step.
    // The run then ends with the status Cancelled.
    void requestCancel();
    bool cancelRequested() const { return cancel_.load(); }

    // The sink's answer for a failed action (result not 0) of that element,
    // from the vocabulary's failure rules: 0 go on, 1 stop.
    static int failureAnswer(const char* elementName, int32_t result);

private:
    // The package's unpacking goes to the observer and stops on a cancel.
    bool advance(uint64_t bytes, uint64_t totalBytes, uint32_t files) override;
    // Errors found while preparing are shown as the observer's messages.
    void presentError(const wchar_t* text, const wchar_t* caption) override;

    // Between the main list's end and its result: a failed or cancelled
    // list's leftovers are settled here (answers whether the run still counts
    // as cancelled).
    bool settleList(bool success, bool cancelled);

    // Package, single instance, installed-version question: Success to go on.
    int prepare();
    int askAboutInstalledVersion();
    bool lookup(const char* key, TextValue& out);
    static int progressSink(ActionProgress* progress, ParamBag* userData);
    // Tells the observer the status; stop cleans up first.
    int end(int status);
    int stop(int status);

    SetupController& controller_;
    RunObserver& observer_;
    std::atomic<bool> cancel_{false};
};
