/*
 * Runs the script's action lists for SetupController. The main list of the current mode reports
 * each action to a progress sink, which can repeat or abort it; the mode's finishing list stops at
 * its first failure. The factory makes each action from its script element, and the action is
 * described, executed against the controller's context and logged at its start and end. Each run
 * keeps a ListActionHost for the list's duration and runs that host's kept work only when the list
 * reaches its end. A cancel set during a run ends the list early, yet the run still returns
 * rc::Ok.
 */
#include "app/ParamBag.h"
#include "app/SetupController.h"
#include "app/ListActionHost.h"
#include "app/WizardOptions.h"
#include "platform/ResultCodes.h"
#include "platform/SetupLog.h"
#include "script/ActionFactory.h"
#include "script/ScriptAction.h"
#include "script/ScriptElement.h"

#include <windows.h>
#include <memory>

namespace {

// A sink's answer after an action: GoOn accepts the result, Abort ends the list with
// rc::RunAborted, and Repeat runs the same action again. Any other value acts as GoOn.
enum SinkDecision { GoOn = 0, Abort = 1, Repeat = 2 };

const char* mainListName(int32_t mode)
{
    if (mode == Install) return "Insall";
    if (mode == Uninstall) return "Uninstall";
    // Optional lists: a script without them fails these modes, as before they existed.
    if (mode == Repair) return "Repair";
    if (mode == Upgrade) return "Upgrade";
    // Any other mode gets null, which makes runMainList return rc::NotFound.
    return nullptr;
}

// Only Install and Uninstall have finishing lists; other modes get null and so rc::NotFound from
// runFinishingList.
const char* finishListName(int32_t mode)
{
    if (mode == Install) return "Install Finish";
    if (mode == Uninstall) return "Uninstall Finish";
    return nullptr;
}

// The log's lines for one action: one when it starts (so a run that is
// killed shows what was running) and one with its outcome.
struct ActionLog {
    const char* list;
    uint32_t position;
    uint32_t total;
    const TextValue* kind;
    const TextValue* description;
    DWORD started;

    void start()
    {
        // started is set even when logging is off. The unsigned subtraction in end keeps durations
        // right across the tick count's wraparound.
        started = GetTickCount();
        if (!logEnabled()) return;
        logLine(L"Action start: %hs %lu/%lu %ls \"%ls\"", list, static_cast<unsigned long>(position),
                static_cast<unsigned long>(total), kind->wide(), description ? description->wide() : L"");
    }

    void end(uint32_t code, const wchar_t* verdict)
    {
        if (!logEnabled()) return;
        wchar_t message[512];
        logLine(L"Action end: %hs %lu/%lu %ls \"%ls\" -> %lu (0x%08lX) %ls; %lu ms%ls%ls", list,
                static_cast<unsigned long>(position), static_cast<unsigned long>(total), kind->wide(),
                description ? description->wide() : L"", static_cast<unsigned long>(code),
                static_cast<unsigned long>(code), resultMessage(code, message, 512),
                static_cast<unsigned long>(GetTickCount() - started), verdict ? L"; " : L"",
                verdict ? verdict : L"");
    }
};

// What the sink's answer after a failed action meant.
const wchar_t* verdictOf(uint32_t code, bool haveSink, int decision)
{
    // A successful action gets no verdict, so end adds no suffix.
    if (code == rc::Ok) return nullptr;
    if (!haveSink) return L"no sink: the list goes on";
    if (decision == Abort) return L"not forgiven: the list stops";
    if (decision == Repeat) return L"run again";
    return L"forgiven: the list goes on";
}

void logListEnd(const char* list, uint32_t code)
{
    if (!logEnabled()) return;
    wchar_t message[512];
    // A null list name, from a mode without a list, is logged as "(none)".
    logLine(L"List %hs ended: %lu (0x%08lX) %ls", list ? list : "(none)", static_cast<unsigned long>(code),
            static_cast<unsigned long>(code), resultMessage(code, message, 512));
}

} // namespace

bool SetupController::runActionList(ProgressSink sink, ParamBag* userData)
{
    if (context_.mode == Install && (silent_ || quiet_))
        logUnattendedOptions(*this, quiet_ ? L"/QUIET" : L"/S");
    lastRunCode_ = runMainList(sink, userData);
    logListEnd(mainListName(context_.mode), lastRunCode_);
    // runMainList also returns rc::Ok for a run cancelled between actions, so such a run takes
    // this path too.
    if (lastRunCode_ == rc::Ok && context_.mode == Install) rememberInstallFolder();
    return lastRunCode_ == rc::Ok;
}

bool SetupController::runFinishList()
{
    lastRunCode_ = runFinishingList();
    logListEnd(finishListName(context_.mode), lastRunCode_);
    return lastRunCode_ == rc::Ok;
}

void SetupController::reportMissingAdministrator()
{
    TextValue caption;
    TextValue text;
    if (!lookupString("ProductName", caption)) caption = L"Tips";
    if (!lookupString("IDS_NEED_ADMIN", text))
        text = L"The program need administrator privileges for running!";
    logLine(L"Not running as an administrator: %ls", text.wide());
    // Unattended runs show no message box; the log and the exit status tell.
    if (silent_ == 0 && quiet_ == 0) MessageBoxW(nullptr, text.wide(), caption.wide(), MB_ICONERROR);
}

