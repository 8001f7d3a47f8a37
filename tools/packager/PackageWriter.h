#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Builds package archives in the layout the installer ships: the root table
// holds one directory ("PackageFiles" unless told otherwise) whose block starts
// at 0; every directory's block holds its children's data one after another
// (file bytes and nested blocks), then its own table, whose base is the
// block's start, so stored offsets are relative to the block. The blob ends
// with the marker "This is a file list ." and its length.
//
// Names are bytes in the code page the installer will read them with (the
// system ANSI code page); this writer does not convert them.

using Bytes = std::vector<unsigned char>;

class PackageWriter {
public:
    // `path` is relative to the root directory, parts separated by "/" or "\".
    // Missing parent directories are added. False for a name the installer
    // refuses (package/PackageNames.h) or when a file and a directory would
    // share a path. A file added twice keeps the last content.
    bool addFile(const std::string& path, Bytes content);
    bool addDirectory(const std::string& path);

    // Children are laid out in byte order of their names; each table lists
    // them so that reading it from its end gives that same order.
    Bytes build(const std::string& rootName = "PackageFiles") const;

    struct Node {
        std::string name;
        bool directory = true;
        Bytes content;
        std::vector<Node> children;
    };

private:
    Node* directoryAt(const std::vector<std::string>& parts, size_t count);

    Node root_;
};

// Adds every file and directory below `folder`, converting names from the
// file system into `codePage` (ASCII only where no conversion is available).
// Symbolic links to directories are refused, so a loop cannot arise.
bool addFolder(PackageWriter& writer, const std::filesystem::path& folder, unsigned codePage,
               std::string* error);

// One name from the file system in the package's code page; false when a
// character has no form there.
bool convertPackageName(const std::filesystem::path& name, unsigned codePage, std::string* out);

// The whole file's bytes; false when it cannot be opened or read.
bool readFileContent(const std::filesystem::path& path, Bytes* content);

// The raw pieces of the format, for callers that lay out blobs by hand.
namespace packlayout {
constexpr uint8_t DirectoryFlag = 0x80;
void putU32(Bytes& out, uint32_t value);
void putEntry(Bytes& out, uint32_t offset, uint32_t size, uint8_t flags, const std::string& name);
void putTable(Bytes& out, uint32_t base, uint32_t count);
void putTrailer(Bytes& out);
} // namespace packlayout
