/*
 * Appends a compressed package of a folder to the end of a program file. appendCompressedPackage
 * first lists the folder tree, sorted per folder, plus the extra files into Items and checks every
 * name. Only then does prepareProgram cut the program after its last section and clear its
 * security directory. It reopens the program for appending, pads to appended::Alignment and
 * streams the records through a Compressor (zstd or LZMA2). The compressor writes into a
 * PackageOutput, which adds every byte to the package check and the byte count. Last come the end
 * record, the closing padding and the sealed trailer, written outside the check.
 */
#include "tools/packager/AppendedPackageWriter.h"

#include "package/AppendedFormat.h"
#include "package/BranchFilter.h"
#include "package/PackageNames.h"
#include "tools/packager/PackageWriter.h"
#include "tools/packager/PayloadNames.h"

#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Size of the one read buffer that appendCompressedPackage allocates and packFile reuses for every
// file.
constexpr size_t kReadPiece = 1 << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// On Windows the ASCII mode string is widened char by char so that _wfopen can take the path's
// native wide form.
File openFile(const fs::path& path, const char* mode)
{
#ifdef _WIN32
    std::wstring wide(mode, mode + std::strlen(mode));
    return File(_wfopen(path.c_str(), wide.c_str()));
#else
    return File(std::fopen(path.c_str(), mode));
#endif
}

// Uses each platform's large-offset seek, since the offsets come from the program's layout as
// 64-bit values.
bool seekFile(std::FILE* f, uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(f, int64_t(offset), SEEK_SET) == 0;
#else
    return fseeko(f, off_t(offset), SEEK_SET) == 0;
#endif
}

// Gives ": " plus the errno text, or nothing when errno is 0; callers zero errno before the
// failing call so that an old value is not reported.
std::string why()
{
    return errno ? std::string(": ") + std::strerror(errno) : std::string();
}

// A folder Item stands only for an empty folder. size is taken at listing time, and packFile later
// requires the file to read exactly that many bytes.
struct Item {
    std::string name;      // below the workspace, "\"-joined, in the code page
    std::wstring wideName; // the same in Unicode, as the installer will create it
    fs::path source;
    bool folder = false;
    uint64_t size = 0;
};

// Every file, and every folder without entries, in byte order of the names
// within each folder, so that both builders list the same tree alike.
bool listTree(const fs::path& dir, const std::string& prefix, const std::wstring& widePrefix,
              unsigned codePage, std::vector<Item>* items, std::string* error)
{
    // Pairs of converted name and path; sorting pairs orders them by the converted name's bytes
    // first.
    std::vector<std::pair<std::string, fs::path>> children;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!checkPayloadName(it->path(), error)) return false;
        std::string name;
        if (!convertPackageName(it->path().filename(), codePage, &name)) {
            *error = "name not representable in code page " + std::to_string(codePage) + ": " +
                     it->path().u8string();
            return false;
        }
        children.emplace_back(name, it->path());
    }
    if (ec) {
        *error = "cannot list " + dir.u8string() + ": " + ec.message();
        return false;
    }
    // std::string compares as unsigned bytes, so the order is byte order of the code-page names
    // and does not depend on the platform's directory order.
    std::sort(children.begin(), children.end());
    // Only an empty folder gets a record of its own; others are implied by their files' names. An
    // empty "a" under root "PackageFiles" becomes the item "PackageFiles\a".
    if (children.empty()) {
        items->push_back({prefix, widePrefix, dir, true, 0});
        return true;
    }
    for (const auto& child : children) {
        std::string inside = prefix + "\\" + child.first;
        const fs::path& path = child.second;
        // The wide name comes from the file system's own name rather than the converted one, so it
        // keeps the Unicode form.
        std::wstring wideInside = widePrefix + L"\\" + path.filename().wstring();
        // symlink_status does not follow links, so a link to a directory is never recursed into;
        // links to files are followed for size and content.
        fs::file_status link = fs::symlink_status(path, ec);
        if (!ec && fs::is_directory(link)) {
            if (!listTree(path, inside, wideInside, codePage, items, error)) return false;
            continue;
        }
        if (!ec && fs::is_symlink(link) && fs::is_directory(path, ec)) {
            *error = "symbolic link to a directory: " + path.u8string();
            return false;
        }
        // When symlink_status already failed, ec is kept and reported as unreadable below.
        uint64_t size = ec ? 0 : fs::file_size(path, ec);
        if (ec) {
            *error = "cannot read " + path.u8string() + ": " + ec.message();
            return false;
        }
        items->push_back({inside, wideInside, path, false, size});
    }
    return true;
}

