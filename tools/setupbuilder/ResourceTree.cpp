/*
 * Converts between the bytes of a PE resource section and ResourceTree's three-level map of type,
 * name and language. read walks the directories through Reader, which checks every offset against
 * the section's bounds. Reader also turns data-entry addresses, which are RVAs, into section
 * offsets. write sizes every part first, then writes the directories breadth first, then the data
 * entries, the names, and the data itself padded to 8 bytes. Entries follow map order, which
 * operator< makes named first, then by id. set, remove and find edit and query the map, and remove
 * prunes levels that become empty.
 */
#include "tools/setupbuilder/ResourceTree.h"
#include "tools/setupbuilder/ByteOrder.h"

#include <algorithm>

using namespace byteorder;

namespace {

// The same high bit marks a subdirectory in an offset field and a string name in a name field.
constexpr uint32_t kSubdirectory = 0x80000000u;
constexpr uint32_t kNameIsString = 0x80000000u;
// A directory header is 16 bytes, with the named and id entry counts at 12 and 14. Its entries of
// 8 bytes each follow it.
constexpr size_t kDirectorySize = 16;
constexpr size_t kEntrySize = 8;
constexpr size_t kDataEntrySize = 16;

// Folds ASCII letters only; every other code unit compares as it is.
char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

size_t alignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

struct Reader {
    const ResourceBytes& bytes;
    uint32_t rva;
    std::string* error;

    bool fits(size_t at, size_t length) const { return at <= bytes.size() && length <= bytes.size() - at; }

    bool fail(const std::string& what)
    {
        *error = what;
        return false;
    }

    // A numeric key keeps its low 16 bits. A named key is an offset to a UTF-16 string that is
    // prefixed by its length and has no terminator.
    bool key(uint32_t raw, ResourceKey* out)
    {
        if (!(raw & kNameIsString)) {
            *out = ResourceKey::number(static_cast<uint16_t>(raw));
            return true;
        }
        size_t at = raw & ~kNameIsString;
        if (!fits(at, 2)) return fail("a resource name lies outside the section");
        size_t length = getU16(bytes, at);
        if (!fits(at + 2, length * 2)) return fail("a resource name lies outside the section");
        std::u16string name;
        for (size_t i = 0; i < length; ++i)
            name.push_back(static_cast<char16_t>(getU16(bytes, at + 2 + 2 * i)));
        *out = ResourceKey::text(std::move(name));
        return true;
    }

    // The entries of the directory at `at`: key and raw offset.
    bool directory(size_t at, std::vector<std::pair<ResourceKey, uint32_t>>* entries)
    {
        if (!fits(at, kDirectorySize)) return fail("a resource directory lies outside the section");
        // Named and id entries are read together, in the order they are stored, and are not sorted
        // again.
        size_t count = getU16(bytes, at + 12) + getU16(bytes, at + 14);
        if (!fits(at + kDirectorySize, count * kEntrySize))
            return fail("a resource directory lies outside the section");
        for (size_t i = 0; i < count; ++i) {
            size_t entry = at + kDirectorySize + i * kEntrySize;
            ResourceKey k;
            if (!key(getU32(bytes, entry), &k)) return false;
            entries->emplace_back(std::move(k), getU32(bytes, entry + 4));
        }
        return true;
    }

    bool data(uint32_t raw, ResourceData* out)
    {
        // Exactly three levels are allowed, so a language entry must point to a data entry.
        if (raw & kSubdirectory)
            return fail("a resource directory is nested deeper than type, name and language");
        if (!fits(raw, kDataEntrySize)) return fail("a resource data entry lies outside the section");
        uint32_t address = getU32(bytes, raw);
        uint32_t size = getU32(bytes, raw + 4);
        // The data address is an RVA and must lie inside this section. With the section at RVA
        // 0x5000, data at 0x5230 that is 0x100 bytes long takes section bytes 0x230 to 0x330.
        if (address < rva || !fits(address - rva, size))
            return fail("resource data lies outside the section");
        out->bytes.assign(bytes.begin() + (address - rva), bytes.begin() + (address - rva + size));
        out->codePage = getU32(bytes, raw + 8);
        return true;
    }
};

// The section being written: directories first, then data entries, names and
// the data itself, each part where the loader of any Windows version reads it.
struct Layout {
    ResourceBytes out;
    size_t dataEntries = 0;
    size_t names = 0;
    size_t blobs = 0;
};

} // namespace

