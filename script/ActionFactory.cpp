#include "script/ActionFactory.h"

#include "actions/ActionCreators.h"
#include "platform/TextFunctions.h"
#include "script/ScriptElement.h"

#include <cstring>

ActionFactory::ActionFactory() : ActionFactory(false) {}

ActionFactory::ActionFactory(bool empty)
{
    if (empty) return;
    for (const BuiltinKind& kind : kBuiltinKinds) registerKind(kind.name, kind.creator);
}

bool ActionFactory::registerKind(const char* name, ActionCreator creator)
{
    if (count_ >= Capacity || !name || !*name || !creator) return false;
    Entry& entry = entries_[count_];
    copyText(entry.name, NameCapacity, name); // longer names are cut to 64 characters
    entry.creator = creator;
    ++count_;
    return true;
}

ScriptAction* ActionFactory::create(ScriptElement* element) const
{
    if (!element) return nullptr;
    const char* name = element->name();
    for (uint32_t i = 0; i < count_; ++i)
        if (strcmp(entries_[i].name, name) == 0) return entries_[i].creator(element);
    return nullptr;
}
