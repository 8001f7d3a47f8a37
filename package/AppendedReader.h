#pragma once
#include "package/AppendedFormat.h"
#include "platform/TextValue.h"

#include <cstddef>
#include <cstdint>

// The reader of the compressed package (package/AppendedFormat.h), free of
// any system: it reads the program file through a FileReader and reports
// what the record stream holds to a RecordSink, which writes it.
namespace appended {

// Receives the package's contents in stream order. Before each call the
// reader has checked the path (package/PackageNames.h, and `pathRoom`) and
// that the file fits in what the trailer's unpacked size leaves, so a sink
// never sees a name that leaves its folder or more bytes than announced.
// A false return means the sink could not store it (disk full, access
// denied): the reading stops with Failed.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // `path` is below the sink's folder, its parts joined by "\".
    virtual bool folder(const TextValue& path) = 0;
    virtual bool beginFile(const TextValue& path, uint64_t size) = 0;
    virtual bool write(const unsigned char* data, size_t size) = 0;
    virtual bool endFile() = 0;
};

struct ReadLimits {
    unsigned codePage = 0; // of the names (0: the system's ANSI code page)
    size_t pathRoom = 259; // the longest path below the sink's folder it can create
    int windowLogMax =
        MaxWindowLog; // the largest zstd window or LZMA2 dictionary (2^n bytes) the reader allocates
};

// Reads the package in the appended data [layout.overlayStart,
// layout.dataEnd) of the program in one pass: the records go to the sink as
// they are decompressed while the check is computed over the compressed
// bytes. Extracted only when the records are sound and the check matches;
// Damaged when anything does not fit the format or the check, even after the
// sink got records (the caller discards what it wrote); Absent when nothing
// follows the image.
Outcome readAppendedPackage(FileReader& file, const ProgramLayout& layout, RecordSink& sink,
                            const ReadLimits& limits = ReadLimits());

} // namespace appended
