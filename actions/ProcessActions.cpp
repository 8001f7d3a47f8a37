// KillProcess and StartProcess: end the programs that hold the files about to
// be replaced, and start the product's programs once they are in place.
#include "actions/ActionCreators.h"
#include "actions/UndoRecords.h"
#include <string>
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "platform/SetupLog.h"
#include "script/ActionHost.h"
#include "script/ActionKind.h"
#include "script/ScriptElement.h"
#include "services/ProcessServices.h"

#include <shlwapi.h>

#include <new>
#include <vector>

namespace {

class KillProcessAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "KillProcess"; }

    uint32_t readAttributes() override
    {
        // processId_ is reset first, so a named process leaves it 0; without a non-empty Name, a
        // missing or zero Pid names no process and is refused with NoDescription.
        processId_ = 0;
        bool named = false;
        if (uint32_t result = readOptionalNotEmpty("Name", name_, &named)) return result;
        if (!named) {
            processId_ = element_->attributeInt("Pid", 0);
            if (processId_ == 0) return rc::NoDescription;
        }
        return 0;
    }

    void fillDescription(TextValue& text) const override
    {
        wchar_t number[16];
        // With no name, the Pid fills $[pname] as text; 16 wide characters hold any 32-bit signed
        // number.
        formatWideText(number, 16, L"%d", processId_);
        fillPlaceholder(text, L"$[pname]", name_.empty() ? TextValue(number) : name_);
    }

    uint32_t run(InstallContext*) override
    {
        // The user is asked first, then the action is recorded as not undoable, and only then is
        // the process ended; Cancel or a failed record stops before anything is killed.
        if (uint32_t result = askToClose()) return result;
        TextValue what(L"KillProcess ");
        what += name_.empty() ? TextValue(processId_) : name_;
        if (uint32_t result = recordNotUndoable(what.wide())) return result;
        // A name, when given, is used instead of the Pid.
        if (!name_.empty()) return KillProcessByPath(name_.wide());
        return KillProcessById(static_cast<uint32_t>(processId_));
    }

private:
    enum Choice { Retry, CloseForMe, Cancel };

    // Whether a matching process shows a window: someone may have unsaved work there.
    bool showsWindow() const
    {
        std::vector<uint32_t> found;
        // By name, every process found for the path counts; by Pid, the setup's own process or its
        // launcher is never counted, so it is never reported as showing a window.
        if (!name_.empty())
            FindProcessesByPath(name_.wide(), &found);
        else if (!IsOwnProcessOrLauncher(static_cast<uint32_t>(processId_)))
            found.push_back(static_cast<uint32_t>(processId_));
        for (uint32_t id : found)
            if (HasVisibleWindow(id)) return true;
        return false;
    }

    // In a run with someone to answer, a program with a window is not ended
    // unasked: the user closes it (Retry), lets the setup end it as an
    // unattended run would (Close it for me), or stops the setup (Cancel).
    // 0 to go on and end what is left; RunAborted after Cancel.
    uint32_t askToClose()
    {
        ActionHost* host = actionHost();
        // With no host, nobody can be asked and the process is ended at once.
        if (!host) return 0;
        if (!showsWindow()) return 0;

        TextValue program(name_);
        if (program.empty()) {
            wchar_t number[16];
            formatWideText(number, 16, L"%d", processId_);
            program = TextValue(number);
        } else {
            // For a path only the file name is shown, e.g. C:\App\tool.exe becomes tool.exe; a Pid
            // is shown as its number.
            wchar_t file[MAX_PATH];
            copyWideText(file, MAX_PATH, name_.wide());
            PathStripPathW(file);
            program = TextValue(file);
        }
        TextValue text =
            host->text("IDS_CLOSE_PROGRAM", L"$[product] needs to close $[program]. Save your work and "
                                            L"close it, then click Retry.");
        fillPlaceholder(text, L"$[product]", host->productName());
        fillPlaceholder(text, L"$[program]", program);
        const std::vector<TextValue> choices = {host->text("IDS_BTN_RETRY", L"Retry"),
                                                host->text("IDS_BTN_CLOSE_PROGRAM", L"Close it for me"),
                                                host->text("IDS_BTN_CANCEL", L"Cancel")};
        logLine(L"KillProcess %ls: it shows a window", program.wide());
        for (;;) {
            // The answer is an index into choices, in the same order as the Choice enum; a
            // negative answer means the host could not ask, and the process is ended unasked.
            const int answer = host->ask(text, choices);
            if (answer < 0) {
                logLine(L"KillProcess %ls: nobody to ask; it is ended unasked", program.wide());
                return 0;
            }
            if (answer == CloseForMe) {
                logLine(L"KillProcess %ls: the user let the setup close it", program.wide());
                return 0;
            }
            if (answer == Cancel) {
                logLine(L"KillProcess %ls: the user cancelled the setup instead of closing it",
                        program.wide());
                // requestCancel asks the host to stop the whole run, and RunAborted makes this
                // action fail as well.
                host->requestCancel();
                return rc::RunAborted;
            }
            // After Retry the windows are looked for again; the loop repeats until none remain or
            // the user picks another choice.
            if (!showsWindow()) {
                logLine(L"KillProcess %ls: the user closed it", program.wide());
                return 0;
            }
            logLine(L"KillProcess %ls: still open after Retry; asking again", program.wide());
        }
    }

    // Redirection stays off for the life of the action, so paths to the native system directory
    // resolve on a 64-bit system.
    Wow64RedirectionOff redirectionOff_;
    TextValue name_;
    int32_t processId_ = 0;
};

class StartProcessAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "StartProcess"; }

    uint32_t readAttributes() override
    {
        if (uint32_t result = readRequired("Src", source_)) return result;
        // Read in the script's own code page like every other attribute, so a
        // command line with non-ASCII text reaches the program intact.
        readOptional("CmdLine", commandLine_);
        // Silent and Wait both default to true when absent.
        silent_ = element_->attributeBool("Silent", true);
        wait_ = element_->attributeBool("Wait", true);
        return 0;
    }

    void fillDescription(TextValue& text) const override
    {
        fillPlaceholder(text, L"$[src]", source_);
        if (!commandLine_.empty()) {
            text += L" CmdLine=\"";
            text += commandLine_;
            text += L"\"";
        }
        // Both flags are always written, so the description also shows their defaults.
        text += silent_ ? L" Silent=\"true\"" : L" Silent=\"false\"";
        text += wait_ ? L" Wait=\"true\"" : L" Wait=\"false\"";
    }

    uint32_t run(InstallContext*) override
    {
        TextValue what(L"StartProcess ");
        what += source_;
        // Starting a program cannot be undone, so this is recorded before it runs; a failed record
        // keeps the program from starting.
        if (uint32_t result = recordNotUndoable(what.wide())) return result;
        // Wait gives an unlimited wait; without it the timeout passed is 0.
        return RunProgram(source_.wide(), commandLine_.wide(), silent_, wait_ ? INFINITE : 0);
    }

private:
    TextValue source_;
    TextValue commandLine_;
    bool silent_ = true;
    bool wait_ = true;
};

} // namespace

ScriptAction* createKillProcessAction(ScriptElement* element)
{
    return new (std::nothrow) KillProcessAction(element);
}
ScriptAction* createStartProcessAction(ScriptElement* element)
{
    return new (std::nothrow) StartProcessAction(element);
}
