#pragma once
#include <cstdint>

// The compressed package appended to the program file (package/AppendedFormat.h).
namespace appended {

enum class Outcome {
    Extracted, // every file is in the workspace, each one and the package verified
    Absent,    // the program carries nothing after its image
    Damaged,   // something follows the image but does not verify: a damaged download
    Failed,    // the package is sound but could not be written (disk full, access denied)
};

// Decompresses the package into `workspace` in one pass, checking each
// file's SHA-256 as it is written and the package's SHA-256 over the
// compressed bytes as they are read; Extracted only when all match. On
// Damaged, what was written must not be used: the caller removes the
// workspace. Nothing is held in memory but zstd's
// window and fixed buffers. `program` null: the running program's own file.
Outcome extractAppendedPackage(const wchar_t* program, const wchar_t* workspace);

} // namespace appended
