#pragma once
#include "platform/RefCounted.h"
#include "script/ScriptAction.h"
#include <cstdint>

// Table of element names and creators, filled once at construction with the
// fourteen kinds in their fixed order.
class ActionFactory : public RefCounted {
public:
    static constexpr uint32_t Capacity = 256;
    static constexpr uint32_t NameCapacity = 65; // 64 characters and the terminator

    ActionFactory();                    // registers the built-in kinds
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