// The program file being written: compressed output goes to the end and
// into the package's check.
class PackageOutput {
public:
    // The FILE is borrowed; the caller opens and closes it.
    PackageOutput(std::FILE* file, const fs::path& path) : file_(file), path_(path) {}

    // The check sees exactly the bytes that were written and in the same order; a zero-size write
    // leaves both the check and the count untouched.
    bool write(const void* data, size_t size, std::string* error)
    {
        if (size == 0) return true;
        errno = 0;
        if (std::fwrite(data, 1, size, file_) != size) {
            *error = "cannot write " + path_.u8string() + why();
            return false;
        }
        check_.update(data, size);
        written_ += size;
        return true;
    }
    uint64_t written() const { return written_; }
    appended::PackageCheck& check() { return check_; }

private:
    std::FILE* file_;
    fs::path path_;
    appended::PackageCheck check_;
    uint64_t written_ = 0;
};

// A stream is configured by its concrete type, then fed any number of times, then finished once;
// every output byte goes to a PackageOutput.
class Compressor {
public:
    virtual ~Compressor() = default;
    virtual bool feed(const void* data, size_t size, std::string* error) = 0;
    virtual bool finish(std::string* error) = 0;
};

class ZstdCompressor : public Compressor {
public:
    // ZSTD_createCCtx may return null; configure then fails through its context_ test.
    ZstdCompressor(PackageOutput& out)
        : out_(out), context_(ZSTD_createCCtx()), buffer_(ZSTD_CStreamOutSize())
    {
    }
    ~ZstdCompressor() override { ZSTD_freeCCtx(context_); }

    // The frame carries neither a checksum nor a content size. A windowLog above
    // appended::MaxWindowLog is refused before any parameter is set.
    bool configure(const CompressionSettings& s, std::string* error)
    {
        // Everything that decides the output is set here, nothing left to
        // zstd's defaults for the input's size or the machine.
        bool ok = context_ && s.windowLog <= appended::MaxWindowLog &&
                  !ZSTD_isError(ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, s.level)) &&
                  !ZSTD_isError(ZSTD_CCtx_setParameter(context_, ZSTD_c_windowLog, s.windowLog)) &&
                  !ZSTD_isError(ZSTD_CCtx_setParameter(context_, ZSTD_c_enableLongDistanceMatching,
                                                       s.longMatches ? 1 : 0)) &&
                  !ZSTD_isError(ZSTD_CCtx_setParameter(context_, ZSTD_c_checksumFlag, 0)) &&
                  !ZSTD_isError(ZSTD_CCtx_setParameter(context_, ZSTD_c_contentSizeFlag, 0));
        if (!ok)
            *error = "the compressor cannot be set up (level " + std::to_string(s.level) + ", window 2^" +
                     std::to_string(s.windowLog) + ")";
        return ok;
    }

    bool feed(const void* data, size_t size, std::string* error) override
    {
        return run(data, size, ZSTD_e_continue, error);
    }
    bool finish(std::string* error) override { return run(nullptr, 0, ZSTD_e_end, error); }

private:
    // Each pass empties a fresh output buffer into the package. With continue it stops once all
    // input is consumed; with end it stops only when zstd reports 0 bytes left to flush.
    bool run(const void* data, size_t size, ZSTD_EndDirective mode, std::string* error)
    {
        ZSTD_inBuffer in = {data, size, 0};
        for (;;) {
            ZSTD_outBuffer out = {buffer_.data(), buffer_.size(), 0};
            size_t left = ZSTD_compressStream2(context_, &out, &in, mode);
            if (ZSTD_isError(left)) {
                *error = std::string("compression failed: ") + ZSTD_getErrorName(left);
                return false;
            }
            if (!out_.write(buffer_.data(), out.pos, error)) return false;
            if (mode == ZSTD_e_end ? left == 0 : in.pos == in.size) return true;
        }
    }

    PackageOutput& out_;
    ZSTD_CCtx* context_;
    std::vector<unsigned char> buffer_;
};

// Raw LZMA2, single-threaded (its output then depends on the settings and
// the input only), after the filter's one property byte: the dictionary size
// the installer must allocate.
class Lzma2Compressor : public Compressor {
public:
    // The 64 KiB buffer only holds each round of output before it is written on.
    Lzma2Compressor(PackageOutput& out) : out_(out), buffer_(1 << 16) {}
    ~Lzma2Compressor() override { lzma_end(&stream_); }

