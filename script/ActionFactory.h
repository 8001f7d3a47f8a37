#pragma once
#include "platform/RefCounted.h"
#include "script/ScriptAction.h"
#include <cstdint>

// One row of a registration table: an element name and its creator.
struct ActionKindEntry {
    const char* name;
    ActionCreator creator;
};

// The kinds every factory made with the default constructor registers, in
// table order. The layer that implements the kinds hands its table in at
// start-up, before the first factory is made; without it a default factory
// knows no kind. The table is borrowed and must outlive the factories.
void setDefaultActionKinds(const ActionKindEntry* kinds, uint32_t count);

// Table of element names and creators, filled once at construction with the
// registered kinds in their fixed order.
class ActionFactory : public RefCounted {
public:
    static constexpr uint32_t Capacity = 256;
    static constexpr uint32_t NameCapacity = 65; // 64 characters and the terminator

    ActionFactory();                    // registers the default kinds
    explicit ActionFactory(bool empty); // no kinds (tests)

    bool registerKind(const char* name, ActionCreator creator);
    ScriptAction* create(ScriptElement* element) const;
    uint32_t count() const { return count_; }
    const char* nameAt(uint32_t index) const { return index < count_ ? entries_[index].name : nullptr; }

private:
    struct Entry {
        char name[NameCapacity];
        ActionCreator creator;
    };
    uint32_t count_ = 0;
    Entry entries_[Capacity] = {};
};
