#pragma once
#include "platform/TextValue.h"

#include <cstdint>
#include <vector>

class ExtractionCount;
class ExtractionProgress;

// The package embedded in the program: a custom resource holding the archive
// blob. Directory tables are read from the end of the blob towards its start.

constexpr int kPackageResourceType = 256;
constexpr int kPackageResourceId = 170;
// Beside the package, the builder records the names of the script's action
// lists (ASCII, one per line) as an RT_RCDATA resource, so that "/?" can tell
// which modes work without unpacking anything.
constexpr int kListNamesResourceType = 10;
constexpr int kListNamesResourceId = 171;

// One file, or one directory without entries, of a read archive.
struct PackageEntry {
    static constexpr uint8_t DirectoryFlag = 0x80;

    TextValue name;     // the entry's own name
    TextValue fullPath; // below the workspace: "\PackageFiles\a.txt", "readme.txt", "\D\empty\"
    uint32_t size = 0;
    uint32_t offset = 0; // absolute position in the blob
    uint8_t flags = 0;

    bool isDirectory() const { return (flags & DirectoryFlag) != 0; }
};

// Reads an archive in place. Borrows the blob; owns nothing.
class PackageArchive {
public:
    // Takes the blob only when both are non-zero; otherwise stays as it was.
    void attach(const unsigned char* data, uint32_t size);

    // Appends every file and every directory without entries to `out`.
    // A nested directory that cannot be read drops itself and the entries that
    // follow it up to its root-level directory; the root table must be readable.
    // A tree whose listing would take more memory than a sound package needs
    // (some hundred MB) is refused whole.
    bool readTree(std::vector<PackageEntry>* out) const;

    // Writes the entry whose full path equals `target` (case ignored), or
    // every entry when `target` is null or empty, below `workspace`.
    // `progress` (may be null) counts the bytes written and may stop it.
    bool extract(const std::vector<PackageEntry>& list, const wchar_t* target, const wchar_t* workspace,
                 ExtractionProgress* progress = nullptr) const;

    // Writes one file entry's bytes to `path`, replacing what is there.
    bool writeEntry(const PackageEntry& entry, const wchar_t* path, ExtractionCount* count = nullptr) const;

    bool attached() const { return data_ != nullptr; }

private:
    const unsigned char* data_ = nullptr;
    uint32_t size_ = 0;
};

// Copies resource (type 256, `id`) of `module` (null: the program itself) to
// the heap; the caller frees `*data` with free().
bool loadPackageResource(int id, unsigned char** data, uint32_t* size, void* module = nullptr);

// The loaded resource (type 256, `id`) of `module` (null: the program itself)
// in place, without a copy: it lives as long as the module is loaded.
bool findPackageResource(int id, const unsigned char** data, uint32_t* size, void* module = nullptr);
