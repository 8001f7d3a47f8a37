// KillProcess and StartProcess: end the programs that hold the files about to
// be replaced, and start the product's programs once they are in place.
#include "actions/ActionCreators.h"
#include "actions/UndoRecords.h"
#include <string>
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "script/ActionKind.h"
#include "script/ScriptElement.h"
#include "services/ProcessServices.h"

#include <new>

namespace {

class KillProcessAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "KillProcess"; }

    uint32_t readAttributes() override
    {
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
        formatWideText(number, 16, L"%d", processId_);
        fillPlaceholder(text, L"$[pname]", name_.empty() ? TextValue(number) : name_);
    }

    uint32_t run(InstallContext*) override
    {
        TextValue what(L"KillProcess ");
        what += name_.empty() ? TextValue(std::to_wstring(processId_).c_str()) : name_;
        if (uint32_t result = recordNotUndoable(what.wide())) return result;
        if (!name_.empty()) return KillProcessByPath(name_.wide());
        return KillProcessById(static_cast<uint32_t>(processId_));
    }

private:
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
        text += silent_ ? L" Silent=\"true\"" : L" Silent=\"false\"";
        text += wait_ ? L" Wait=\"true\"" : L" Wait=\"false\"";
    }

    uint32_t run(InstallContext*) override
    {
        TextValue what(L"StartProcess ");
        what += source_;
        if (uint32_t result = recordNotUndoable(what.wide())) return result;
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
