// The package archive reader on arbitrary blobs: it must never read outside
// the blob, and every entry it lists must stay inside the workspace.
#include "fuzz/FuzzCheck.h"
#include "package/PackageArchive.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

constexpr size_t kPathLimit = 260;

bool leavesWorkspace(const wchar_t* path)
{
    // No part may be empty (between two separators), "." or "..".
    const wchar_t* part = path;
    if (*part == L'\\') ++part;
    for (;;) {
        const wchar_t* end = wcschr(part, L'\\');
        const size_t length = end ? size_t(end - part) : wcslen(part);
        if (!end && length == 0) return false; // a directory's closing separator
        if (length == 0) return true;
        if ((length == 1 && part[0] == L'.') || (length == 2 && part[0] == L'.' && part[1] == L'.'))
            return true;
        if (wcspbrk(part, L"/:") && size_t(wcspbrk(part, L"/:") - part) < length) return true;
        if (!end) return false;
        part = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    // A copy of exactly the input's size, so a read past its end is seen.
    std::vector<unsigned char> blob(data, data + size);
    PackageArchive archive;
    archive.attach(blob.data(), uint32_t(size));
    std::vector<PackageEntry> entries;
    if (!archive.readTree(&entries)) return 0;
    for (const PackageEntry& entry : entries) {
        FUZZ_CHECK(!entry.name.empty());
        FUZZ_CHECK(!entry.fullPath.empty());
        FUZZ_CHECK(entry.fullPath.length() < kPathLimit);
        FUZZ_CHECK(!leavesWorkspace(entry.fullPath.wide()));
        if (!entry.isDirectory()) FUZZ_CHECK(uint64_t(entry.offset) + entry.size <= size);
    }
    return 0;
}
