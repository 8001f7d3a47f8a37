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