bool operator<(const ResourceKey& a, const ResourceKey& b)
{
    // Named keys sort before numeric ones, the order in which a directory stores its entries.
    if (a.named != b.named) return a.named;
    if (!a.named) return a.id < b.id;
    size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = upper(a.name[i]), y = upper(b.name[i]);
        if (x != y) return x < y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    // Names are compared first without regard to ASCII case, then shorter first, then exactly.
    // "Icon" and "ICON" match when folded and have equal length, so u"ICON" < u"Icon", because 'C'
    // is below 'c'.
    return a.name < b.name; // names that differ in case only stay apart
}

bool ResourceTree::read(const ResourceBytes& section, uint32_t sectionRva, std::string* error)
{
    // The tree is cleared first, so a failed read leaves it partly filled.
    types_.clear();
    Reader reader{section, sectionRva, error};
    std::vector<std::pair<ResourceKey, uint32_t>> types;
    if (!reader.directory(0, &types)) return false;
    for (const auto& type : types) {
        if (!(type.second & kSubdirectory)) return reader.fail("a resource type is not a directory");
        std::vector<std::pair<ResourceKey, uint32_t>> names;
        if (!reader.directory(type.second & ~kSubdirectory, &names)) return false;
        for (const auto& name : names) {
            if (!(name.second & kSubdirectory)) return reader.fail("a resource name is not a directory");
            std::vector<std::pair<ResourceKey, uint32_t>> languages;
            if (!reader.directory(name.second & ~kSubdirectory, &languages)) return false;
            for (const auto& language : languages) {
                ResourceData data;
                // reader.data has already set the error when it fails; only a named language needs
                // its own message.
                if (language.first.named || !reader.data(language.second, &data)) {
                    if (language.first.named) reader.fail("a resource language is a name");
                    return false;
                }
                // A later entry with the same type, name and language replaces an earlier one.
                types_[type.first][name.first][language.first.id] = std::move(data);
            }
        }
    }
    return true;
}

