#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The resources of a PE image as the loader sees them: type, name and
// language, each either a number or a name. Read from and written to the
// bytes of a resource section without any Windows API, so that a builder on
// any host writes the same section.

using ResourceBytes = std::vector<unsigned char>;

struct ResourceKey {
    bool named = false;
    uint16_t id = 0;
    std::u16string name; // as stored; lookups ignore ASCII case

    static ResourceKey number(uint16_t value)
    {
        ResourceKey key;
        key.id = value;
        return key;
    }
    static ResourceKey text(std::u16string value)
    {
        ResourceKey key;
        key.named = true;
        key.name = std::move(value);
        return key;
    }
};

// The loader finds entries by binary search: names first, compared in upper
// case, then numbers in ascending order.
bool operator<(const ResourceKey& a, const ResourceKey& b);

struct ResourceData {
    ResourceBytes bytes;
    uint32_t codePage = 0;
};

namespace restype {
constexpr uint16_t Icon = 3;
constexpr uint16_t GroupIcon = 14;
constexpr uint16_t Version = 16;
} // namespace restype

class ResourceTree {
public:
    using Languages = std::map<uint16_t, ResourceData>;
    using Names = std::map<ResourceKey, Languages>;
    using Types = std::map<ResourceKey, Names>;

    // `section` holds the resource directory at its start; `sectionRva` is
    // where it is loaded (data entries give addresses, not offsets). False
    // with `error` set for a directory that points outside the bytes or
    // deeper than type, name and language.
    bool read(const ResourceBytes& section, uint32_t sectionRva, std::string* error);
    // The section's bytes for a load address of `sectionRva`.
    ResourceBytes write(uint32_t sectionRva) const;

    void set(const ResourceKey& type, const ResourceKey& name, uint16_t language, ResourceData data);
    // Removes every language of the resource; true when there was one.
    bool remove(const ResourceKey& type, const ResourceKey& name);
    bool remove(const ResourceKey& type, const ResourceKey& name, uint16_t language);

    const Names* find(const ResourceKey& type) const;
    const ResourceData* find(const ResourceKey& type, const ResourceKey& name, uint16_t language) const;
    const Types& types() const { return types_; }

private:
    Types types_;
};
