#pragma once
#include <cstddef>
#include <cstdint>

// The compressed package: appended to the program file after its last
// section, outside the mapped image, and read with file I/O.
//
//   [PE image][zero padding to 8][compressed stream][zero padding < 8][trailer 48]
//   [Authenticode certificate table, when the file was signed afterwards]
//
// Trailer (little-endian):
//   0  u64 package offset (of the compressed stream, from the start of the file)
//   8  u64 package size (of the compressed stream)
//   16 u64 unpacked size (the sum of the files' sizes)
//   24 u64 check: XXH64 (seed 0) of the bytes from the package offset up to
//          the trailer, followed by the trailer with these 8 bytes zeroed
//   32 u16 format version (2)
//   34 u16 compression: 0 one zstd frame; 1 raw LZMA2, the first byte its
//          dictionary size (the LZMA2 filter's property byte), then the chunks
//   36 u32 trailer size (48)
//   40 8   marker "OrvZpkg1"
//
// The check finds accidental damage (a broken download or disk) before the
// package counts as extracted. It proves nothing about who made the file:
// anyone who can change the file can recompute it; the Authenticode
// signature over the whole file does that.
//
// Decompressed, the stream is one solid sequence of records:
//   u8 kind (0 end, 1 file, 2 folder without entries), u8 flags (file: bit 0,
//   the bytes went through the x86 branch filter), u16 name length n, n name
//   bytes (the path below the workspace, parts joined by "\", in the code page
//   the installer reads them with; see package/PackageNames.h);
//   file:  u64 size, the (filtered) bytes;
//   end:   u64 number of file and folder records before it; nothing follows.
namespace appended {

enum class Outcome {
    Extracted, // every file is written and the package verified
    Absent,    // the program carries nothing after its image
    Damaged,   // something follows the image but does not verify: a damaged download
    Failed,    // the package is sound but could not be written (disk full, access denied)
    Stopped,   // the extraction's progress said stop: what was written is incomplete
};

constexpr size_t TrailerSize = 48;
constexpr size_t CheckOffset = 24;
constexpr uint32_t FormatVersion = 2;
constexpr unsigned char Marker[8] = {'O', 'r', 'v', 'Z', 'p', 'k', 'g', '1'};
constexpr uint64_t Alignment = 8;
// The largest zstd window or LZMA2 dictionary (2^n bytes) a package may
// need: the installer allocates no more for any input, so its memory stays
// bounded.
constexpr int MaxWindowLog = 25;

enum class Compression : uint16_t {
    Zstd = 0,
    Lzma2 = 1,
};

constexpr uint8_t RecordEnd = 0;
constexpr uint8_t RecordFile = 1;
constexpr uint8_t RecordFolder = 2;
constexpr uint8_t FlagBranchFilter = 0x01;

struct Trailer {
    uint64_t packageOffset = 0;
    uint64_t packageSize = 0;
    uint64_t unpackedSize = 0;
    uint64_t check = 0;
    Compression compression = Compression::Zstd;
};

// The package's check, fed piece by piece (XXH64 from zstd's library).
class PackageCheck {
public:
    PackageCheck();
    ~PackageCheck();
    PackageCheck(const PackageCheck&) = delete;
    PackageCheck& operator=(const PackageCheck&) = delete;
    void update(const void* data, size_t size);
    // Adds the trailer with its check field zeroed and gives the value.
    uint64_t finish(const unsigned char trailer[TrailerSize]);

private:
    void* state_;
};

// The trailer's bytes for a package whose bytes (and padding) `check` has
// seen: the check is computed and stored in `trailer` and `out`.
void sealTrailer(Trailer& trailer, PackageCheck& check, unsigned char out[TrailerSize]);

void encodeTrailer(const Trailer& trailer, unsigned char out[TrailerSize]);
// False when the marker, the version or the size field is not this format's.
bool decodeTrailer(const unsigned char in[TrailerSize], Trailer* trailer);

void putU16(unsigned char* out, uint16_t value);
void putU32(unsigned char* out, uint32_t value);
void putU64(unsigned char* out, uint64_t value);
uint16_t getU16(const unsigned char* in);
uint32_t getU32(const unsigned char* in);
uint64_t getU64(const unsigned char* in);

// Reads bytes at an absolute position of the program file.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual bool readAt(uint64_t offset, void* out, size_t size) = 0;
};

// Where the package's bytes of a program file may be: the end of the last
// section (`overlayStart`), and the end of the appended data (`dataEnd`): the
// file's end, or the start of an Authenticode certificate table that the PE
// security directory points to at the end of the file, zero padding before
// it left out.
struct ProgramLayout {
    uint64_t overlayStart = 0;
    uint64_t dataEnd = 0;
    uint32_t securityDirectoryAt = 0; // file offset of the directory entry
};
bool readProgramLayout(FileReader& file, uint64_t fileSize, ProgramLayout* layout);

} // namespace appended