uint32_t SetupController::runMainList(ProgressSink sink, ParamBag* userData)
{
    // Checked before any list is looked up, so a non-administrator run fails with
    // rc::NotAdministrator whatever the script holds.
    if (!isAdministrator()) {
        reportMissingAdministrator();
        return rc::NotAdministrator;
    }
    // The description list is required; without ActionDescString the main list does not start.
    std::unique_ptr<ScriptElement> descriptions(script_.findList("ActionDescString", nullptr));
    if (!descriptions) return rc::NotFound;
    const char* listName = mainListName(context_.mode);
    if (!listName) return rc::NotFound;
    std::unique_ptr<ScriptElement> list(script_.findList("Action", listName));
    if (!list) return rc::NotFound;

    ActionProgress progress;
    progress.total = list->count();
    progress.completed = 0;
    logLine(L"List %hs: %lu actions", listName, static_cast<unsigned long>(progress.total));
    // The host serves every action in the loop, and its destructor unregisters it on every return
    // path.
    ListActionHost host(*this, questionAsker_);
    uint32_t code = rc::Ok;
    uint32_t position = 0;
    for (ScriptElement* element = list->first(); element; element = list->next()) {
        ++position;
        // cancel_ is checked before each action, so a cancel ends the list between actions, never
        // inside one.
        if (cancel_ == 1) {
            logLine(L"List %hs cancelled before action %lu", listName, static_cast<unsigned long>(position));
            return rc::Ok;
        }
        progress.name = TextValue(element->name(), element->codePage());
        ActionLog log{listName, position, progress.total, &progress.name, &progress.description, 0};
        std::unique_ptr<ScriptAction> action(factory_ ? factory_->create(element) : nullptr);
        // An unknown action kind is reported to the sink with executed 0 and result -1, and it
        // stops the list with rc::NotFound.
        if (!action) {
            progress.description.clear();
            progress.executed = 0;
            progress.result = -1;
            if (sink) sink(&progress, userData);
            logLine(L"Action %hs %lu: no action kind \"%ls\": the list stops", listName,
                    static_cast<unsigned long>(position), progress.name.wide());
            return rc::NotFound;
        }
        // Repeat comes back here, so the action is described again before each execution.
        for (;;) {
            progress.executed = 0;
            progress.result = 0;
            code = action->describe(descriptions.get(), &context_, progress.description);
            if (code != rc::Ok) {
                // With no description, start and end are logged together and name only the kind,
                // so the failure still shows in the log.
                log.description = nullptr;
                log.start();
                log.end(code, L"no description: the list stops");
                return code;
            }
            // This sink call announces the action before it runs; only Abort has an effect here.
            if (sink && sink(&progress, userData) == Abort) {
                logLine(L"List %hs aborted before action %lu", listName,
                        static_cast<unsigned long>(position));
                return rc::RunAborted;
            }

            log.start();
            code = action->execute(&context_);
            progress.result = static_cast<int32_t>(code);
            progress.executed = 1;
            ++progress.completed;
            // Without a sink every result lets the list go on, and code keeps the action's result,
            // so the list returns the last action's code.
            if (!sink) {
                log.end(code, verdictOf(code, false, GoOn));
                break;
            }
            int decision = sink(&progress, userData);
            log.end(code, verdictOf(code, true, decision));
            if (decision == Repeat) {
                // Repeat takes back the count, so a repeated action counts only once: with a total
                // of 5, repeating action 3 twice still ends at completed 5.
                --progress.completed;
                code = rc::Ok;
                continue;
            }
            if (decision == Abort) return rc::RunAborted;
            // A failure the sink let pass is treated as success, so the list's code does not carry
            // it.
            code = rc::Ok;
            break;
        }
    }
    if (cancel_ == 1) {
        // A question the user answered with Cancel during the last action.
        logLine(L"List %hs cancelled after action %lu", listName, static_cast<unsigned long>(position));
        return rc::Ok;
    }
    // The kept work runs only here, after every action ran; the early returns above skip it.
    host.finishList(listName);
    return code;
}

uint32_t SetupController::runFinishingList()
{
    const char* listName = finishListName(context_.mode);
    if (!listName) return rc::NotFound;
    std::unique_ptr<ScriptElement> list(script_.findList("Action", listName));
    if (!list) return rc::NotFound;
    // Descriptions only for the log: the finishing list itself describes nothing.
    std::unique_ptr<ScriptElement> descriptions(logEnabled() ? script_.findList("ActionDescString", nullptr)
                                                             : nullptr);
    const uint32_t total = list->count();
    logLine(L"List %hs: %lu actions", listName, static_cast<unsigned long>(total));
    ListActionHost host(*this, nullptr); // the finishing list asks nobody
    uint32_t position = 0;
    for (ScriptElement* element = list->first(); element; element = list->next()) {
        ++position;
        if (cancel_ == 1) return rc::Ok;
        std::unique_ptr<ScriptAction> action(factory_ ? factory_->create(element) : nullptr);
        // An element the factory cannot make is skipped here, unlike in the main list, where it
        // stops the run.
        if (!action) continue;
        TextValue kind(element->name(), element->codePage());
        TextValue description;
        // describe's result is ignored; a failed description only leaves the log's text empty.
        if (descriptions) action->describe(descriptions.get(), &context_, description);
        ActionLog log{listName, position, total, &kind, &description, 0};
        log.start();
        uint32_t code = action->execute(&context_);
        log.end(code, code != rc::Ok ? L"the finishing list stops" : nullptr);
        // The first failure ends the list before the kept work runs.
        if (code != rc::Ok) return code;
    }
    host.finishList(listName);
    return rc::Ok;
}
