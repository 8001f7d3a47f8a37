#pragma once
#include <cstddef>
#include <cstdint>

// The compressed package: appended to the program file after its last
// section, outside the mapped image, and read with file I/O.
//
//   [PE image][zero padding to 8][zstd frame][zero padding < 8][trailer 72]
//   [Authenticode certificate table, when the file was signed afterwards]
//
// Trailer (little-endian):
//   0  u64 package offset (of the zstd frame, from the start of the file)
//   8  u64 package size (of the zstd frame)
//   16 u64 unpacked size (the sum of the files' sizes)
//   24 32  SHA-256 of the bytes from the package offset up to the trailer,
//          followed by the trailer with these 32 bytes zeroed
//   56 u32 format version (1)
//   60 u32 trailer size (72)
//   64 8   marker "OrvZpkg1"
//
// The zstd frame holds one solid stream of records:
//   u8 kind (0 end, 1 file, 2 folder without entries), u8 flags (file: bit 0,
//   the bytes went through the x86 branch filter), u16 name length n, n name
//   bytes (the path below the workspace, parts joined by "\", in the code page
//   the installer reads them with);
//   file:  u64 size, the (filtered) bytes, SHA-256 of the original bytes;
//   end:   u64 number of file and folder records before it.
namespace appended {

constexpr size_t TrailerSize = 72;
constexpr size_t DigestOffset = 24;
constexpr uint32_t FormatVersion = 1;
constexpr unsigned char Marker[8] = {'O', 'r', 'v', 'Z', 'p', 'k', 'g', '1'};
constexpr uint64_t Alignment = 8;

constexpr uint8_t RecordEnd = 0;
constexpr uint8_t RecordFile = 1;
constexpr uint8_t RecordFolder = 2;
constexpr uint8_t FlagBranchFilter = 0x01;
constexpr size_t MaxNameBytes = 259; // a whole path below the workspace

struct Trailer {
    uint64_t packageOffset = 0;
    uint64_t packageSize = 0;
    uint64_t unpackedSize = 0;
    unsigned char digest[32] = {};
};

void encodeTrailer(const Trailer& trailer, unsigned char out[TrailerSize]);
// False when the marker, the version or the size field is not this format's.
bool decodeTrailer(const unsigned char in[TrailerSize], Trailer* trailer);

void putU16(unsigned char* out, uint16_t value);
void putU64(unsigned char* out, uint64_t value);
uint16_t getU16(const unsigned char* in);
uint32_t getU32(const unsigned char* in);
uint64_t getU64(const unsigned char* in);

// A record's path is safe to join to the workspace: non-empty parts joined by
// single backslashes, none "." or "..", no drive, stream or device syntax
// (":"), no "/", no control characters.
bool isSafeRecordPath(const char* name, size_t length);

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
