#include "package/AppendedFormat.h"
#include "package/AppendedPackage.h"
#include "package/BranchFilter.h"
#include "package/ExtractionProgress.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/Sha256.h"
#include "services/FileSystem.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace appended {
namespace {

// The largest window the writer may choose; a frame asking for more is not ours.
constexpr int kWindowLogMax = 27;
constexpr size_t kReadPiece = 1 << 17;
constexpr size_t kWritePiece = 1 << 18;

class HandleReader : public FileReader {
public:
    explicit HandleReader(HANDLE file) : file_(file) {}
    bool readAt(uint64_t offset, void* out, size_t size) override
    {
        return seek(offset) && readNext(out, size);
    }
    bool seek(uint64_t offset)
    {
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(offset);
        return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) != 0;
    }
    bool readNext(void* out, size_t size)
    {
        DWORD got = 0;
        return ReadFile(file_, out, DWORD(size), &got, nullptr) && got == size;
    }

private:
    HANDLE file_;
};

struct DCtxDeleter {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

// Reads the decompressed record stream and writes the files. `Damaged` for
// anything that does not fit the format; `Failed` when the disk refuses.
class RecordReader {
public:
    RecordReader(HandleReader& input, uint64_t packageSize, const wchar_t* workspace, Sha256& packageHash,
                 ExtractionCount& count)
        : input_(input), left_(packageSize), workspace_(workspace), packageHash_(packageHash), count_(count),
          in_(kReadPiece), out_(kWritePiece)
    {
    }

    // Reads and hashes what the records left of the package, so that the
    // package hash covers all of it whatever the records made of it.
    bool drain()
    {
        while (left_ > 0) {
            size_t n = size_t(std::min<uint64_t>(in_.size(), left_));
            if (!input_.readNext(in_.data(), n)) return false;
            packageHash_.update(in_.data(), n);
            left_ -= n;
        }
        return true;
    }

