// The compressed package reader on arbitrary input. The first byte chooses:
//  - even: the rest is the data appended to a program (stream, padding,
//    trailer) as it is, so the trailer's fields and the decoders (zstd's
//    frame, the LZMA2 dictionary byte and chunks) are exercised;
//  - odd: the next 8 bytes are the unpacked size, the rest is a record
//    stream, which the target compresses (bit 1 of the first byte: with LZMA2,
//    else zstd) and closes with a trailer whose check matches, so that every
//    record reaches the reader's rules.
// Whatever the input, the sink must only see usable paths, files opened and
// closed in turn, no more bytes than each file announced and, in all, no
// more than the trailer's unpacked size.
#include "fuzz/FuzzCheck.h"
#include "package/AppendedReader.h"
#include "package/PackageNames.h"

#include <lzma.h>
#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace appended;

namespace {

class MemoryReader : public FileReader {
public:
    explicit MemoryReader(const std::vector<unsigned char>& data) : data_(data) {}
    bool readAt(uint64_t offset, void* out, size_t size) override
    {
        if (offset > data_.size() || size > data_.size() - offset) return false;
        if (size) std::memcpy(out, data_.data() + offset, size);
        return true;
    }

private:
    const std::vector<unsigned char>& data_;
};

class CheckingSink : public RecordSink {
public:
    explicit CheckingSink(uint64_t cap) : cap_(cap) {}

    bool folder(const TextValue& path) override
    {
        FUZZ_CHECK(!open_);
        FUZZ_CHECK(packagenames::usablePath(path.wide(), path.length()));
        return true;
    }
    bool beginFile(const TextValue& path, uint64_t size) override
    {
        FUZZ_CHECK(!open_);
        FUZZ_CHECK(packagenames::usablePath(path.wide(), path.length()));
        FUZZ_CHECK(size <= cap_ - announced_);
        announced_ += size;
        open_ = true;
        size_ = size;
        written_ = 0;
        return true;
    }
    bool write(const unsigned char* data, size_t size) override
    {
        FUZZ_CHECK(open_);
        FUZZ_CHECK(size <= size_ - written_);
        volatile unsigned char touch = size ? data[size - 1] : 0; // the bytes are readable
        (void)touch;
        written_ += size;
        total_ += size;
        return true;
    }
    bool endFile() override
    {
        FUZZ_CHECK(open_ && written_ == size_);
        open_ = false;
        return true;
    }
    uint64_t total() const { return total_; }
    bool open() const { return open_; }

private:
    uint64_t cap_;
    uint64_t announced_ = 0, total_ = 0, size_ = 0, written_ = 0;
    bool open_ = false;
};

std::vector<unsigned char> zstdStream(const unsigned char* records, size_t size)
{
    std::vector<unsigned char> out(ZSTD_compressBound(size));
    size_t n = ZSTD_compress(out.data(), out.size(), records, size, 1);
    if (ZSTD_isError(n)) return {};
    out.resize(n);
    return out;
}

// The dictionary byte, then raw LZMA2 (the writer's form, with a small preset).
std::vector<unsigned char> lzmaStream(const unsigned char* records, size_t size)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 0)) return {};
    options.dict_size = 1 << 16;
    options.mf = LZMA_MF_BT4; // the only match finder built
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::vector<unsigned char> out(1 + size + size / 16 + 1024);
    size_t n = 1;
    if (lzma_properties_encode(filters, out.data()) != LZMA_OK ||
        lzma_raw_buffer_encode(filters, nullptr, records, size, out.data(), &n, out.size()) != LZMA_OK)
        return {};
    out.resize(n);
    return out;
}

// A package around `records` with a matching check.
std::vector<unsigned char> wrap(const unsigned char* records, size_t size, uint64_t unpacked, bool lzma)
{
    std::vector<unsigned char> out = lzma ? lzmaStream(records, size) : zstdStream(records, size);
    if (out.empty()) return {};
    size_t n = out.size();
    Trailer trailer;
    trailer.compression = lzma ? Compression::Lzma2 : Compression::Zstd;
    trailer.packageSize = n;
    trailer.unpackedSize = unpacked;
    out.resize((n + Alignment - 1) / Alignment * Alignment, 0);
    PackageCheck check;
    check.update(out.data(), out.size());
    unsigned char bytes[TrailerSize];
    sealTrailer(trailer, check, bytes);
    out.insert(out.end(), bytes, bytes + TrailerSize);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 1) return 0;
    std::vector<unsigned char> file;
    if (data[0] & 1) {
        if (size < 9) return 0;
        file = wrap(data + 9, size - 9, getU64(data + 1), (data[0] & 2) != 0);
        if (file.empty()) return 0;
    } else {
        file.assign(data + 1, data + size);
    }
    Trailer trailer;
    uint64_t cap = UINT64_MAX;
    if (file.size() >= TrailerSize && decodeTrailer(file.data() + file.size() - TrailerSize, &trailer))
        cap = trailer.unpackedSize;

    MemoryReader reader(file);
    ProgramLayout layout;
    layout.dataEnd = file.size();
    CheckingSink sink(cap);
    ReadLimits limits;
    limits.codePage = TextValue::Utf8;
    limits.windowLogMax = 24; // keeps the runs quick; the rules do not depend on it
    Outcome outcome = readAppendedPackage(reader, layout, sink, limits);
    FUZZ_CHECK(outcome != Outcome::Failed); // this sink never refuses
    if (outcome == Outcome::Extracted) {
        FUZZ_CHECK(!sink.open());
        FUZZ_CHECK(sink.total() == cap);
    }
    if (file.empty()) FUZZ_CHECK(outcome == Outcome::Absent);
    return 0;
}
