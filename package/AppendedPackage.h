#pragma once
#include "package/AppendedFormat.h"

class ExtractionProgress;

// The compressed package appended to the program file (package/AppendedFormat.h).
namespace appended {

// Decompresses the package into `workspace` in one pass, checking it as it
// is read; Extracted only when it verifies. On Damaged, what was written must
// not be used: the caller removes the workspace. Nothing is held in memory
// but zstd's window and fixed buffers. `program` null: the running program's
// own file. `progress` (may be null) counts the bytes written against the
// package's unpacked size; when it says stop the result is Stopped.
Outcome extractAppendedPackage(const wchar_t* program, const wchar_t* workspace,
                               ExtractionProgress* progress = nullptr);

} // namespace appended
