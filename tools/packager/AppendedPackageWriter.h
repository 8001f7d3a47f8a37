#pragma once
#include "package/AppendedFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes the compressed package (package/AppendedFormat.h) of a folder onto
// the end of a program file. Portable C++: the Windows setup builder and the
// native one produce the same bytes from the same folder and settings (zstd
// and LZMA2 run single-threaded with fixed parameters, folders are listed in
// byte order of the names). Nothing is held in memory beyond the compressor's
// window: files are read, filtered, hashed and compressed piece by piece.

struct CompressionSettings {
    appended::Compression compression = appended::Compression::Zstd;
    int level = 19;     // zstd's
    int lzmaPreset = 9; // LZMA2's (xz's -4 to -9, whose match finder is the one built); dictionary: windowLog
    int windowLog = 25; // the installer needs 2^windowLog bytes to decode; at most appended::MaxWindowLog
    bool longMatches = true;  // zstd's long-distance matcher over the window
    bool branchFilter = true; // the x86 branch filter on PE files
};

// The settings for "zstd" or "lzma" (the command lines' --compression);
// false for another name.
bool compressionByName(const std::string& name, CompressionSettings* settings);

struct AppendedPackageStats {
    uint64_t files = 0;
    uint64_t unpackedBytes = 0;
    uint64_t packageBytes = 0; // the compressed stream
};

// A file packed after the folder's own, from elsewhere: `name` below the
// root, parts joined by "\", in the package's code page.
struct ExtraPackageFile {
    std::string name;
    std::filesystem::path source;
};

// Appends the package of `folder`: its contents land below `rootName` in the
// installer's workspace ("PackageFiles\..."). Whatever the program carried
// after its last section before (an earlier package, a certificate table) is
// cut off first and the security directory cleared, since a signature of the
// engine cannot cover the new file anyway. Names are converted to `codePage`.
// False with `error` naming the file (unreadable, changed while read, disk
// full) when the program cannot be written; the program may then be partly
// written and should be deleted.
bool appendCompressedPackage(const std::filesystem::path& program, const std::filesystem::path& folder,
                             const std::string& rootName, unsigned codePage,
                             const CompressionSettings& settings, AppendedPackageStats* stats,
                             std::string* error, const std::vector<ExtraPackageFile>& extras = {});
