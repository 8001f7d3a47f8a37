#include "package/PackageArchive.h"
#include "package/ExtractionProgress.h"
#include "platform/Handles.h"
#include "platform/TextFunctions.h"
#include "services/FileSystem.h"

#include <cstdio>

namespace {

constexpr size_t kChunk = 16384;

} // namespace

bool PackageArchive::writeEntry(const PackageEntry& entry, const wchar_t* path, ExtractionCount* count) const
{
    if (!data_ || !path || !*path || entry.isDirectory()) return false;
    if (uint64_t(entry.offset) + entry.size > size_) return false;

    UniqueStdFile file(_wfopen(path, L"wb"));
    if (!file) return false;
    setvbuf(file.get(), nullptr, _IOFBF, kChunk);
    const unsigned char* bytes = data_ + entry.offset;
    for (uint32_t done = 0; done < entry.size;) {
        size_t chunk = entry.size - done < kChunk ? entry.size - done : kChunk;
        if (fwrite(bytes + done, 1, chunk, file.get()) != chunk) return false;
        done += uint32_t(chunk);
        if (count && !count->addBytes(chunk)) return false;
    }
    // The last chunk may only reach the disk here.
    return closeChecked(file);
}

namespace {

// The output path is the workspace text followed directly by the full path.
// An empty directory is created as itself; a file gets the directories that
// hold it, whatever its name looks like.
bool extractEntry(const PackageArchive& archive, const PackageEntry& entry, const wchar_t* workspace,
                  ExtractionCount* count = nullptr)
{
    TextValue output(workspace);
    output += entry.fullPath;
    if (entry.isDirectory()) return CreateDirectoryChain(output.wide()) == 0;
    if (CreateParentDirectories(output.wide()) != 0) return false;
    return archive.writeEntry(entry, output.wide(), count) && (!count || count->addFile());
}

} // namespace

bool PackageArchive::extract(const std::vector<PackageEntry>& list, const wchar_t* target,
                             const wchar_t* workspace, ExtractionProgress* progress) const
{
    // Without a workspace the paths would land in the root of the current drive.
    if (!workspace || !*workspace) return false;
    if (target && *target) {
        for (const PackageEntry& entry : list) {
            if (compareWideTextNoCase(entry.fullPath.wide(), target) == 0)
                return extractEntry(*this, entry, workspace);
        }
        return false;
    }
    uint64_t total = 0;
    for (const PackageEntry& entry : list) total += entry.isDirectory() ? 0 : entry.size;
    ExtractionCount count(progress, total);
    for (const PackageEntry& entry : list) {
        if (!extractEntry(*this, entry, workspace, &count)) return false;
    }
    return true;
}
