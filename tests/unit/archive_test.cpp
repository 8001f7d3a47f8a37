#include "package/PackageArchive.h"
#include "package/Workspace.h"
#include "platform/Handles.h"
#include "platform/TextFunctions.h"
#include "tests/support/FileBytes.h"
#include "services/FileSystem.h"
#include "tools/packager/PackageWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace packlayout;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;

namespace {

Bytes text(const char* s)
{
    return Bytes(s, s + strlen(s));
}

std::vector<PackageEntry> readAll(const Bytes& blob, bool* ok)
{
    PackageArchive archive;
    archive.attach(blob.data(), uint32_t(blob.size()));
    std::vector<PackageEntry> entries;
    *ok = archive.readTree(&entries);
    return entries;
}

std::vector<std::wstring> paths(const std::vector<PackageEntry>& entries)
{
    std::vector<std::wstring> out;
    for (const PackageEntry& e : entries) out.push_back(e.fullPath.wide());
    return out;
}

// A fresh workspace below the prefix's temporary directory, removed afterwards.
// Its name holds no ".", so the dot rule of directory creation sees only the entries.
class Workspace : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring temp = testsupport::tempDirectory();
        static unsigned counter = 0x100;
        wchar_t path[MAX_PATH];
        ASSERT_TRUE(
            formatWorkspacePath(temp.c_str(), GetCurrentProcessId() * 16 + counter++, path, MAX_PATH));
        ASSERT_EQ(nullptr, wcschr(path, L'.')) << path;
        root_ = path;
        DeleteDirectoryTree(root_.c_str());
        ASSERT_EQ(0u, CreateDirectoryChain(root_.c_str()));
    }
    void TearDown() override { DeleteDirectoryTree(root_.c_str()); }

    std::wstring root_; // ends with a backslash
};

// The worked example, spelled out byte by byte.
const unsigned char kWorkedExample[76] = {
    'a',
    'b',
    'c', // 0-2 file data
    0,
    0,
    0,
    0,
    3,
    0,
    0,
    0,
    0x00,
    'a',
    '.',
    't',
    'x',
    't',
    5,
    0,
    0,
    0, // 3-20 entry
       // a.txt
    0,
    0,
    0,
    0,
    1,
    0,
    0,
    0, // 21-28 table of D
    0,
    0,
    0,
    0,
    29,
    0,
    0,
    0,
    0x80,
    'D',
    1,
    0,
    0,
    0, // 29-42 entry D
    0,
    0,
    0,
    0,
    1,
    0,
    0,
    0, // 43-50 root table
    'T',
    'h',
    'i',
    's',
    ' ',
    'i',
    's',
    ' ',
    'a',
    ' ',
    'f',
    'i',
    'l',
    'e',
    ' ',
    'l',
    'i',
    's',
    't',
    ' ',
    '.',
    21,
    0,
    0,
    0,
};

TEST(PackageWriter, ReproducesWorkedExample)
{
    PackageWriter writer;
    ASSERT_TRUE(writer.addFile("a.txt", text("abc")));
    Bytes blob = writer.build("D");
    EXPECT_EQ(Bytes(kWorkedExample, kWorkedExample + sizeof kWorkedExample), blob);
}