    // The preset fills every option, then the dictionary is overridden from windowLog; 23 gives 1
    // << 23 = 8 MiB. The property byte is written before any compressed data, so it counts in the
    // package size and the check.
    bool configure(const CompressionSettings& s, std::string* error)
    {
        lzma_options_lzma options;
        bool ok =
            s.windowLog <= appended::MaxWindowLog && !lzma_lzma_preset(&options, uint32_t(s.lzmaPreset));
        options.dict_size = uint32_t(1) << s.windowLog;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        unsigned char property = 0;
        ok = ok && lzma_properties_encode(filters, &property) == LZMA_OK &&
             lzma_raw_encoder(&stream_, filters) == LZMA_OK && out_.write(&property, 1, error);
        // Keeps a write error from out_ and only fills in the generic message when nothing was
        // set.
        if (!ok && error->empty())
            *error = "the compressor cannot be set up (LZMA2 preset " + std::to_string(s.lzmaPreset) +
                     ", dictionary 2^" + std::to_string(s.windowLog) + ")";
        return ok;
    }

    bool feed(const void* data, size_t size, std::string* error) override
    {
        return run(data, size, LZMA_RUN, error);
    }
    bool finish(std::string* error) override { return run(nullptr, 0, LZMA_FINISH, error); }

private:
    // Bytes produced are the buffer size minus avail_out. LZMA_RUN returns once avail_in is 0;
    // LZMA_FINISH loops until LZMA_STREAM_END.
    bool run(const void* data, size_t size, lzma_action action, std::string* error)
    {
        stream_.next_in = static_cast<const uint8_t*>(data);
        stream_.avail_in = size;
        for (;;) {
            stream_.next_out = buffer_.data();
            stream_.avail_out = buffer_.size();
            lzma_ret result = lzma_code(&stream_, action);
            if (result != LZMA_OK && result != LZMA_STREAM_END) {
                *error = "compression failed: LZMA2 error " + std::to_string(int(result));
                return false;
            }
            if (!out_.write(buffer_.data(), buffer_.size() - stream_.avail_out, error)) return false;
            if (action == LZMA_FINISH ? result == LZMA_STREAM_END : stream_.avail_in == 0) return true;
        }
    }

    PackageOutput& out_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::vector<unsigned char> buffer_;
};

// The head is 4 bytes: kind, flags and the name length as a 16-bit field, followed by the name
// bytes. Names over 0xFFFF bytes are refused before packing, so the cast cannot truncate.
bool putRecordHead(Compressor& stream, uint8_t kind, uint8_t flags, const std::string& name,
                   std::string* error)
{
    unsigned char head[4] = {kind, flags, 0, 0};
    appended::putU16(head + 2, uint16_t(name.size()));
    return stream.feed(head, sizeof head, error) && stream.feed(name.data(), name.size(), error);
}

// A file record is a head, an 8-byte size and then the content. The first read doubles as a sniff
// for looksLikeProgram, which decides the branch-filter flag for the whole file.
bool packFile(Compressor& stream, const Item& item, bool filter, std::vector<unsigned char>& piece,
              std::string* error)
{
    File in = openFile(item.source, "rb");
    if (!in) {
        *error = "cannot read " + item.source.u8string() + why();
        return false;
    }
    // An empty file reads 0 bytes here. The loop then feeds nothing, sees last at once and stops.
    size_t got = std::fread(piece.data(), 1, std::min<uint64_t>(piece.size(), item.size), in.get());
    bool program = filter && looksLikeProgram(piece.data(), got);
    unsigned char size[8];
    appended::putU64(size, item.size);
    if (!putRecordHead(stream, appended::RecordFile, program ? appended::FlagBranchFilter : 0, item.name,
                       error) ||
        !stream.feed(size, sizeof size, error))
        return false;

    uint64_t done = 0;     // bytes of the file read so far
    uint64_t position = 0; // file position of piece[0]
    size_t held = 0;       // bytes at the start of `piece` carried over for the filter
    for (;;) {
        done += got;
        if (done > item.size) break;
        size_t have = held + got;
        bool last = done == item.size;
        // With the filter, encodeBranches returns how many leading bytes are final. The rest is
        // held and moved to the front of piece, so an instruction that crosses a read boundary is
        // encoded whole. On the last piece everything is encoded and fed.
        size_t final = program && !last ? encodeBranches(piece.data(), have, position) : have;
        if (program && last) encodeBranches(piece.data(), have, position);
        if (!stream.feed(piece.data(), final, error)) return false;
        held = have - final;
        std::memmove(piece.data(), piece.data() + final, held);
        // position follows the file offset of piece[0], which is passed to encodeBranches for
        // every piece.
        position += final;
        if (last) break;
        // Reads shrink by the held bytes and never ask past item.size. A 2.5 MiB unfiltered file
        // reads 1, 1 and 0.5 MiB and is last on the third read.
        got = std::fread(piece.data() + held, 1, std::min<uint64_t>(piece.size() - held, item.size - done),
                         in.get());
        // A file shorter than at listing time ends here with done below item.size, which is
        // reported just after.
        if (got == 0) break;
    }
    if (done != item.size || std::ferror(in.get())) {
        *error = "cannot read " + item.source.u8string() + " (changed while it was packed, or a read error)";
        return false;
    }
    return true;
}

