/*
 * Implements the steps shared by the built-in action kinds. describe and execute both call parse
 * first, so the attributes are read at most once unless re-reading is forced. The os rule in
 * execute depends on os_, which a kind's readAttributes fills through readOs.
 */
#include "script/ActionKind.h"

#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"

uint32_t ActionKind::parse(int force)
{
    // Only force == 1 re-reads. parsed_ is cleared first, so a failed re-read leaves the action
    // unparsed.
    if (parsed_ && force != 1) return rc::Ok;
    parsed_ = false;
    if (!element_) return rc::MissingArgument;
    const uint32_t result = readAttributes();
    parsed_ = result == rc::Ok;
    return result;
}

uint32_t ActionKind::describe(ScriptElement* descriptions, InstallContext*, TextValue& text)
{
    if (uint32_t result = parse(0)) return result;
    // A template error is returned before fillDescription runs, so text is not filled further.
    if (uint32_t result = describeTemplate(descriptions, kindName(), text)) return result;
    fillDescription(text);
    return rc::Ok;
}

uint32_t ActionKind::execute(InstallContext* context)
{
    if (uint32_t result = parse(0)) return result;
    // "os64" on a system that is not 64-bit: done at once, nothing changed.
    if (asksForOs64() && !is64BitSystem()) return rc::Ok;
    return run(context);
}