    Outcome run()
    {
        context_.reset(ZSTD_createDCtx());
        if (!context_ ||
            ZSTD_isError(ZSTD_DCtx_setParameter(context_.get(), ZSTD_d_windowLogMax, kWindowLogMax)))
            return Outcome::Failed;
        uint64_t records = 0;
        for (;;) {
            unsigned char head[4];
            if (!take(head, sizeof head)) return status_;
            if (head[0] == RecordEnd) {
                unsigned char count[8];
                if (head[1] != 0 || getU16(head + 2) != 0 || !take(count, sizeof count))
                    return Outcome::Damaged;
                if (getU64(count) != records || !atEnd()) return Outcome::Damaged;
                return Outcome::Extracted;
            }
            std::string name(getU16(head + 2), '\0');
            if (!take(&name[0], name.size()) || !isSafeRecordPath(name.data(), name.size()))
                return Outcome::Damaged;
            std::wstring path;
            if (!outputPath(name, &path)) return Outcome::Damaged;
            Outcome result = Outcome::Damaged;
            if (head[0] == RecordFolder && head[1] == 0) {
                result = CreateDirectoryChain(path.c_str()) == rc::Ok ? Outcome::Extracted : Outcome::Failed;
            } else if (head[0] == RecordFile && (head[1] & ~FlagBranchFilter) == 0) {
                result = writeFile(path, (head[1] & FlagBranchFilter) != 0);
            }
            if (result != Outcome::Extracted) return result;
            if (!count_.addFile()) return Outcome::Stopped;
            ++records;
        }
    }

private:
    bool outputPath(const std::string& name, std::wstring* path)
    {
        int n = MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), nullptr, 0);
        if (n <= 0) return false;
        std::wstring wide(size_t(n), L'\0');
        MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), &wide[0], n);
        if (wide.find(L'\0') != std::wstring::npos) return false;
        *path = workspace_ + wide;
        return path->size() < MAX_PATH;
    }

    Outcome writeFile(std::wstring& path, bool filtered)
    {
        unsigned char sizeBytes[8];
        if (!take(sizeBytes, sizeof sizeBytes)) return status_;
        uint64_t size = getU64(sizeBytes);
        if (CreateParentDirectories(path.c_str()) != rc::Ok) return Outcome::Failed;
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file) return Outcome::Failed;

        Sha256 hash;
        uint64_t position = 0; // file position of piece[0]
        size_t held = 0;       // carried over for the branch filter
        std::vector<unsigned char>& piece = piece_;
        piece.resize(kWritePiece);
        while (position + held < size) {
            size_t want = size_t(std::min<uint64_t>(piece.size() - held, size - position - held));
            if (!take(piece.data() + held, want)) return status_;
            size_t have = held + want;
            bool last = position + have == size;
            size_t final = have;
            if (filtered) {
                size_t done = decodeBranches(piece.data(), have, position);
                if (!last) final = done;
            }
            if (!writeAll(file.get(), piece.data(), final)) return Outcome::Failed;
            hash.update(piece.data(), final);
            held = have - final;
            std::memmove(piece.data(), piece.data() + final, held);
            position += final;
        }
        unsigned char stored[Sha256::DigestSize], actual[Sha256::DigestSize];
        if (!take(stored, sizeof stored)) return status_;
        if (!hash.finish(actual)) return Outcome::Failed;
        if (std::memcmp(stored, actual, sizeof actual) != 0) return Outcome::Damaged;
        if (!CloseHandle(file.release())) return Outcome::Failed;
        return Outcome::Extracted;
    }

    static bool writeAll(HANDLE file, const unsigned char* data, size_t size)
    {
        while (size > 0) {
            DWORD wrote = 0;
            if (!WriteFile(file, data, DWORD(size), &wrote, nullptr) || wrote == 0) return false;
            data += wrote;
            size -= wrote;
        }
        return true;
    }

    // Fills `out` with the next `size` decompressed bytes. On false, `status_`
    // says why (the stream ended early or is corrupt: Damaged).
    bool take(void* out, size_t size)
    {
        unsigned char* to = static_cast<unsigned char*>(out);
        while (size > 0) {
            if (outPos_ < outEnd_) {
                size_t n = std::min(size, outEnd_ - outPos_);
                std::memcpy(to, out_.data() + outPos_, n);
                outPos_ += n;
                to += n;
                size -= n;
                continue;
            }
            if (!refill()) return false;
        }
        return true;
    }

    bool refill()
    {
        status_ = Outcome::Damaged;
        for (;;) {
            if (frameDone_) return false;
            if (inPos_ == inEnd_ && left_ > 0) {
                size_t n = size_t(std::min<uint64_t>(in_.size(), left_));
                if (!input_.readNext(in_.data(), n)) return false;
                packageHash_.update(in_.data(), n);
                left_ -= n;
                if (!count_.addBytes(n)) {
                    status_ = Outcome::Stopped;
                    return false;
                }
                inPos_ = 0;
                inEnd_ = n;
            }
            ZSTD_inBuffer in = {in_.data(), inEnd_, inPos_};
            ZSTD_outBuffer out = {out_.data(), out_.size(), 0};
            size_t hint = ZSTD_decompressStream(context_.get(), &out, &in);
            if (ZSTD_isError(hint)) return false;
            inPos_ = in.pos;
            if (hint == 0) frameDone_ = true;
            outPos_ = 0;
            outEnd_ = out.pos;
            if (outEnd_ > 0) return true;
            if (inPos_ == inEnd_ && left_ == 0 && !frameDone_) return false;
        }
    }

    // The end record must close the frame, and the frame the package.
    bool atEnd()
    {
        if (outPos_ != outEnd_) return false;
        while (!frameDone_) {
            if (refill()) return false;
            if (!frameDone_) return false;
        }
        return inPos_ == inEnd_ && left_ == 0;
    }

    HandleReader& input_;
    uint64_t left_;
    std::wstring workspace_;
    Sha256& packageHash_;
    ExtractionCount& count_;
    std::unique_ptr<ZSTD_DCtx, DCtxDeleter> context_;
    std::vector<unsigned char> in_, out_, piece_;
    size_t inPos_ = 0, inEnd_ = 0, outPos_ = 0, outEnd_ = 0;
    bool frameDone_ = false;
    Outcome status_ = Outcome::Damaged;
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
    if (layout.dataEnd == layout.overlayStart) return Outcome::Absent;

    // Anything after the image is a package, and then it has to verify.
    unsigned char bytes[TrailerSize];
    Trailer trailer;
    if (layout.dataEnd < layout.overlayStart + TrailerSize) return Outcome::Damaged;
    uint64_t trailerAt = layout.dataEnd - TrailerSize;
    if (!reader.readAt(trailerAt, bytes, TrailerSize) || !decodeTrailer(bytes, &trailer))
        return Outcome::Damaged;
    if (trailer.packageOffset < layout.overlayStart || trailer.packageOffset > trailerAt ||
        trailer.packageSize > trailerAt - trailer.packageOffset ||
        trailerAt - trailer.packageOffset - trailer.packageSize >= Alignment)
        return Outcome::Damaged;

    // One pass: the files are written into the private workspace while the
    // package hash is computed over the compressed bytes, and they count as
    // extracted only when it matches. Nothing is installed before: the
    // script, which installs, is loaded only after a successful extraction.
    // Damaged data cannot escape the workspace (record paths are checked) and
    // the workspace goes with the failed run.
    if (!reader.seek(trailer.packageOffset)) return Outcome::Failed;
    std::wstring root(workspace);
    if (root.back() != L'\\') root += L'\\';
    Sha256 hash;
    ExtractionCount count(progress, trailer.packageSize);
    RecordReader records(reader, trailer.packageSize, root.c_str(), hash, count);
    Outcome outcome = records.run();
    // A stop shows as a short stream to the readers: told apart here.
    if (count.stopped()) return Outcome::Stopped;
    unsigned char padding[Alignment];
    size_t paddingSize = size_t(trailerAt - trailer.packageOffset - trailer.packageSize);
    if (!records.drain() || !reader.readNext(padding, paddingSize)) return Outcome::Damaged;
    hash.update(padding, paddingSize);
    unsigned char zeroed[TrailerSize];
    std::memcpy(zeroed, bytes, TrailerSize);
    std::memset(zeroed + DigestOffset, 0, Sha256::DigestSize);
    hash.update(zeroed, TrailerSize);
    unsigned char digest[Sha256::DigestSize];
    if (!hash.finish(digest)) return Outcome::Failed;
    if (std::memcmp(digest, trailer.digest, sizeof digest) != 0) return Outcome::Damaged;
    return outcome;
}

} // namespace appended
