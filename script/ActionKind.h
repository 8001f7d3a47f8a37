#pragma once
#include "script/ScriptAction.h"

#include <cwchar>

// The frame the built-in action kinds share. parse reads the element's
// attributes once (again only when forced), describe fills the kind's
// template, execute applies the os rule before the work; a kind supplies
// only the steps in between.
class ActionKind : public ScriptAction {
public:
    using ScriptAction::ScriptAction;

    uint32_t parse(int force) final;
    uint32_t describe(ScriptElement* descriptions, InstallContext* context, TextValue& text) final;
    uint32_t execute(InstallContext* context) final;

protected:
    // Selects the description template, whatever the element is called.
    virtual const char* kindName() const = 0;
    // Reads and checks the attributes in the kind's order; the first error
    // is parse's result and leaves the action unparsed.
    virtual uint32_t readAttributes() = 0;
    // Fills the template's placeholders and appends the kind's notes.
    virtual void fillDescription(TextValue& text) const = 0;
    // The kind's work, once parsed and not skipped by the os rule.
    virtual uint32_t run(InstallContext* context) = 0;

    // For the kinds that honour the attribute `os`; the others never read it,
    // so the rule never skips them.
    void readOs() { readOptional("os", os_); }
    // "os64" written exactly, whatever the system.
    bool asksForOs64() const { return wcscmp(os_.wide(), L"os64") == 0; }

private:
    TextValue os_;
};
