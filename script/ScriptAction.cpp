/*
 * Helpers shared by the action kinds. A kind's describe looks up its text template and fills its
 * placeholders, and its parse reads the wrapped element's attributes through three readers that
 * differ only in how they treat an absent or empty attribute.
 */
#include "script/ScriptAction.h"

#include "platform/ResultCodes.h"
#include "script/ScriptElement.h"

uint32_t ScriptAction::describeTemplate(ScriptElement* descriptions, const char* kindName, TextValue& text)
{
    if (!descriptions || !kindName || !*kindName) return rc::MissingArgument;
    // The kind's own name selects the template, whatever the element is called.
    ScriptElement* entry = descriptions->findChild(kindName);
    if (!entry) return rc::NoDescription;
    return entry->localizedText(text);
}

void ScriptAction::fillPlaceholder(TextValue& text, const wchar_t* placeholder, const TextValue& value)
{
    text.replaceAll(placeholder, value.wide());
}

uint32_t ScriptAction::readRequired(const char* name, TextValue& out) const
{
    // Cleared first so that on any failure `out` is empty rather than holding an earlier value.
    out.clear();
    const uint32_t result = element_->attribute(name, out);
    if (result != rc::Ok) return result;
    return out.empty() ? rc::MissingArgument : rc::Ok;
}

uint32_t ScriptAction::readOptionalNotEmpty(const char* name, TextValue& out, bool* present) const
{
    out.clear();
    const uint32_t result = element_->attribute(name, out);
    // `present` is true only when the attribute exists; an absent one gives Ok with `out` left
    // empty.
    if (present) *present = result == rc::Ok;
    if (result == rc::AttributeAbsent) return rc::Ok;
    if (result != rc::Ok) return result;
    return out.empty() ? rc::MissingArgument : rc::Ok;
}

void ScriptAction::readOptional(const char* name, TextValue& out) const
{
    out.clear();
    element_->attribute(name, out);
}