// Writes the zeros that bring `from` up to the next multiple of Alignment. With an alignment of 8,
// from = 13 gives (8 - 5) % 8 = 3 bytes, and an aligned `from` gives 0. Given out, the padding
// passes through the check and the count; otherwise it goes straight to file.
bool padTo(PackageOutput* out, std::FILE* file, uint64_t from, std::string* error, const fs::path& path)
{
    static const unsigned char zeros[appended::Alignment] = {};
    size_t pad = size_t((appended::Alignment - from % appended::Alignment) % appended::Alignment);
    if (out) return out->write(zeros, pad, error);
    errno = 0;
    if (std::fwrite(zeros, 1, pad, file) != pad) {
        *error = "cannot write " + path.u8string() + why();
        return false;
    }
    return true;
}

// The program's own bytes end with its last section: cut what follows and
// clear the security directory that pointed into it.
bool prepareProgram(const fs::path& program, uint64_t* start, std::string* error)
{
    // Adapts the open FILE to the layout reader: each read seeks and must return every byte asked.
    class StdReader : public appended::FileReader {
    public:
        explicit StdReader(std::FILE* f) : f_(f) {}
        bool readAt(uint64_t offset, void* out, size_t size) override
        {
            return seekFile(f_, offset) && std::fread(out, 1, size, f_) == size;
        }

    private:
        std::FILE* f_;
    };

    std::error_code ec;
    uint64_t size = fs::file_size(program, ec);
    File file = ec ? File() : openFile(program, "r+b");
    if (!file) {
        *error = "cannot open " + program.u8string() + why();
        return false;
    }
    StdReader reader(file.get());
    appended::ProgramLayout layout;
    if (!appended::readProgramLayout(reader, size, &layout)) {
        *error = program.u8string() + " is not a Windows program";
        return false;
    }
    // Zeroes the 8-byte security directory entry in place.
    if (layout.securityDirectoryAt != 0) {
        static const unsigned char none[8] = {};
        if (!seekFile(file.get(), layout.securityDirectoryAt) || std::fwrite(none, 1, 8, file.get()) != 8) {
            *error = "cannot write " + program.u8string() + why();
            return false;
        }
    }
    // Released from File so the close's result can be checked. It also comes before the resize, so
    // the buffered write is flushed first.
    if (std::fclose(file.release()) != 0) {
        *error = "cannot write " + program.u8string() + why();
        return false;
    }
    // Only cut when something follows the last section; otherwise ec still holds the successful
    // file_size.
    if (layout.overlayStart != size) fs::resize_file(program, layout.overlayStart, ec);
    if (ec) {
        *error = "cannot cut " + program.u8string() + ": " + ec.message();
        return false;
    }
    *start = layout.overlayStart;
    return true;
}

} // namespace

// Any other name leaves settings untouched. Both names start from the defaults, and "lzma" then
// changes only the method and windowLog.
bool compressionByName(const std::string& name, CompressionSettings* settings)
{
    if (name != "zstd" && name != "lzma") return false;
    *settings = CompressionSettings();
    if (name == "lzma") {
        // An 8 MiB dictionary, as NSIS's LZMA: the installer needs 8 MiB to
        // decode, the builder about 100 MB to encode (32 MiB would take 350).
        settings->compression = appended::Compression::Lzma2;
        settings->windowLog = 23;
    }
    return true;
}

