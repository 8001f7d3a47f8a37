/*
 * Serialises a tree of named files and directories into one little-endian blob. The add calls grow
 * a Node tree under root_: splitPath and usableName vet each path, and directoryAt makes missing
 * directories on the way. build hands that tree to layOut, which writes each directory
 * depth-first: its children's data, then their entries, then its table. The packlayout functions
 * write the raw fields for both steps, and build closes the blob with the root's single entry, its
 * table and the trailer. Nothing is written before build, so add calls may come in any order.
 */
#include "tools/packager/PackageWriter.h"

#include "package/PackageNames.h"

#include <algorithm>
#include <utility>

namespace packlayout {

// Least significant byte first: 0x01020304 goes out as 04 03 02 01.
void putU32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The name's length follows the name instead of preceding it, so a reader walking backwards from
// the entry's end meets the length first and can then step over the name; with a 4-byte name an
// entry takes 4+4+1+4+4 = 17 bytes.
void putEntry(Bytes& out, uint32_t offset, uint32_t size, uint8_t flags, const std::string& name)
{
    putU32(out, offset);
    putU32(out, size);
    out.push_back(flags);
    out.insert(out.end(), name.begin(), name.end());
    putU32(out, static_cast<uint32_t>(name.size()));
}

void putTable(Bytes& out, uint32_t base, uint32_t count)
{
    putU32(out, base);
    putU32(out, count);
}

// The marker's length comes after it, the same trailing-length pattern that entry names use.
void putTrailer(Bytes& out)
{
    static const std::string marker = "This is a file list .";
    out.insert(out.end(), marker.begin(), marker.end());
    putU32(out, static_cast<uint32_t>(marker.size()));
}

} // namespace packlayout

namespace {

bool usableName(const std::string& name)
{
    return packagenames::nameProblem(name.data(), name.size()).empty();
}

// Both separators split, and empty pieces are dropped: "/a//b\" gives {"a", "b"}, while "" or "/"
// gives none.
std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// Linear search by exact name; the pointer points into dir.children and stays valid only until
// that vector grows.
PackageWriter::Node* findChild(PackageWriter::Node& dir, const std::string& name)
{
    for (PackageWriter::Node& child : dir.children) {
        if (child.name == name) return &child;
    }
    return nullptr;
}

// Lays out one directory's block at the end of `out`; returns its length.
uint32_t layOut(const PackageWriter::Node& dir, Bytes& out)
{
    // start is an absolute position in out; offsets stored in entries are taken relative to it,
    // while the table's base records start itself.
    const uint32_t start = static_cast<uint32_t>(out.size());
    std::vector<const PackageWriter::Node*> children;
    for (const PackageWriter::Node& child : dir.children) children.push_back(&child);
    // Pointers are sorted instead of the children themselves, so build stays const and the tree
    // keeps its insertion order.
    std::sort(children.begin(), children.end(),
              [](const PackageWriter::Node* a, const PackageWriter::Node* b) { return a->name < b->name; });

    std::vector<std::pair<uint32_t, uint32_t>> placed; // offset in the block, size
    for (const PackageWriter::Node* child : children) {
        // Example: in a block starting at 100 whose first child is a 10-byte file, that file gets
        // offset 0 and the next child offset 10.
        uint32_t offset = static_cast<uint32_t>(out.size()) - start;
        uint32_t size;
        if (child->directory) {
            // A nested directory's whole block (data, entries, table) is written inline here, and
            // its length becomes this entry's size.
            size = layOut(*child, out);
        } else {
            out.insert(out.end(), child->content.begin(), child->content.end());
            size = static_cast<uint32_t>(child->content.size());
        }
        placed.emplace_back(offset, size);
    }
    // The reader starts with the last entry in the file.
    for (size_t i = children.size(); i-- > 0;) {
        const PackageWriter::Node* child = children[i];
        // Entries go out in reverse name order, so a reader stepping back from the table meets
        // them in ascending order; placed[i] still belongs to children[i].
        packlayout::putEntry(out, placed[i].first, placed[i].second,
                             child->directory ? packlayout::DirectoryFlag : 0, child->name);
    }
    packlayout::putTable(out, start, static_cast<uint32_t>(children.size()));
    // The length covers the children's data, the entries and the table, which is what the parent
    // stores as this directory's size.
    return static_cast<uint32_t>(out.size()) - start;
}

} // namespace

// Walks the first count parts from root_ and creates directories where they are missing. Returns
// null when a part fails usableName or names an existing file; directories created before that
// part stay in the tree.
PackageWriter::Node* PackageWriter::directoryAt(const std::vector<std::string>& parts, size_t count)
{
    Node* dir = &root_;
    for (size_t i = 0; i < count; ++i) {
        if (!usableName(parts[i])) return nullptr;
        Node* child = findChild(*dir, parts[i]);
        if (!child) {
            Node made;
            made.name = parts[i];
            dir->children.push_back(std::move(made));
            child = &dir->children.back();
        }
        if (!child->directory) return nullptr;
        dir = child;
    }
    return dir;
}

bool PackageWriter::addFile(const std::string& path, Bytes content)
{
    std::vector<std::string> parts = splitPath(path);
    // The last part is the file's own name; every part before it must resolve to a directory.
    if (parts.empty() || !usableName(parts.back())) return false;
    Node* dir = directoryAt(parts, parts.size() - 1);
    if (!dir) return false;
    Node* existing = findChild(*dir, parts.back());
    // A file may replace a file's content but never a directory, and an existing file keeps its
    // place among its siblings.
    if (existing && existing->directory) return false;
    if (!existing) {
        dir->children.emplace_back();
        existing = &dir->children.back();
        existing->name = parts.back();
        existing->directory = false;
    }
    existing->content = std::move(content);
    return true;
}

bool PackageWriter::addDirectory(const std::string& path)
{
    std::vector<std::string> parts = splitPath(path);
    // Also true when the directory already exists, since directoryAt creates only missing parts.
    return !parts.empty() && directoryAt(parts, parts.size()) != nullptr;
}

Bytes PackageWriter::build(const std::string& rootName) const
{
    Bytes out;
    // root_ gets no entry under its own name: its children form the block at offset 0, and
    // rootName is written as the single root entry that points at that block.
    uint32_t size = layOut(root_, out);
    packlayout::putEntry(out, 0, size, packlayout::DirectoryFlag, rootName);
    // Base 0 and count 1: the outer table describes only the root entry.
    packlayout::putTable(out, 0, 1);
    packlayout::putTrailer(out);
    return out;
}
