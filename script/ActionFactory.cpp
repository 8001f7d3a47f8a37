/*
 * Keeps a fixed table of element names with their creators and builds an action by matching an
 * element's name against it. setDefaultActionKinds stores one process-wide table, which every
 * default-constructed factory copies at construction. The table must therefore be set before such
 * a factory is made for its kinds to appear.
 */
#include "script/ActionFactory.h"

#include "platform/TextFunctions.h"
#include "script/ScriptElement.h"

#include <cstring>

namespace {

struct DefaultKinds {
    const ActionKindEntry* kinds = nullptr;
    uint32_t count = 0;
};

DefaultKinds g_defaultKinds;

} // namespace

void setDefaultActionKinds(const ActionKindEntry* kinds, uint32_t count)
{
    // A null table clears the defaults, and its count is ignored.
    g_defaultKinds = kinds ? DefaultKinds{kinds, count} : DefaultKinds{};
}

ActionFactory::ActionFactory() : ActionFactory(false) {}

ActionFactory::ActionFactory(bool empty)
{
    if (empty) return;
    for (uint32_t i = 0; i < g_defaultKinds.count; ++i)
        registerKind(g_defaultKinds.kinds[i].name, g_defaultKinds.kinds[i].creator);
}

bool ActionFactory::registerKind(const char* name, ActionCreator creator)
{
    // Duplicate names are accepted; create always finds the first one registered.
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
