#pragma once
#include "platform/RefCounted.h"
#include "platform/TextValue.h"
#include <cstdint>

class InstallContext;
class ScriptElement;

// Abstract base of the action kinds. Every kind starts describe and execute
// with parse(0) and returns its error unchanged; ActionKind (script/ActionKind.h)
// holds that frame for the built-in kinds.
class ScriptAction : public RefCounted {
public:
    explicit ScriptAction(ScriptElement* element) : element_(element) {}

    virtual uint32_t parse(int force) = 0;
    virtual uint32_t describe(ScriptElement* descriptions, InstallContext* context, TextValue& text) = 0;
    virtual uint32_t execute(InstallContext* context) = 0;

    ScriptElement* element() const { return element_; }
    bool parsed() const { return parsed_; }

protected:
    // The common first steps of describe: the template of `kindName` in the run
    // language into `text` (0xE0609001 when the kind has no template).
    uint32_t describeTemplate(ScriptElement* descriptions, const char* kindName, TextValue& text);
    // Step 4 of describe: every exact, case-sensitive occurrence of
    // `placeholder` (for example L"$[src]") becomes `value`.
    static void fillPlaceholder(TextValue& text, const wchar_t* placeholder, const TextValue& value);

    // Attribute readers for parse. A required attribute that is absent gives
    // 0xE0607003, one that is present but empty 0xE0600007.
    uint32_t readRequired(const char* name, TextValue& out) const;
    // Optional, but not empty when written; `present` tells whether it was.
    uint32_t readOptionalNotEmpty(const char* name, TextValue& out, bool* present) const;
    // Optional: absent leaves `out` empty.
    void readOptional(const char* name, TextValue& out) const;

    ScriptElement* element_; // borrowed from the list's tree
    bool parsed_ = false;
};

using ActionCreator = ScriptAction* (*)(ScriptElement* element);
