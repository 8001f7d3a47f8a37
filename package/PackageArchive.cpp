#include "package/PackageArchive.h"

#include "package/PackageNames.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <utility>

// The reader trusts nothing in the blob. Besides the format's own checks, a
// table is unreadable when one of its entries
//  - is a file whose bytes lie outside the blob,
//  - is a directory whose block (holding its table) lies outside the block of
//    the table that lists it, or reaches into that table, or overlaps the
//    block of a sibling directory,
//  - has a name the package rules refuse (package/PackageNames.h: empty, a
//    leading zero byte empties it too, "." or "..", path, drive or stream
//    syntax, a device name, a trailing dot or space),
//  - would get a path that no longer fits MAX_PATH characters.
// Blocks thus nest strictly and never share bytes, so no table is read twice
// and no loop is possible. Every level adds a separator and a name of at
// least one character, so the path length bounds the depth; kMaxDepth bounds
// it explicitly as well, so the recursion can never exhaust the stack.
// What the listing costs in memory grows with the number of entries and the
// length of their paths, up to some hundred times the blob's size for tiny
// entries deep down; past kListingBudget the whole tree is refused, before
// the memory runs out.

namespace {

constexpr wchar_t kMarkerWide[] = L"This is a file list .";
constexpr uint32_t kNameLimit = 260;
constexpr size_t kPathLimit = 260;  // MAX_PATH, terminator included
constexpr uint32_t kTableFixed = 8; // base and count
constexpr uint32_t kEntryFixed = 9; // offset, size, flags before the name
constexpr uint32_t kLengthField = 4;
constexpr unsigned kAnsiCodePage = 0; // CP_ACP
// Nested directories below a root-level one: more than the path limit admits
// with one-character names.
constexpr uint32_t kMaxDepth = kPathLimit / 2;
// Bytes of memory the listing may take, counted per entry read (see
// entryCost): room for some 200,000 files with paths of 100 characters.
constexpr uint64_t kListingBudget = 128ull << 20;
// A path held as wide, ANSI and UTF-8 text, with each block's heap overhead.
constexpr uint64_t kBytesPerChar = sizeof(wchar_t) + 1 + 3;
constexpr uint64_t kBlockOverhead = 3 * 16;

struct RawEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint8_t flags = 0;
    TextValue name;

    bool isDirectory() const { return (flags & PackageEntry::DirectoryFlag) != 0; }
    uint64_t end() const { return uint64_t(offset) + size; }
};

uint64_t entryCost(size_t pathLength)
{
    return sizeof(PackageEntry) + sizeof(RawEntry) + kBlockOverhead + (pathLength + 2) * kBytesPerChar;
}

struct Block {
    uint64_t start;
    uint64_t end;
};

bool isSafeName(const TextValue& name)
{
    return packagenames::nameProblem(name.wide(), name.length()).empty();
}

class TreeReader {
public:
    TreeReader(const unsigned char* data, uint32_t size, std::vector<PackageEntry>* out)
        : data_(data), size_(size), out_(out)
    {
    }