ResourceBytes ResourceTree::write(uint32_t sectionRva) const
{
    // Sizes of the parts, so that every offset is known when it is written.
    size_t directories = kDirectorySize + types_.size() * kEntrySize;
    size_t leaves = 0;
    size_t nameBytes = 0;
    auto countName = [&nameBytes](const ResourceKey& key) {
        if (key.named) nameBytes += 2 + 2 * key.name.size();
    };
    for (const auto& type : types_) {
        countName(type.first);
        directories += kDirectorySize + type.second.size() * kEntrySize;
        for (const auto& name : type.second) {
            countName(name.first);
            directories += kDirectorySize + name.second.size() * kEntrySize;
            leaves += name.second.size();
        }
    }
    Layout layout;
    layout.dataEntries = directories;
    layout.names = layout.dataEntries + leaves * kDataEntrySize;
    // The names follow the data entries unaligned, and the data starts at the next multiple of 8.
    layout.blobs = alignUp(layout.names + nameBytes, 8);
    size_t total = layout.blobs;
    for (const auto& type : types_)
        for (const auto& name : type.second)
            for (const auto& language : name.second) total = alignUp(total + language.second.bytes.size(), 8);
    // The buffer starts zero-filled, so padding and unused header fields stay zero.
    layout.out.assign(total, 0);
    ResourceBytes& out = layout.out;

    size_t nextDirectory = 0;
    size_t nextLeaf = layout.dataEntries;
    size_t nextName = layout.names;
    size_t nextBlob = layout.blobs;
    // A name is written wherever it is used. Used twice, it is stored twice, just as `nameBytes`
    // counted it twice.
    auto keyField = [&](const ResourceKey& key) -> uint32_t {
        if (!key.named) return key.id;
        uint32_t at = static_cast<uint32_t>(nextName);
        setU16(out, nextName, static_cast<uint32_t>(key.name.size()));
        for (size_t i = 0; i < key.name.size(); ++i) setU16(out, nextName + 2 + 2 * i, key.name[i]);
        nextName += 2 + 2 * key.name.size();
        return at | kNameIsString;
    };
    auto directoryHeader = [&](size_t at, size_t namedCount, size_t idCount) {
        setU16(out, at + 12, static_cast<uint32_t>(namedCount));
        setU16(out, at + 14, static_cast<uint32_t>(idCount));
    };
    auto countNamed = [](const auto& map) {
        size_t n = 0;
        for (const auto& item : map) n += item.first.named ? 1 : 0;
        return n;
    };

    // Breadth first: the root, the type directories, then the name directories.
    size_t root = nextDirectory;
    directoryHeader(root, countNamed(types_), types_.size() - countNamed(types_));
    nextDirectory += kDirectorySize + types_.size() * kEntrySize;
    std::vector<size_t> typeDirectories;
    size_t i = 0;
    for (const auto& type : types_) {
        size_t entry = root + kDirectorySize + i++ * kEntrySize;
        setU32(out, entry, keyField(type.first));
        // Directory offsets carry the subdirectory bit; data-entry offsets do not.
        setU32(out, entry + 4, static_cast<uint32_t>(nextDirectory) | kSubdirectory);
        typeDirectories.push_back(nextDirectory);
        // The type directory's header is written now and its entries in the second pass, which is
        // why its offset is kept in `typeDirectories`.
        directoryHeader(nextDirectory, countNamed(type.second), type.second.size() - countNamed(type.second));
        nextDirectory += kDirectorySize + type.second.size() * kEntrySize;
    }
    i = 0;
    for (const auto& type : types_) {
        size_t typeDirectory = typeDirectories[i++];
        size_t j = 0;
        for (const auto& name : type.second) {
            size_t entry = typeDirectory + kDirectorySize + j++ * kEntrySize;
            setU32(out, entry, keyField(name.first));
            setU32(out, entry + 4, static_cast<uint32_t>(nextDirectory) | kSubdirectory);
            size_t nameDirectory = nextDirectory;
            // Language keys are always numeric, so the named count is 0.
            directoryHeader(nameDirectory, 0, name.second.size());
            nextDirectory += kDirectorySize + name.second.size() * kEntrySize;
            size_t k = 0;
            for (const auto& language : name.second) {
                size_t languageEntry = nameDirectory + kDirectorySize + k++ * kEntrySize;
                setU32(out, languageEntry, language.first);
                setU32(out, languageEntry + 4, static_cast<uint32_t>(nextLeaf));
                const ResourceData& data = language.second;
                // Data entries hold the data's RVA: the section's RVA plus the data's offset
                // within the section.
                setU32(out, nextLeaf, sectionRva + static_cast<uint32_t>(nextBlob));
                setU32(out, nextLeaf + 4, static_cast<uint32_t>(data.bytes.size()));
                setU32(out, nextLeaf + 8, data.codePage);
                nextLeaf += kDataEntrySize;
                std::copy(data.bytes.begin(), data.bytes.end(), out.begin() + nextBlob);
                nextBlob = alignUp(nextBlob + data.bytes.size(), 8);
            }
        }
    }
    return out;
}

void ResourceTree::set(const ResourceKey& type, const ResourceKey& name, uint16_t language, ResourceData data)
{
    // Any data already stored under this type, name and language is replaced.
    types_[type][name][language] = std::move(data);
}

// Removes a name in every language, then drops the type if it has no names left.
bool ResourceTree::remove(const ResourceKey& type, const ResourceKey& name)
{
    auto found = types_.find(type);
    if (found == types_.end() || found->second.erase(name) == 0) return false;
    if (found->second.empty()) types_.erase(found);
    return true;
}

bool ResourceTree::remove(const ResourceKey& type, const ResourceKey& name, uint16_t language)
{
    auto found = types_.find(type);
    if (found == types_.end()) return false;
    auto named = found->second.find(name);
    if (named == found->second.end() || named->second.erase(language) == 0) return false;
    // Empty levels are pruned, so write never emits an empty directory.
    if (named->second.empty()) found->second.erase(named);
    if (found->second.empty()) types_.erase(found);
    return true;
}

const ResourceTree::Names* ResourceTree::find(const ResourceKey& type) const
{
    auto found = types_.find(type);
    return found == types_.end() ? nullptr : &found->second;
}

const ResourceData* ResourceTree::find(const ResourceKey& type, const ResourceKey& name,
                                       uint16_t language) const
{
    const Names* names = find(type);
    if (!names) return nullptr;
    auto named = names->find(name);
    if (named == names->end()) return nullptr;
    auto data = named->second.find(language);
    return data == named->second.end() ? nullptr : &data->second;
}
