#pragma once
#include <cstdint>

class ExtractionProgress;

// The compressed package appended to the program file (package/AppendedFormat.h).
namespace appended {

enum class Outcome {
    Extracted, // every file is in the workspace, each one and the package verified
    Absent,    // the program carries nothing after its image
    Damaged,   // something follows the image but does not verify: a damaged download
    Failed,    // the package is sound but could not be written (disk full, access denied)
    Stopped,   // the progress said stop: what was written is incomplete
};

// Decompresses the package into `workspace` in one pass, checking each
// file's SHA-256 as it is written and the package's SHA-256 over the
// compressed bytes as they are read; Extracted only when all match. On
// Damaged, what was written must not be used: the caller removes the
// workspace. Nothing is held in memory but zstd's
// window and fixed buffers. `program` null: the running program's own file.
// `progress` (may be null) counts the compressed bytes read.
Outcome extractAppendedPackage(const wchar_t* program, const wchar_t* workspace,
                               ExtractionProgress* progress = nullptr);

} // namespace appended
