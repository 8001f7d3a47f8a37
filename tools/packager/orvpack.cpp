// orvpack: packs a folder into a package archive, or lists an archive.
//   orvpack [--root NAME] [--codepage N] <folder> <out.bin>
//   orvpack --list <archive.bin>          (Windows build: uses the installer's own reader)
//   orvpack --append [--root NAME] [--codepage N] [--compression zstd|lzma] <folder> <program.exe>
//       appends the compressed package of the folder to the program; the
//       native and the Windows build write the same bytes
#include "tools/packager/AppendedPackageWriter.h"
#include "tools/packager/PackageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifdef ORVPACK_WITH_READER
#include "package/PackageArchive.h"
#endif

namespace fs = std::filesystem;

namespace {

// The default code page, which the usage text describes as ASCII only; --codepage replaces it.
constexpr unsigned kAsciiCodePage = 20127;

// Prints the command forms this build supports and returns 2, the exit status for a malformed
// command line.
int usage()
{
    std::fprintf(stderr,
                 "usage: orvpack [--root NAME] [--codepage N] <folder> <out.bin>\n"
                 "       orvpack --append [--root NAME] [--codepage N] [--compression zstd|lzma] <folder> "
                 "<program.exe>\n"
#ifdef ORVPACK_WITH_READER
                 "       orvpack --list <archive.bin>\n"
#endif
                 "Names are stored in code page N (default %u, ASCII only).\n",
                 kAsciiCodePage);
    return 2;
}

#ifdef ORVPACK_WITH_READER
int list(const fs::path& archivePath)
{
    Bytes blob;
    // An empty file is refused before it reaches the reader.
    if (!readFileContent(archivePath, &blob) || blob.empty()) {
        std::fprintf(stderr, "orvpack: cannot read %s\n", archivePath.u8string().c_str());
        return 1;
    }
    PackageArchive archive;
    archive.attach(blob.data(), uint32_t(blob.size()));
    std::vector<PackageEntry> entries;
    // Entries are printed only when readTree accepts the whole tree; otherwise nothing is listed.
    if (!archive.readTree(&entries)) {
        std::fprintf(stderr, "orvpack: not a package archive\n");
        return 1;
    }
    // Each line holds the entry's offset and size, right-aligned in ten columns, then its full
    // path in the package's coding.
    for (const PackageEntry& e : entries) std::printf("%10u %10u %s\n", e.offset, e.size, e.fullPath.coded());
    return 0;
}
#endif

int pack(const std::vector<std::string>& args, bool append)
{
    std::string root = "PackageFiles";
    unsigned codePage = kAsciiCodePage;
    CompressionSettings settings;
    std::vector<std::string> positional;
    // Options may stand anywhere among the arguments. An option with no value after it, and
    // --compression outside append mode, fall through as positional arguments, which makes the
    // positional count wrong when both paths are given too.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size()) {
            root = args[++i];
        } else if (args[i] == "--codepage" && i + 1 < args.size()) {
            // Nothing checks this value: text that is not a number gives 0 from strtoul.
            codePage = unsigned(std::strtoul(args[++i].c_str(), nullptr, 10));
        } else if (append && args[i] == "--compression" && i + 1 < args.size()) {
            // An unknown compression name is a usage error, not a fallback to the default
            // settings.
            if (!compressionByName(args[++i], &settings)) return usage();
        } else {
            positional.push_back(args[i]);
        }
    }
    // Exactly two positional arguments: the folder, then the output (the archive, or the program
    // to append to).
    if (positional.size() != 2) return usage();

    std::string error;
    if (append) {
        AppendedPackageStats stats;
        // The argument order is program first, folder second.
        if (!appendCompressedPackage(fs::u8path(positional[1]), fs::u8path(positional[0]), root, codePage,
                                     settings, &stats, &error)) {
            std::fprintf(stderr, "orvpack: %s\n", error.c_str());
            return 1;
        }
        std::printf("%llu files, %llu bytes, packed into %llu bytes\n", (unsigned long long)stats.files,
                    (unsigned long long)stats.unpackedBytes, (unsigned long long)stats.packageBytes);
        return 0;
    }
    // Plain mode builds the whole archive in memory and writes it in one go.
    PackageWriter writer;
    if (!addFolder(writer, fs::u8path(positional[0]), codePage, &error)) {
        std::fprintf(stderr, "orvpack: %s\n", error.c_str());
        return 1;
    }
    Bytes blob = writer.build(root);
    std::ofstream out(fs::u8path(positional[1]), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
    out.close();
    // Checked after close, so failures to open, write or flush all end up here.
    if (!out) {
        std::fprintf(stderr, "orvpack: cannot write %s\n", positional[1].c_str());
        return 1;
    }
    return 0;
}

int run(const std::vector<std::string>& args)
{
    if (args.empty()) return usage();
#ifdef ORVPACK_WITH_READER
    // Without the reader build, --list is not special and reaches pack as a positional argument.
    if (args[0] == "--list") return args.size() == 2 ? list(fs::u8path(args[1])) : usage();
#endif
    // The --append flag itself is stripped; the rest is parsed like plain mode, plus
    // --compression.
    if (args[0] == "--append") return pack(std::vector<std::string>(args.begin() + 1, args.end()), true);
    return pack(args, false);
}

} // namespace

#ifdef _WIN32
#include <windows.h>
// Wide arguments become UTF-8, so run sees the same text form as on other platforms, where argv
// goes through unchanged.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(fs::path(argv[i]).u8string());
    return run(args);
}
#else
int main(int argc, char** argv)
{
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