TEST_F(Workspace, WorkedExampleReadsAndExtracts)
{
    Bytes blob(kWorkedExample, kWorkedExample + sizeof kWorkedExample);
    bool ok = false;
    std::vector<PackageEntry> entries = readAll(blob, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(1u, entries.size());
    EXPECT_STREQ(L"\\D\\a.txt", entries[0].fullPath.wide());
    EXPECT_STREQ(L"a.txt", entries[0].name.wide());
    EXPECT_EQ(0u, entries[0].offset);
    EXPECT_EQ(3u, entries[0].size);
    EXPECT_EQ(0, entries[0].flags);

    PackageArchive archive;
    archive.attach(blob.data(), uint32_t(blob.size()));
    ASSERT_TRUE(archive.extract(entries, L"", root_.c_str()));
    EXPECT_TRUE(IsDirectory((root_ + L"D").c_str()));
    Bytes content;
    ASSERT_TRUE(readFileBytes(root_ + L"\\D\\a.txt", &content));
    EXPECT_EQ(text("abc"), content);
}

// Blobs that fail as a whole: the trailer or the root table is unusable.
TEST(PackageArchive, RejectsBrokenTrailerAndRootTable)
{
    Bytes good(kWorkedExample, kWorkedExample + sizeof kWorkedExample);
    struct Case {
        const char* what;
        size_t at;      // byte to change (from the start)
        uint32_t value; // u32 written there, or a single byte when `byte`
        bool byte;
    };
    const Case cases[] = {
        {"marker reads 'list!'", 71, '!', true},
        {"marker ends with a different case", 70, 'T', true},
        {"marker length 260", 72, 260, false},
        {"marker length 300", 72, 300, false},
        {"marker length beyond the blob", 72, 200, false},
        {"marker length 20", 72, 20, false},
        {"root count beyond its entries", 47, 2, false},
        {"root count huge", 47, 0xFFFFFFFF, false},
        {"root directory block reaches into the root table", 33, 30, false},
        {"root directory block covers the whole blob", 33, 76, false},
        {"root directory shorter than a table", 33, 7, false},
        {"root entry name length 259 beyond the table", 39, 259, false},
        {"root directory leads back to the root table", 29, 22, false},
    };
    for (const Case& c : cases) {
        Bytes blob = good;
        if (c.byte)
            blob[c.at] = uint8_t(c.value);
        else
            memcpy(&blob[c.at], &c.value, 4);
        bool ok = true;
        std::vector<PackageEntry> entries = readAll(blob, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(entries.empty()) << c.what;
    }

    for (size_t size : {0, 1, 3, 24, 25}) {
        Bytes tiny(good.end() - size, good.end());
        bool ok = true;
        readAll(tiny, &ok);
        EXPECT_FALSE(ok) << size << " bytes";
    }
}

TEST(PackageArchive, UnattachedAndIgnoredAttach)
{
    PackageArchive archive;
    std::vector<PackageEntry> entries;
    EXPECT_FALSE(archive.readTree(&entries));
    archive.attach(kWorkedExample, 0);
    EXPECT_FALSE(archive.readTree(&entries));
    archive.attach(kWorkedExample, sizeof kWorkedExample);
    archive.attach(nullptr, 10); // ignored: the reader keeps the blob it has
    EXPECT_TRUE(archive.readTree(&entries));
    EXPECT_EQ(1u, entries.size());
}

// Root: "readme.txt" (a root-level file) and the directory "PackageFiles".
Bytes rootFileBlob()
{
    Bytes blob = text("hi");
    putTable(blob, 2, 0); // PackageFiles: empty, block [2, 10)
    putEntry(blob, 2, 8, DirectoryFlag, "PackageFiles");
    putEntry(blob, 0, 2, 0, "readme.txt"); // read first
    putTable(blob, 0, 2);
    putTrailer(blob);
    return blob;
}

TEST_F(Workspace, RootLevelFileAndEmptyDirectory)
{
    Bytes blob = rootFileBlob();
    bool ok = false;
    std::vector<PackageEntry> entries = readAll(blob, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ((std::vector<std::wstring>{L"readme.txt", L"\\PackageFiles\\"}), paths(entries));
    EXPECT_TRUE(entries[1].isDirectory());

    PackageArchive archive;
    archive.attach(blob.data(), uint32_t(blob.size()));
    ASSERT_TRUE(archive.extract(entries, nullptr, root_.c_str()));
    Bytes content;
    ASSERT_TRUE(readFileBytes(root_ + L"readme.txt", &content));
    EXPECT_EQ(text("hi"), content);
    EXPECT_TRUE(IsDirectory((root_ + L"PackageFiles").c_str()));
}

TEST(PackageArchive, BaseAndOffsetAddWithWrapAround)
{
    Bytes blob = text("xyz");
    putEntry(blob, 0x12, 3, 0, "f.txt"); // 0xFFFFFFF0 + 0x12 = 2 ... wraps to position 2
    putTable(blob, 0xFFFFFFEE, 1);       // 0xFFFFFFEE + 0x12 = 0 (mod 2^32)
    putTrailer(blob);
    bool ok = false;
    std::vector<PackageEntry> entries = readAll(blob, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(0u, entries[0].offset);
    EXPECT_STREQ(L"f.txt", entries[0].fullPath.wide());
}

// PackageFiles: a.txt, sub\{bad\ (table made unreadable), y.txt}, z.txt; Other\o.txt.
TEST(PackageArchive, UnreadableNestedTableDropsFollowingSiblings)
{
    PackageWriter writer;
    ASSERT_TRUE(writer.addFile("PackageFiles/a.txt", text("AAAA")));
    ASSERT_TRUE(writer.addDirectory("PackageFiles/sub/bad"));
    ASSERT_TRUE(writer.addFile("PackageFiles/sub/y.txt", text("Y")));
    ASSERT_TRUE(writer.addFile("PackageFiles/z.txt", text("Z")));
    ASSERT_TRUE(writer.addFile("Other/o.txt", text("O")));
    Bytes blob = writer.build("Top");
    // Names are read from the top: Other's block, then PackageFiles' block.
    bool ok = false;
    EXPECT_EQ((std::vector<std::wstring>{L"\\Top\\Other\\o.txt", L"\\Top\\PackageFiles\\a.txt",
                                         L"\\Top\\PackageFiles\\sub\\bad\\",
                                         L"\\Top\\PackageFiles\\sub\\y.txt", L"\\Top\\PackageFiles\\z.txt"}),
              paths(readAll(blob, &ok)));
    ASSERT_TRUE(ok);

    // Other's block is "O" and its table; bad's block is the first thing in sub.
    size_t otherBlock = 1 + 13 + 5 + 8;
    size_t badTable = otherBlock + 4;
    uint32_t count = 0;
    memcpy(&count, &blob[badTable + 4], 4);
    ASSERT_EQ(0u, count);
    count = 3;
    memcpy(&blob[badTable + 4], &count, 4);

    std::vector<PackageEntry> entries = readAll(blob, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ((std::vector<std::wstring>{L"\\Top\\Other\\o.txt", L"\\Top\\PackageFiles\\a.txt"}),
              paths(entries));
}

// Two root directories: "Good" with one file, "Bad" whose table holds one
// crafted entry. Bad's table becomes unreadable; Good is still read.
struct CraftCase {
    const char* what;
    uint32_t offset, size;
    uint8_t flags;
    std::string name;
    bool readable;
};

Bytes craftedBlob(const CraftCase& c)
{
    Bytes blob = text("good"); // [0, 4)
    putEntry(blob, 0, 4, 0, "g.txt");
    putTable(blob, 0, 1); // Good: block [0, 30)
    size_t badStart = blob.size();
    blob.insert(blob.end(), {'b', 'a', 'd', '!'}); // [30, 34)
    putTable(blob, 30, 0);                         // [34, 42): an empty table inside Bad
    putEntry(blob, c.offset, c.size, c.flags, c.name);
    putTable(blob, uint32_t(badStart), 1);
    uint32_t badSize = uint32_t(blob.size() - badStart);
    uint32_t goodSize = uint32_t(badStart);
    putEntry(blob, 0, goodSize, DirectoryFlag, "Good");
    putEntry(blob, uint32_t(badStart), badSize, DirectoryFlag, "Bad");
    putTable(blob, 0, 2);
    putTrailer(blob);
    return blob;
}

TEST(PackageArchive, EntriesOutsideTheirBoundsMakeTheirTableUnreadable)
{
    // Offsets are relative to Bad's block start (30); Bad's table starts at 42.
    const CraftCase cases[] = {
        {"file inside the blob", 0, 4, 0, "f.txt", true},
        {"empty file", 0, 0, 0, "f.txt", true},
        {"file beyond the blob", 0, 100000, 0, "f.txt", false},
        {"file offset beyond the blob", 0x100000, 1, 0, "f.txt", false},
        {"file range wrapping 32 bits", 0, 0xFFFFFFFF, 0, "f.txt", false},
        {"directory inside its parent", 4, 8, DirectoryFlag, "d", true},
        {"directory reaching into its own parent's table", 4, 9, DirectoryFlag, "d", false},
        {"directory leading back to its parent's table", 0, 12 + 12 + 8, DirectoryFlag, "d", false},
        {"directory leading back to the root table", uint32_t(-30), 0, DirectoryFlag, "d", false},
        {"directory before its parent's block", uint32_t(-30), 30, DirectoryFlag, "d", false},
        {"directory inside the sibling's block", uint32_t(-30) + 22, 8, DirectoryFlag, "d", false},
        {"directory shorter than a table", 4, 7, DirectoryFlag, "d", false},
        {"name ..", 0, 4, 0, "..", false},
        {"name .", 4, 8, DirectoryFlag, ".", false},
        {"name with a backslash", 0, 4, 0, "x\\y.txt", false},
        {"name with a slash", 0, 4, 0, "../y.txt", false},
        {"name with a colon", 0, 4, 0, "C:y.txt", false},
        {"name with two dots inside", 0, 4, 0, "a..b", true},
        {"device name", 0, 4, 0, "CON", false},
        {"device name with an extension", 0, 4, 0, "nul.txt", false},
        {"device directory", 4, 8, DirectoryFlag, "COM1", false},
        {"console device", 0, 4, 0, "CONOUT$", false},
        {"stream name", 0, 4, 0, "f.txt:evil", false},
        {"trailing dot", 0, 4, 0, "f.", false},
        {"trailing space", 0, 4, 0, "f.txt ", false},
        {"control character", 0, 4, 0, "f\t.txt", false},
        {"empty file name", 0, 4, 0, "", false},
        {"empty directory name", 4, 8, DirectoryFlag, "", false},
        {"name emptied by a leading zero byte", 0, 4, 0, std::string("\0x.txt", 6), false},
    };
    for (const CraftCase& c : cases) {
        bool ok = false;
        std::vector<PackageEntry> entries = readAll(craftedBlob(c), &ok);
        EXPECT_TRUE(ok) << c.what; // root table stays readable
        std::vector<std::wstring> got = paths(entries);
        // Bad is listed last in the file, so it is read first.
        ASSERT_FALSE(got.empty()) << c.what;
        EXPECT_EQ(L"\\Good\\g.txt", got.back()) << c.what;
        EXPECT_EQ(c.readable ? 2u : 1u, got.size()) << c.what;
    }

    // The last byte of the blob is inside it; one more is not.
    const uint32_t blobSize = uint32_t(craftedBlob({"", 0, 0, 0, "f.txt", true}).size());
    for (uint32_t size : {1u, 2u}) {
        bool ok = false;
        size_t n = readAll(craftedBlob({"", blobSize - 30 - 1, size, 0, "f.txt", true}), &ok).size();
        EXPECT_EQ(size == 1 ? 2u : 1u, n) << size;
    }
}

TEST(PackageArchive, SiblingsSharingOneBlockAreRejected)
{
    Bytes blob;
    putTable(blob, 0, 0); // one empty table at [0, 8)
    putTable(blob, 0, 0); // [8, 16): the table two siblings would share
    putEntry(blob, 8, 8, DirectoryFlag, "one");
    putEntry(blob, 8, 8, DirectoryFlag, "two");
    putTable(blob, 0, 2);
    uint32_t pfSize = uint32_t(blob.size());
    putEntry(blob, 0, pfSize, DirectoryFlag, "PackageFiles");
    putTable(blob, 0, 1);
    putTrailer(blob);
    bool ok = false;
    std::vector<PackageEntry> entries = readAll(blob, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(entries.empty());
}

TEST(PackageArchive, PathsLongerThanMaxPathAreNotFollowed)
{
    // 80 levels of "ab": the path grows by 3 characters a level.
    std::string deep = "PackageFiles";
    for (int i = 0; i < 80; ++i) deep += "/ab";
    PackageWriter writer;
    ASSERT_TRUE(writer.addFile(deep + "/f.txt", text("x")));
    ASSERT_TRUE(writer.addFile("PackageFiles/near.txt", text("n")));
    bool ok = false;
    std::vector<PackageEntry> entries = readAll(writer.build("R"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(entries.empty()); // "ab" comes first, so near.txt goes with it

    // Just inside the limit: "\R\PackageFiles" (15) + 80 * 3 = 255, + "\f.txt" > 259;
    // with 79 levels the file's path is 252 + 6 = 258 characters.
    std::string fits = "PackageFiles";
    for (int i = 0; i < 79; ++i) fits += "/ab";
    PackageWriter writer2;
    ASSERT_TRUE(writer2.addFile(fits + "/f.tx", text("x")));
    entries = readAll(writer2.build("R"), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(257u, entries[0].fullPath.length());
}

// Wraps the table at the end of `blob` in `levels` directories named `name`,
// each holding the one before.
void nestInDirectories(Bytes& blob, int levels, const char* name)
{
    for (int level = 0; level < levels; ++level) {
        const uint32_t size = uint32_t(blob.size());
        putEntry(blob, 0, size, DirectoryFlag, name);
        putTable(blob, 0, 1);
    }
}

// Directories with empty names nested inside one another: each level's path
// stayed "\", so the path limit never stopped the descent and 10,000 levels
// exhausted the stack.
TEST(PackageArchive, EmptyNamedDirectoriesNestedDeeplyAreRejected)
{
    Bytes blob;
    putTable(blob, 0, 0);
    nestInDirectories(blob, 10000, "");
    putTrailer(blob);
    bool ok = true;
    std::vector<PackageEntry> entries = readAll(blob, &ok);
    EXPECT_FALSE(ok); // the root table lists an empty name
    EXPECT_TRUE(entries.empty());
}

// Named directories nest at most as deep as the path limit lets them; the
// explicit depth bound agrees with it.
TEST(PackageArchive, DepthIsBoundedByThePathLimit)
{
    for (int levels : {120, 140}) {
        std::string deep = "P";
        for (int i = 0; i < levels; ++i) deep += "/d";
        PackageWriter writer;
        ASSERT_TRUE(writer.addDirectory(deep));
        bool ok = false;
        std::vector<PackageEntry> entries = readAll(writer.build("R"), &ok);
        EXPECT_TRUE(ok) << levels;
        // "\R\P" and two characters a level, and the closing separator.
        EXPECT_EQ(levels == 120 ? 1u : 0u, entries.size()) << levels;
    }
}

// Tiny file entries deep down cost a hundred times their bytes once listed
// with their paths: a blob of 1.4 MB would ask for 150 MB, and a few more MB
// for more memory than the process has. Such a listing is refused whole,
// while one half its size still reads.
TEST(PackageArchive, ListingBeyondTheMemoryBudgetIsRefused)
{
    struct Case {
        uint32_t files;
        bool accepted;
    } cases[] = {{50000, true}, {100000, false}};
    for (const Case& c : cases) {
        Bytes blob;
        for (uint32_t i = 0; i < c.files; ++i) putEntry(blob, 0, 0, 0, "f");
        putTable(blob, 0, c.files);
        nestInDirectories(blob, 115, "d"); // paths of 232 characters
        putTrailer(blob);
        bool ok = false;
        std::vector<PackageEntry> entries = readAll(blob, &ok);
        EXPECT_EQ(c.accepted, ok) << c.files;
        if (c.accepted) {
            ASSERT_EQ(c.files, entries.size());
            EXPECT_EQ(232u, entries.back().fullPath.length());
        }
    }
}

// A root-level file with an empty name would get an empty full path, and
// extraction would open the workspace folder itself as that file.
TEST(PackageArchive, RootLevelFileWithEmptyNameIsRejected)
{
    const char* hex = "6162630000000003000000000000000000000000010000005468697320697320612066696c65206c6973"
                      "74202e15000000";
    Bytes blob;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        blob.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
    ASSERT_EQ(49u, blob.size());
    bool ok = true;
    std::vector<PackageEntry> entries = readAll(blob, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(entries.empty());
}

TEST_F(Workspace, TargetIsFoundIgnoringCase)
{
    PackageWriter writer;
    ASSERT_TRUE(writer.addFile("SetupScript.xml", text("<x/>")));
    ASSERT_TRUE(writer.addFile("Other.txt", text("o")));
    Bytes blob = writer.build();
    PackageArchive archive;
    archive.attach(blob.data(), uint32_t(blob.size()));
    std::vector<PackageEntry> entries;
    ASSERT_TRUE(archive.readTree(&entries));

    ASSERT_TRUE(archive.extract(entries, L"\\packagefiles\\setupscript.xml", root_.c_str()));
    Bytes content;
    ASSERT_TRUE(readFileBytes(root_ + L"\\PackageFiles\\SetupScript.xml", &content));
    EXPECT_EQ(text("<x/>"), content);
    EXPECT_FALSE(PathFileExistsW((root_ + L"PackageFiles\\Other.txt").c_str()));

    EXPECT_FALSE(archive.extract(entries, L"\\PackageFiles\\Missing.xml", root_.c_str()));
    EXPECT_FALSE(archive.extract(entries, L"", L""));
    EXPECT_FALSE(archive.extract(entries, L"", nullptr));
    EXPECT_TRUE(archive.extract({}, L"", root_.c_str()));
}

TEST_F(Workspace, ExtractOverwritesAndWritesNoDotPath)
{
    PackageWriter writer;
    ASSERT_TRUE(writer.addFile("a.txt", text("new")));
    ASSERT_TRUE(writer.addFile("docs/README", text("readme")));
    Bytes blob = writer.build();
    PackageArchive archive;
    archive.attach(blob.data(), uint32_t(blob.size()));
    std::vector<PackageEntry> entries;
    ASSERT_TRUE(archive.readTree(&entries));

    ASSERT_EQ(0u, CreateDirectoryChain((root_ + L"PackageFiles").c_str()));
    ASSERT_TRUE(writeFileBytes(root_ + L"PackageFiles\\a.txt", text("old and longer")));
    ASSERT_TRUE(archive.extract(entries, L"\\PackageFiles\\a.txt", root_.c_str()));
    Bytes content;
    ASSERT_TRUE(readFileBytes(root_ + L"PackageFiles\\a.txt", &content));
    EXPECT_EQ(text("new"), content);

    // No "." anywhere in "<workspace>\PackageFiles\docs\README": still a file.
    EXPECT_TRUE(archive.extract(entries, L"", root_.c_str()));
    ASSERT_TRUE(readFileBytes(root_ + L"PackageFiles\\docs\\README", &content));
    EXPECT_EQ(text("readme"), content);
}

TEST_F(Workspace, WriteEntryChecks)
{
    PackageWriter writer;
    ASSERT_TRUE(writer.addFile("empty.bin", {}));
    ASSERT_TRUE(writer.addDirectory("dir"));
    Bytes blob = writer.build();
    PackageArchive archive;
    std::vector<PackageEntry> entries;
    PackageEntry file;
    file.size = 1;
    std::wstring out = root_ + L"e.bin";
    EXPECT_FALSE(archive.writeEntry(file, out.c_str())); // unattached
    archive.attach(blob.data(), uint32_t(blob.size()));
    ASSERT_TRUE(archive.readTree(&entries));
    ASSERT_EQ(2u, entries.size());
    const PackageEntry& dir = entries[0];
    const PackageEntry& empty = entries[1];
    ASSERT_TRUE(dir.isDirectory());

    EXPECT_FALSE(archive.writeEntry(dir, out.c_str()));
    EXPECT_FALSE(archive.writeEntry(empty, L""));
    EXPECT_FALSE(archive.writeEntry(empty, nullptr));
    PackageEntry outside = empty;
    outside.offset = uint32_t(blob.size()) - 1;
    outside.size = 2;
    EXPECT_FALSE(archive.writeEntry(outside, out.c_str()));
    EXPECT_FALSE(PathFileExistsW(out.c_str()));

    ASSERT_TRUE(writeFileBytes(out, text("something")));
    ASSERT_TRUE(archive.writeEntry(empty, out.c_str()));
    Bytes content{1};
    ASSERT_TRUE(readFileBytes(out, &content));
    EXPECT_TRUE(content.empty());
}

TEST(WorkspaceName, Format)
{
    wchar_t out[MAX_PATH];
    ASSERT_TRUE(formatWorkspacePath(L"C:\\T\\", 0x4A3F, out, MAX_PATH));
    EXPECT_STREQ(L"C:\\T\\OrviktaPackage_00004A3F\\", out);
    wchar_t small[20];
    EXPECT_FALSE(formatWorkspacePath(L"C:\\T\\", 1, small, 20));
    ASSERT_TRUE(formatWorkspacePath(L"C:\\T\\", 0xFEDCBA98, out, MAX_PATH));
    EXPECT_STREQ(L"C:\\T\\OrviktaPackage_FEDCBA98\\", out);
}

// Garbled, truncated and self-referencing blobs fail cleanly: every entry the
// reader hands out lies inside the blob and has a usable path.
void expectSane(const Bytes& blob, const char* what, size_t index)
{
    bool ok = false;
    std::vector<PackageEntry> entries = readAll(blob, &ok);
    for (const PackageEntry& e : entries) {
        ASSERT_LE(uint64_t(e.offset) + e.size, blob.size()) << what << " " << index;
        ASSERT_LT(e.fullPath.length(), 260u) << what << " " << index;
    }
}

TEST(PackageArchive, GarbledBlobsFailCleanly)
{
    PackageWriter writer;
    ASSERT_TRUE(writer.addFile("a.txt", text("alpha")));
    ASSERT_TRUE(writer.addFile("sub/b.txt", text("beta")));
    ASSERT_TRUE(writer.addDirectory("sub/empty"));
    ASSERT_TRUE(writer.addFile("sub/deeper/c.txt", text("gamma")));
    ASSERT_TRUE(writer.addFile("z.bin", Bytes(40, 7)));
    const Bytes good = writer.build();

    for (size_t n = 0; n <= good.size(); ++n) {
        expectSane(Bytes(good.begin(), good.begin() + n), "prefix", n);
        expectSane(Bytes(good.end() - n, good.end()), "suffix", n);
    }
    std::mt19937 random(12345);
    for (size_t i = 0; i < 4000; ++i) {
        Bytes blob = good;
        int changes = 1 + int(random() % 4);
        for (int k = 0; k < changes; ++k) {
            size_t at = random() % blob.size();
            switch (random() % 3) {
            case 0:
                blob[at] = uint8_t(random());
                break;
            case 1:
                blob[at] ^= uint8_t(1u << (random() % 8));
                break;
            default: // a u32 pointing somewhere else in the blob, possibly at itself
                if (at + 4 <= blob.size()) {
                    uint32_t v = uint32_t(random() % (blob.size() + 8));
                    memcpy(&blob[at], &v, 4);
                }
            }
        }
        expectSane(blob, "garbled", i);
    }
}

} // namespace
