#include "package/AppendedPackage.h"
#include "package/AppendedReader.h"
#include "package/ExtractionProgress.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "services/FileSystem.h"

#include <string>

namespace appended {
namespace {

class HandleReader : public FileReader {
public:
    explicit HandleReader(HANDLE file) : file_(file) {}
    bool readAt(uint64_t offset, void* out, size_t size) override
    {
        // Positioned reads: the reader asks in order, so this stays sequential.
        unsigned char* to = static_cast<unsigned char*>(out);
        while (size > 0) {
            OVERLAPPED at = {};
            at.Offset = DWORD(offset);
            at.OffsetHigh = DWORD(offset >> 32);
            DWORD want = size > (1u << 30) ? (1u << 30) : DWORD(size), got = 0;
            if (!ReadFile(file_, to, want, &got, &at) || got != want) return false;
            to += got;
            offset += got;
            size -= got;
        }
        return true;
    }

private:
    HANDLE file_;
};

// Writes the package's files below the workspace.
class WorkspaceSink : public RecordSink {
public:
    WorkspaceSink(std::wstring root, ExtractionCount& count) : root_(std::move(root)), count_(count) {}

    bool folder(const TextValue& path) override
    {
        return CreateDirectoryChain((root_ + path.wide()).c_str()) == rc::Ok;
    }

    bool beginFile(const TextValue& path, uint64_t) override
    {
        std::wstring full = root_ + path.wide();
        if (CreateParentDirectories(full.c_str()) != rc::Ok) return false;
        file_.reset(CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        return bool(file_);
    }

    bool write(const unsigned char* data, size_t size) override
    {
        while (size > 0) {
            DWORD wrote = 0;
            if (!WriteFile(file_.get(), data, DWORD(size), &wrote, nullptr) || wrote == 0) return false;
            data += wrote;
            size -= wrote;
            if (!count_.addBytes(wrote)) return false;
        }
        return true;
    }

    bool endFile() override { return CloseHandle(file_.release()) != 0 && count_.addFile(); }

private:
    std::wstring root_;
    UniqueFile file_;
    ExtractionCount& count_;
};

} // namespace

Outcome extractAppendedPackage(const wchar_t* program, const wchar_t* workspace, ExtractionProgress* progress)
{
    wchar_t own[MAX_PATH] = {};
    if (!program) {
        DWORD n = GetModuleFileNameW(nullptr, own, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return Outcome::Failed;
        program = own;
    }
    if (!workspace || !*workspace) return Outcome::Failed;
    UniqueFile file(CreateFileW(program, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER fileSize;
    if (!file || !GetFileSizeEx(file.get(), &fileSize)) return Outcome::Failed;
    HandleReader reader(file.get());
    ProgramLayout layout;
    if (!readProgramLayout(reader, uint64_t(fileSize.QuadPart), &layout)) return Outcome::Damaged;

    // One pass: the files are written into the private workspace while the
    // package is checked, and they count as extracted only when it matches.
    // Nothing is installed before: the script, which installs, is loaded
    // only after a successful extraction. Damaged data cannot leave the
    // workspace (the reader checks every path) nor write more than the
    // trailer announced, and the workspace goes with the failed run.
    std::wstring root(workspace);
    if (root.back() != L'\\') root += L'\\';
    if (root.size() >= MAX_PATH) return Outcome::Failed;
    // The progress runs over the unpacked size the trailer announces (the
    // reader checks the trailer itself; an unreadable one only leaves the
    // total 0).
    Trailer trailer;
    unsigned char bytes[TrailerSize];
    if (layout.dataEnd >= layout.overlayStart + TrailerSize &&
        (!reader.readAt(layout.dataEnd - TrailerSize, bytes, TrailerSize) || !decodeTrailer(bytes, &trailer)))
        trailer.unpackedSize = 0;
    ExtractionCount count(progress, trailer.unpackedSize);
    WorkspaceSink sink(root, count);
    ReadLimits limits;
    limits.codePage = CP_ACP;
    limits.pathRoom = MAX_PATH - 1 - root.size();
    const Outcome outcome = readAppendedPackage(reader, layout, sink, limits);
    // A stop shows to the reader as a sink that failed: told apart here.
    return count.stopped() ? Outcome::Stopped : outcome;
}

} // namespace appended
