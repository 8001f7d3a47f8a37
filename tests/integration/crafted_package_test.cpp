// Packages made by hand, not by the builder, that carry a matching check:
// whoever can change a downloaded setup can recompute it, so the reader's
// own rules must hold whatever the check says. Each one is read by the
// extraction and installed by the real engine: the reading ends as damaged,
// the setup with the damaged-package message and 1603, and nothing lands
// outside the workspace.
#include "package/AppendedFormat.h"
#include "package/AppendedPackage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RemoveTree.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <zstd.h>

#include <string>
#include <vector>

namespace {

using appended::Outcome;
using Bytes = std::vector<unsigned char>;
using testsupport::fileExists;

// The setup's log holds this text exactly when the case is not sound.
const char kMessage[] = "The setup package is damaged; download it again";

// a is taken by value, so it is extended in place and returned.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes u64(uint64_t value)
{
    Bytes out(8);
    appended::putU64(out.data(), value);
    return out;
}

// Record layout: a kind byte and a zero byte, the 16-bit name length at offset 2, the name, then
// the body; record(2, "PackageFiles\\empty") is 4 + 18 bytes with no body.
Bytes record(uint8_t kind, const std::string& name, const Bytes& body = {})
{
    Bytes out = {kind, 0, 0, 0};
    appended::putU16(out.data() + 2, uint16_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return out + body;
}

Bytes file(const std::string& name, const std::string& content)
{
    // The body is the 8-byte content length followed by the content, so "abc" gives an 11-byte
    // body.
    return record(appended::RecordFile, name, u64(content.size()) + Bytes(content.begin(), content.end()));
}

Bytes end(uint64_t count)
{
    // The end record has an empty name and carries the record count as its body.
    return record(appended::RecordEnd, "", u64(count));
}

// `program` with `records` appended as a package whose check matches.
Bytes craft(const Bytes& program, const Bytes& records, uint64_t unpacked)
{
    Bytes out = program;
    // Pads the program to a multiple of 8 before the package starts, so a 1001-byte program
    // becomes 1008.
    out.resize((out.size() + 7) / 8 * 8, 0);
    appended::Trailer trailer;
    trailer.packageOffset = out.size();
    trailer.unpackedSize = unpacked;
    Bytes frame(ZSTD_compressBound(records.size()));
    size_t n = ZSTD_compress(frame.data(), frame.size(), records.data(), records.size(), 3);
    // A compression error leaves an empty frame.
    frame.resize(ZSTD_isError(n) ? 0 : n);
    // packageSize is the compressed size before padding, while the check is computed over the
    // padded frame.
    trailer.packageSize = frame.size();
    frame.resize((frame.size() + 7) / 8 * 8, 0);
    appended::PackageCheck check;
    check.update(frame.data(), frame.size());
    unsigned char bytes[appended::TrailerSize];
    // The sealed trailer, TrailerSize bytes carrying the check, goes last in the file.
    appended::sealTrailer(trailer, check, bytes);
    return out + frame + Bytes(bytes, bytes + sizeof bytes);
}

std::wstring temp(const wchar_t* name)
{
    return testsupport::tempDirectory() + name;
}

// Where the escaping names of the table would land.
const std::wstring kEscapes[] = {temp(L"orv_crafted_escape.txt"), L"C:\\orv_crafted_escape.txt"};

// Counts the OrviktaPackage_* entries in the temp folder, so the test can check that each run
// leaves none behind.
size_t workspaceCount()
{
    size_t n = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(temp(L"OrviktaPackage_*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do ++n;
    while (FindNextFileW(find, &found));
    FindClose(find);
    return n;
}

std::string readText(const std::wstring& path)
{
    Bytes bytes;
    testsupport::readFileBytes(path, &bytes);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(CraftedPackage, RulesHoldWhateverTheCheckSays)
{
    const std::string a = "PackageFiles\\a.txt";
    // unpacked is the total content size the trailer claims, which matches the files in most cases
    // ("name with .." has 3 + 1 = 4); the last two claim 12 for 13 content bytes and 4 for 3.
    const struct {
        const char* what;
        Bytes records;
        uint64_t unpacked;
    } cases[] = {
        // The control: the same crafting, sound records.
        {"sound", record(2, "PackageFiles\\empty") + file(a, "abc") + end(2), 3},
        {"name with ..", file(a, "abc") + file("PackageFiles\\..\\..\\orv_crafted_escape.txt", "x") + end(2), 4},
        {"name starting with ..", file("..\\orv_crafted_escape.txt", "x") + end(1), 1},
        {"absolute name", file("C:\\orv_crafted_escape.txt", "x") + end(1), 1},
        {"rooted name", file("\\orv_crafted_escape.txt", "x") + end(1), 1},
        {"device name", file("PackageFiles\\CON", "x") + end(1), 1},
        {"device name with an extension", file("PackageFiles\\nul.txt", "x") + end(1), 1},
        {"alternate data stream", file(a, "abc") + file(a + ":evil", "x") + end(2), 4},
        {"trailing dot", file("PackageFiles\\a.", "x") + end(1), 1},
        {"unknown record kind", file(a, "abc") + record(7, "PackageFiles\\b.txt") + end(2), 3},
        {"wrong record count", file(a, "abc") + end(2), 3},
        {"data after the end record", file(a, "abc") + end(1) + file("PackageFiles\\b.txt", "x"), 3},
        {"file larger than the unpacked size", file(a, "abc") + file("PackageFiles\\b.txt", "0123456789") + end(2),
         12},
        {"unpacked size larger than the files", file(a, "abc") + end(1), 4},
    };

    Bytes engine;
    // The real engine from beside the test program, to which each case appends its package.
    ASSERT_TRUE(testsupport::readFileBytes(testsupport::besideTestProgram(L"setup.exe"), &engine));
    const std::wstring program = temp(L"orv_crafted_setup.exe");
    const std::wstring workspace = temp(L"orv_crafted_ws\\");
    const std::wstring log = temp(L"orv_crafted.log");
    // Clears the escape targets first, so a leftover file cannot fail the checks.
    for (const std::wstring& escape : kEscapes) DeleteFileW(escape.c_str());
    const size_t workspaces = workspaceCount();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool sound = std::string(c.what) == "sound";
        ASSERT_TRUE(testsupport::writeFileBytes(program, craft(engine, c.records, c.unpacked)));

        // Recreates the workspace empty for each case; substr drops the trailing backslash for
        // removeTree.
        testsupport::removeTree(workspace.substr(0, workspace.size() - 1));
        CreateDirectoryW(workspace.c_str(), nullptr);
        EXPECT_EQ(sound ? Outcome::Extracted : Outcome::Damaged,
                  appended::extractAppendedPackage(program.c_str(), workspace.c_str()));
        if (sound) {
            EXPECT_TRUE(fileExists(workspace + L"PackageFiles\\a.txt"));
        }

        DeleteFileW(log.c_str());
        // Runs the crafted setup quietly with a log, waiting up to 60 seconds.
        DWORD code = testsupport::runProgram(program, L"/QUIET \"/LOG=" + log + L"\"", 60000);
        EXPECT_EQ(1603u, code); // the sound package has no script
        EXPECT_EQ(!sound, readText(log).find(kMessage) != std::string::npos) << readText(log);

        for (const std::wstring& escape : kEscapes) EXPECT_FALSE(fileExists(escape));
        EXPECT_EQ(workspaces, workspaceCount()) << "the setup left its workspace";
    }
    // Cleans up the workspace, the crafted program and the log after the last case.
    testsupport::removeTree(workspace.substr(0, workspace.size() - 1));
    DeleteFileW(program.c_str());
    DeleteFileW(log.c_str());
}
