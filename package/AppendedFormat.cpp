#include "package/AppendedFormat.h"

// zstd's copy of xxHash, built into its common library under the ZSTD_ prefix.
#define XXH_STATIC_LINKING_ONLY
#include <common/xxhash.h>

#include <algorithm>
#include <cstring>

namespace appended {

void putU16(unsigned char* out, uint16_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

void putU32(unsigned char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

void putU64(unsigned char* out, uint64_t value)
{
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint16_t getU16(const unsigned char* in)
{
    return static_cast<uint16_t>(in[0] | in[1] << 8);
}

uint32_t getU32(const unsigned char* in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

uint64_t getU64(const unsigned char* in)
{
    return uint64_t(getU32(in)) | uint64_t(getU32(in + 4)) << 32;
}

void encodeTrailer(const Trailer& trailer, unsigned char out[TrailerSize])
{
    putU64(out, trailer.packageOffset);
    putU64(out + 8, trailer.packageSize);
    putU64(out + 16, trailer.unpackedSize);
    putU64(out + CheckOffset, trailer.check);
    putU16(out + 32, uint16_t(FormatVersion));
    putU16(out + 34, uint16_t(trailer.compression));
    putU32(out + 36, uint32_t(TrailerSize));
    std::memcpy(out + 40, Marker, sizeof Marker);
}

bool decodeTrailer(const unsigned char in[TrailerSize], Trailer* trailer)
{
    if (std::memcmp(in + 40, Marker, sizeof Marker) != 0) return false;
    if (getU16(in + 32) != FormatVersion || getU32(in + 36) != TrailerSize) return false;
    uint16_t compression = getU16(in + 34);
    if (compression != uint16_t(Compression::Zstd) && compression != uint16_t(Compression::Lzma2))
        return false;
    trailer->compression = Compression(compression);
    trailer->packageOffset = getU64(in);
    trailer->packageSize = getU64(in + 8);
    trailer->unpackedSize = getU64(in + 16);
    trailer->check = getU64(in + CheckOffset);
    return true;
}

PackageCheck::PackageCheck() : state_(new XXH64_state_t)
{
    XXH64_reset(static_cast<XXH64_state_t*>(state_), 0);
}

PackageCheck::~PackageCheck()
{
    delete static_cast<XXH64_state_t*>(state_);
}

void PackageCheck::update(const void* data, size_t size)
{
    XXH64_update(static_cast<XXH64_state_t*>(state_), data, size);
}

uint64_t PackageCheck::finish(const unsigned char trailer[TrailerSize])
{
    unsigned char zeroed[TrailerSize];
    std::memcpy(zeroed, trailer, TrailerSize);
    std::memset(zeroed + CheckOffset, 0, 8);
    update(zeroed, TrailerSize);
    return XXH64_digest(static_cast<XXH64_state_t*>(state_));
}

void sealTrailer(Trailer& trailer, PackageCheck& check, unsigned char out[TrailerSize])
{
    trailer.check = 0;
    encodeTrailer(trailer, out);
    trailer.check = check.finish(out);
    encodeTrailer(trailer, out);
}

bool readProgramLayout(FileReader& file, uint64_t fileSize, ProgramLayout* layout)
{
    unsigned char dos[0x40];
    if (fileSize < sizeof dos || !file.readAt(0, dos, sizeof dos)) return false;
    if (dos[0] != 'M' || dos[1] != 'Z') return false;
    uint32_t pe = getU32(dos + 0x3C);
    unsigned char header[24];
    if (uint64_t(pe) + sizeof header > fileSize || !file.readAt(pe, header, sizeof header)) return false;
    if (std::memcmp(header, "PE\0\0", 4) != 0) return false;
    uint16_t sections = getU16(header + 6);
    uint16_t optionalSize = getU16(header + 20);
    uint64_t optional = uint64_t(pe) + sizeof header;

    unsigned char magic[2];
    if (optionalSize < 2 || !file.readAt(optional, magic, 2)) return false;
    // The data directories follow the fixed part, which is 96 bytes in PE32
    // and 112 in PE32+; the security directory is the fifth.
    uint16_t kind = getU16(magic);
    uint32_t directories = kind == 0x10B ? 96 : kind == 0x20B ? 112 : 0;
    if (directories == 0) return false;
    uint32_t securityAt = directories + 4 * 8;
    uint64_t certificateStart = 0, certificateSize = 0;
    if (securityAt + 8 <= optionalSize) {
        unsigned char entry[8];
        if (!file.readAt(optional + securityAt, entry, sizeof entry)) return false;
        // Its "virtual address" is a file offset.
        certificateStart = getU32(entry);
        certificateSize = getU32(entry + 4);
        layout->securityDirectoryAt = uint32_t(optional + securityAt);
    }

    uint64_t end = 0;
    uint64_t table = optional + optionalSize;
    for (uint16_t i = 0; i < sections; ++i) {
        unsigned char section[40];
        if (!file.readAt(table + 40ull * i, section, sizeof section)) return false;
        uint64_t rawEnd = uint64_t(getU32(section + 20)) + getU32(section + 16);
        if (getU32(section + 16) != 0 && rawEnd > end) end = rawEnd;
    }
    // An unstripped program keeps its COFF symbols and their string table after the sections.
    uint32_t symbols = getU32(header + 12);
    if (symbols != 0) {
        uint64_t strings = symbols + 18ull * getU32(header + 16);
        unsigned char length[4];
        if (strings + 4 <= fileSize && file.readAt(strings, length, 4))
            end = std::max(end, strings + getU32(length));
    }
    if (end == 0 || end > fileSize) return false;
    layout->overlayStart = end;

    layout->dataEnd = fileSize;
    if (certificateSize != 0 && certificateStart >= end && certificateStart + certificateSize == fileSize) {
        uint64_t dataEnd = certificateStart;
        // A signing tool pads what it signs to 8 bytes with zeros.
        unsigned char tail[8] = {};
        uint64_t look = dataEnd - end < 8 ? dataEnd - end : 8;
        if (look > 0 && file.readAt(dataEnd - look, tail + (8 - look), size_t(look))) {
            for (int i = 7; i >= int(8 - look) && tail[i] == 0; --i) --dataEnd;
        }
        layout->dataEnd = dataEnd;
    }
    return true;
}

} // namespace appended