bool appendCompressedPackage(const fs::path& program, const fs::path& folder, const std::string& rootName,
                             unsigned codePage, const CompressionSettings& settings,
                             AppendedPackageStats* stats, std::string* error,
                             const std::vector<ExtraPackageFile>& extras)
{
    // error may be null; messages then go to a local string.
    std::string ignored;
    if (!error) error = &ignored;
    error->clear();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        *error = "not a folder: " + folder.u8string();
        return false;
    }
    std::vector<Item> items;
    // Widened char by char, which matches Unicode only for ASCII bytes.
    const std::wstring wideRoot(rootName.begin(), rootName.end()); // ASCII
    if (!listTree(folder, rootName, wideRoot, codePage, &items, error)) return false;
    // Extra files follow the tree in the given order, unsorted, with sizes taken now.
    for (const ExtraPackageFile& extra : extras) {
        uint64_t size = fs::file_size(extra.source, ec);
        if (ec) {
            *error = "cannot read " + extra.source.u8string() + ": " + ec.message();
            return false;
        }
        items.push_back({rootName + "\\" + extra.name, wideRoot + L"\\" + fs::u8path(extra.name).wstring(),
                         extra.source, false, size});
    }
    // Every name is checked before the program is touched, so a bad name leaves the program
    // unchanged.
    for (const Item& item : items) {
        std::string problem = packagenames::pathProblem(item.wideName.data(), item.wideName.size());
        if (!problem.empty() || item.name.size() > 0xFFFF) {
            *error = "unusable in a package (" + (problem.empty() ? "too long" : problem) +
                     "): " + item.source.u8string();
            return false;
        }
    }

    uint64_t imageEnd = 0;
    if (!prepareProgram(program, &imageEnd, error)) return false;
    // Append mode puts every write at the end, whatever prepareProgram left.
    File file = openFile(program, "ab");
    if (!file) {
        *error = "cannot open " + program.u8string() + why();
        return false;
    }
    if (!padTo(nullptr, file.get(), imageEnd, error, program)) return false;
    appended::Trailer trailer;
    // The same rounding as padTo, so packageOffset is where the compressed stream begins.
    trailer.packageOffset =
        imageEnd + (appended::Alignment - imageEnd % appended::Alignment) % appended::Alignment;

    // Created after the leading padding so that padding stays out of the check and the count.
    PackageOutput out(file.get(), program);
    std::unique_ptr<Compressor> compressor;
    if (settings.compression == appended::Compression::Lzma2) {
        std::unique_ptr<Lzma2Compressor> lzma(new Lzma2Compressor(out));
        if (!lzma->configure(settings, error)) return false;
        compressor = std::move(lzma);
    } else {
        std::unique_ptr<ZstdCompressor> zstd(new ZstdCompressor(out));
        if (!zstd->configure(settings, error)) return false;
        compressor = std::move(zstd);
    }
    Compressor& stream = *compressor;
    trailer.compression = settings.compression;
    std::vector<unsigned char> piece(kReadPiece);
    // Counts folder and file records alike; the end record carries this count for the installer.
    uint64_t records = 0;
    for (const Item& item : items) {
        if (item.folder) {
            if (!putRecordHead(stream, appended::RecordFolder, 0, item.name, error)) return false;
        } else {
            if (!packFile(stream, item, settings.branchFilter, piece, error)) return false;
            trailer.unpackedSize += item.size;
            // Adds to the caller's count rather than resetting it.
            if (stats) ++stats->files;
        }
        ++records;
    }
    unsigned char end[12] = {appended::RecordEnd, 0, 0, 0};
    appended::putU64(end + 4, records);
    if (!stream.feed(end, sizeof end, error) || !stream.finish(error)) return false;
    // Taken before the closing padding. That padding still goes through out into the check, yet
    // stays out of packageSize.
    trailer.packageSize = out.written();
    if (!padTo(&out, file.get(), trailer.packageOffset + out.written(), error, program)) return false;

    unsigned char bytes[appended::TrailerSize];
    // The trailer is written raw, after the check is sealed into it, so its own bytes are not
    // checked.
    appended::sealTrailer(trailer, out.check(), bytes);
    errno = 0;
    // release hands the FILE to fclose so a failed final flush is reported; the close still
    // happens when the write failed.
    if (std::fwrite(bytes, 1, sizeof bytes, file.get()) != sizeof bytes || std::fclose(file.release()) != 0) {
        *error = "cannot write " + program.u8string() + why();
        return false;
    }
    if (stats) {
        stats->unpackedBytes = trailer.unpackedSize;
        stats->packageBytes = trailer.packageSize;
    }
    return true;
}