    bool read();

private:
    uint32_t u32(uint32_t pos) const
    {
        const unsigned char* p = data_ + pos;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    bool readName(uint32_t end, uint32_t floor, TextValue* name, uint32_t* start) const;
    bool readTable(uint32_t end, uint32_t floor, size_t parentPathLength,
                   std::vector<RawEntry>* entries) const;
    bool checkTable(const std::vector<RawEntry>& entries, uint32_t floor, uint32_t tableStart,
                    size_t parentPathLength) const;
    bool readDirectory(const RawEntry& dir, const TextValue& parentPath, uint32_t depth);
    void append(const RawEntry& raw, TextValue fullPath);
    bool spend(uint64_t cost) const;

    const unsigned char* data_;
    uint32_t size_;
    std::vector<PackageEntry>* out_;
    mutable uint64_t spent_ = 0;
};

// Counts an entry against the budget; false once the listing would exceed it.
bool TreeReader::spend(uint64_t cost) const
{
    spent_ += cost;
    return spent_ <= kListingBudget;
}

// A name ending at `end`: its length field before `end`, its bytes before that.
bool TreeReader::readName(uint32_t end, uint32_t floor, TextValue* name, uint32_t* start) const
{
    if (end > size_ || end < floor || end - floor < kLengthField) return false;
    uint32_t n = u32(end - kLengthField);
    if (n >= kNameLimit || n > end - floor - kLengthField) return false;
    uint32_t first = end - kLengthField - n;
    char text[kNameLimit + 1];
    memcpy(text, data_ + first, n);
    text[n] = 0; // a zero byte inside the name ends it as well
    *name = TextValue(text, kAnsiCodePage);
    *start = first;
    return true;
}

bool TreeReader::readTable(uint32_t end, uint32_t floor, size_t parentPathLength,
                           std::vector<RawEntry>* entries) const
{
    if (end > size_ || end < floor || end - floor < kTableFixed) return false;
    uint32_t count = u32(end - 4);
    uint32_t base = u32(end - 8);
    uint32_t pos = end - kTableFixed;
    for (uint32_t i = 0; i < count; ++i) {
        RawEntry entry;
        uint32_t nameStart = 0;
        if (!readName(pos, floor, &entry.name, &nameStart)) return false;
        if (nameStart - floor < kEntryFixed) return false;
        if (!spend(entryCost(parentPathLength + entry.name.length()))) return false;
        entry.flags = data_[nameStart - 1];
        entry.size = u32(nameStart - 5);
        entry.offset = u32(nameStart - 9);
        pos = nameStart - kEntryFixed;
        entries->push_back(std::move(entry));
    }
    for (RawEntry& entry : *entries) entry.offset += base; // 32-bit arithmetic
    return checkTable(*entries, floor, pos, parentPathLength);
}

bool TreeReader::checkTable(const std::vector<RawEntry>& entries, uint32_t floor, uint32_t tableStart,
                            size_t parentPathLength) const
{
    std::vector<Block> blocks;
    for (const RawEntry& entry : entries) {
        if (!isSafeName(entry.name)) return false;
        // Room for the separator before the name and the one after an empty directory.
        if (parentPathLength + entry.name.length() + 2 >= kPathLimit) return false;
        if (!entry.isDirectory()) {
            if (entry.end() > size_) return false;
            continue;
        }
        if (entry.size < kTableFixed || entry.offset < floor || entry.end() > tableStart) return false;
        blocks.push_back({entry.offset, entry.end()});
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
    for (size_t i = 1; i < blocks.size(); ++i) {
        if (blocks[i].start < blocks[i - 1].end) return false;
    }
    return true;
}

void TreeReader::append(const RawEntry& raw, TextValue fullPath)
{
    PackageEntry entry;
    entry.name = raw.name;
    entry.fullPath = std::move(fullPath);
    entry.size = raw.size;
    entry.offset = raw.offset;
    entry.flags = raw.flags;
    out_->push_back(std::move(entry));
}

bool TreeReader::readDirectory(const RawEntry& dir, const TextValue& parentPath, uint32_t depth)
{
    if (depth > kMaxDepth) return false;
    TextValue path(parentPath);
    size_t parentLength = path.length();
    if (parentLength == 0 || path.wide()[parentLength - 1] != L'\\') path += L"\\";
    path += dir.name;

    std::vector<RawEntry> entries;
    if (!readTable(dir.offset + dir.size, dir.offset, path.length(), &entries)) return false;
    if (entries.empty()) {
        TextValue own(path);
        own += L"\\";
        append(dir, std::move(own));
        return true;
    }
    for (const RawEntry& entry : entries) {
        if (entry.isDirectory()) {
            if (!readDirectory(entry, path, depth + 1)) return false;
            continue;
        }
        TextValue full(path);
        full += L"\\";
        full += entry.name;
        append(entry, std::move(full));
    }
    return true;
}

bool TreeReader::read()
{
    TextValue marker;
    uint32_t markerStart = 0;
    if (!readName(size_, 0, &marker, &markerStart)) return false;
    if (wcscmp(marker.wide(), kMarkerWide) != 0) return false;

    std::vector<RawEntry> root;
    if (!readTable(markerStart, 0, 0, &root)) return false;
    const TextValue rootPath(L"\\");
    for (const RawEntry& entry : root) {
        if (entry.isDirectory())
            readDirectory(entry, rootPath, 1); // what it appended stays; the next one follows
        else
            append(entry, entry.name);
    }
    return spent_ <= kListingBudget; // a listing beyond the budget is refused whole
}

} // namespace

void PackageArchive::attach(const unsigned char* data, uint32_t size)
{
    if (!data || !size) return;
    data_ = data;
    size_ = size;
}

bool PackageArchive::readTree(std::vector<PackageEntry>* out) const
{
    if (!data_ || !out) return false;
    return TreeReader(data_, size_, out).read();
}
