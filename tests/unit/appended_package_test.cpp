// The compressed package appended to a program: written by the package
// writer, found, verified and extracted by the installer's reader.
#include "package/AppendedFormat.h"
#include "package/AppendedPackage.h"
#include "package/BranchFilter.h"
#include "platform/Handles.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TreeScan.h"
#include "tests/support/RemoveTree.h"
#include "tools/packager/AppendedPackageWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using appended::Outcome;
using testsupport::readFileBytes;
using testsupport::scanTree;
using testsupport::writeFileBytes;
using Bytes = std::vector<unsigned char>;
using Tree = testsupport::FileTree; // path below the root -> content; empty folders end with "\"

namespace {

using testsupport::tempPath;

std::wstring selfPath()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
}

Bytes randomBytes(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes bytes(size);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
    return bytes;
}

// A source folder, a program carrying its package and a workspace, all
// removed again at the end.
struct PackedProgram {
    std::wstring folder = tempPath(L"orv_appended_src");
    std::wstring program = tempPath(L"orv_appended_host.exe");
    std::wstring workspace = tempPath(L"orv_appended_ws\\");

    PackedProgram()
    {
        clear();
        CreateDirectoryW(folder.c_str(), nullptr);
        CreateDirectoryW(workspace.c_str(), nullptr);
    }
    ~PackedProgram() { clear(); }
    void clear()
    {
        testsupport::removeTree(folder);
        testsupport::removeTree(workspace.substr(0, workspace.size() - 1));
        DeleteFileW(program.c_str());
    }

    void write(const Tree& tree)
    {
        for (const auto& [path, content] : tree) {
            fs::path target = fs::path(folder) / path;
            if (path.back() == L'\\') {
                fs::create_directories(target);
                continue;
            }
            fs::create_directories(target.parent_path());
            ASSERT_TRUE(writeFileBytes(target.wstring(), content)) << target.u8string();
        }
    }

    bool pack(const CompressionSettings& settings = CompressionSettings(), std::string* error = nullptr)
    {
        if (!CopyFileW(selfPath().c_str(), program.c_str(), FALSE)) return false;
        std::string ignored;
        return appendCompressedPackage(program, folder, "PackageFiles", GetACP(), settings, nullptr,
                                       error ? error : &ignored);
    }

    Outcome extract() { return appended::extractAppendedPackage(program.c_str(), workspace.c_str()); }

    Tree extracted()
    {
        Tree tree;
        scanTree(workspace, L"", &tree);
        return tree;
    }

    Bytes bytes()
    {
        Bytes b;
        readFileBytes(program, &b);
        return b;
    }
};

Tree underRoot(const Tree& tree)
{
    Tree result;
    for (const auto& [path, content] : tree) result[L"PackageFiles\\" + path] = content;
    if (tree.empty()) result[L"PackageFiles\\"] = Bytes();
    return result;
}

CompressionSettings settingsFor(const char* name)
{
    CompressionSettings settings;
    compressionByName(name, &settings);
    return settings;
}

// Rewrites the trailer's check for the program's bytes as they are now,
// whatever the trailer's other fields say.
void reseal(Bytes& bytes, uint64_t packageOffset)
{
    unsigned char* trailer = bytes.data() + bytes.size() - appended::TrailerSize;
    appended::PackageCheck check;
    check.update(bytes.data() + packageOffset, size_t(trailer - bytes.data() - packageOffset));
    appended::putU64(trailer + appended::CheckOffset, check.finish(trailer));
}

Bytes programBytes()
{
    Bytes b;
    readFileBytes(selfPath(), &b);
    return b;
}

struct RoundTrip {
    const char* what;
    Tree tree;
};

std::vector<RoundTrip> roundTrips()
{
    std::wstring deep;
    for (int i = 0; i < 24; ++i) deep += L"d" + std::to_wstring(i) + L"\\";
    const Bytes text(reinterpret_cast<const unsigned char*>("abc\r\n"),
                     reinterpret_cast<const unsigned char*>("abc\r\n") + 5);
    return {
        {"empty package", {}},
        {"file of 0 bytes beside others", {{L"empty.txt", {}}, {L"a.txt", text}, {L"sub\\none\\", {}}}},
        {"deep tree", {{deep + L"leaf.txt", text}, {L"top.txt", text}}},
        // Names in the code page the installer reads them with (1252 here).
        {"names in the code page",
         {{L"R\u00e9sum\u00e9 \u00c4rger.txt", text}, {L"\u00fcber\\\u00e9t\u00e9", text}}},
        // A PE file goes through the branch filter; random bytes cross every piece boundary.
        {"program", {{L"bin\\host.exe", programBytes()}}},
        {"large file", {{L"r.bin", randomBytes(3000001, 7)}}},
    };
}

} // namespace

TEST(AppendedPackage, RoundTripsKeepEveryFileAndFolder)
{
    for (const char* compression : {"zstd", "lzma"})
        for (const RoundTrip& trip : roundTrips()) {
            SCOPED_TRACE(std::string(compression) + ": " + trip.what);
            PackedProgram p;
            p.write(trip.tree);
            std::string error;
            ASSERT_TRUE(p.pack(settingsFor(compression), &error)) << error;
            EXPECT_EQ(Outcome::Extracted, p.extract());
            EXPECT_TRUE(p.extracted() == underRoot(trip.tree));
        }
}

// The trailer names the compression; what the reader does not know, or an
// LZMA2 dictionary above what the installer allocates, is refused even
// with a matching check.
TEST(AppendedPackage, UnknownCompressionAndTooLargeDictionaryAreRefused)
{
    PackedProgram p;
    p.write({{L"a.txt", Bytes(5000, 'x')}});
    ASSERT_TRUE(p.pack(settingsFor("lzma")));
    const Bytes packed = p.bytes();
    appended::Trailer trailer;
    ASSERT_TRUE(appended::decodeTrailer(packed.data() + packed.size() - appended::TrailerSize, &trailer));
    EXPECT_EQ(appended::Compression::Lzma2, trailer.compression);
    ASSERT_EQ(Outcome::Extracted, p.extract());

    // The LZMA2 property byte: 22 is the writer's 2^23, 26 the cap 2^25
    // (a larger dictionary decodes the same stream), 27 is 2^25 + 2^24, 40
    // is 4 GB and 41 no size at all.
    EXPECT_EQ(22, packed[size_t(trailer.packageOffset)]);
    for (unsigned char dictionary : {26, 27, 40, 41}) {
        SCOPED_TRACE(int(dictionary));
        Bytes bytes = packed;
        bytes[size_t(trailer.packageOffset)] = dictionary;
        reseal(bytes, trailer.packageOffset);
        ASSERT_TRUE(writeFileBytes(p.program, bytes));
        EXPECT_EQ(dictionary == 26 ? Outcome::Extracted : Outcome::Damaged, p.extract());
    }
    for (unsigned char compression : {0, 2, 0xFF}) {
        SCOPED_TRACE(int(compression));
        Bytes bytes = packed;
        bytes[bytes.size() - appended::TrailerSize + 34] = compression; // zstd reads LZMA2 as damage too
        reseal(bytes, trailer.packageOffset);
        ASSERT_TRUE(writeFileBytes(p.program, bytes));
        EXPECT_EQ(Outcome::Damaged, p.extract());
    }
}

TEST(AppendedPackage, BranchFilterIsExactForAnyBytesAndPieces)
{
    // Random bytes with calls sprinkled in, and bytes drawn only from the
    // opcodes and the top-byte values, where calls overlap everywhere.
    Bytes sprinkled = randomBytes(100000, 3);
    for (size_t i = 0; i + 5 < sprinkled.size(); i += 97) {
        sprinkled[i] = 0xE8 + (i & 1);
        sprinkled[i + 4] = (i & 2) ? 0xFF : 0x00;
    }
    Bytes dense = randomBytes(100000, 4);
    const unsigned char alphabet[] = {0xE8, 0xE9, 0x00, 0xFF, 0x12};
    for (unsigned char& b : dense) b = alphabet[b % 5];
    // As the writer and the reader use them: pieces of any size, the bytes
    // a call leaves unfinished offered again in front of the next piece.
    auto inPieces = [](size_t (*filter)(unsigned char*, size_t, uint64_t), Bytes& data, size_t piece) {
        size_t position = 0, end = 0;
        while (end < data.size()) {
            end = std::min(data.size(), end + piece);
            position += filter(data.data() + position, end - position, position);
        }
    };
    for (const Bytes& original : {sprinkled, dense})
        for (size_t encodePiece : {size_t(1), size_t(4096), original.size()}) {
            for (size_t decodePiece : {size_t(3), size_t(65536)}) {
                Bytes data = original;
                inPieces(encodeBranches, data, encodePiece);
                EXPECT_NE(original, data);
                Bytes whole = original;
                encodeBranches(whole.data(), whole.size(), 0);
                EXPECT_EQ(whole, data) << "the pieces changed the result";
                inPieces(decodeBranches, data, decodePiece);
                EXPECT_EQ(original, data) << encodePiece << " " << decodePiece;
            }
        }
}

TEST(AppendedPackage, ProgramWithoutPackageIsAbsent)
{
    PackedProgram p;
    ASSERT_TRUE(CopyFileW(selfPath().c_str(), p.program.c_str(), FALSE));
    EXPECT_EQ(Outcome::Absent, p.extract());
    EXPECT_TRUE(p.extracted().empty());
}

// Every damage is found; what was written into the workspace by then goes
// with it (the controller removes the workspace, see the end-to-end test).
TEST(AppendedPackage, DamageIsFound)
{
    struct Damage {
        const char* what;
        void (*apply)(Bytes& bytes, uint64_t packageOffset);
    };
    const Damage damages[] = {
        {"flipped byte in the compressed data", [](Bytes& b, uint64_t at) { b[size_t(at) + 100] ^= 0x10; }},
        {"flipped byte in the trailer's sizes",
         [](Bytes& b, uint64_t) { b[b.size() - appended::TrailerSize + 9] ^= 0x01; }},
        {"flipped byte in the trailer's unpacked size",
         [](Bytes& b, uint64_t) { b[b.size() - appended::TrailerSize + 16] ^= 0x01; }},
        {"flipped byte in the trailer's check",
         [](Bytes& b, uint64_t) { b[b.size() - appended::TrailerSize + appended::CheckOffset + 3] ^= 0x01; }},
        {"flipped byte in the marker", [](Bytes& b, uint64_t) { b[b.size() - 1] ^= 0x01; }},
        {"truncated", [](Bytes& b, uint64_t) { b.resize(b.size() - 1000); }},
        {"truncated to the image", [](Bytes& b, uint64_t at) { b.resize(size_t(at) + 1); }},
    };
    for (const char* compression : {"zstd", "lzma"})
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(compression) + ": " + damage.what);
            PackedProgram p;
            p.write({{L"a.bin", randomBytes(200000, 11)}, {L"b.txt", Bytes(5000, 'x')}});
            ASSERT_TRUE(p.pack(settingsFor(compression)));
            Bytes bytes = p.bytes();
            appended::Trailer trailer;
            ASSERT_TRUE(
                appended::decodeTrailer(bytes.data() + bytes.size() - appended::TrailerSize, &trailer));
            damage.apply(bytes, trailer.packageOffset);
            ASSERT_TRUE(writeFileBytes(p.program, bytes));
            EXPECT_EQ(Outcome::Damaged, p.extract());
        }
}

// Random bytes are stored in raw blocks, which decode without complaint
// whatever their content: a flipped bit there is found by the package's
// check alone.
TEST(AppendedPackage, CheckFindsDamageTheDecoderCannotSee)
{
    PackedProgram p;
    Bytes content = randomBytes(100000, 5);
    p.write({{L"a.bin", content}});
    CompressionSettings settings;
    settings.branchFilter = false;
    ASSERT_TRUE(p.pack(settings));
    Bytes bytes = p.bytes();
    appended::Trailer trailer;
    ASSERT_TRUE(appended::decodeTrailer(bytes.data() + bytes.size() - appended::TrailerSize, &trailer));
    auto at = std::search(bytes.begin() + trailer.packageOffset, bytes.end(), content.begin() + 5000,
                          content.begin() + 5064);
    ASSERT_NE(bytes.end(), at);
    *at ^= 0x01;
    ASSERT_TRUE(writeFileBytes(p.program, bytes));
    EXPECT_EQ(Outcome::Damaged, p.extract());
    // The file was written by then, with the flipped bit: the check, not the
    // decoder, decided.
    Bytes written;
    ASSERT_TRUE(readFileBytes(p.workspace + L"PackageFiles\\a.bin", &written));
    EXPECT_NE(content, written);
}

// A file above 4 GB: sparse in the source folder, so the test stays quick
// where the file system keeps holes; level 1 keeps the compression quick.
TEST(AppendedPackage, FileAbove4GBRoundTrips)
{
    PackedProgram p;
    const uint64_t size = (4ull << 30) + 4099;
    std::wstring big = p.folder + L"\\big.img";
    {
        UniqueFile file(CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD ignored = 0;
        DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(size - 5);
        ASSERT_TRUE(SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN));
        DWORD wrote = 0;
        ASSERT_TRUE(WriteFile(file.get(), "tail!", 5, &wrote, nullptr));
    }
    CompressionSettings fast;
    fast.level = 1;
    fast.windowLog = 20;
    fast.longMatches = false;
    std::string error;
    ASSERT_TRUE(p.pack(fast, &error)) << error;
    // Far below the size: holes compress to nothing. The host program is this
    // test itself, whatever its size.
    const uint64_t host = fs::file_size(fs::path(selfPath()));
    EXPECT_LT(p.bytes().size() - host, 4u << 20);
    ASSERT_EQ(Outcome::Extracted, p.extract());
    std::wstring out = p.workspace + L"PackageFiles\\big.img";
    UniqueFile file(CreateFileW(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER length;
    ASSERT_TRUE(GetFileSizeEx(file.get(), &length));
    EXPECT_EQ(size, uint64_t(length.QuadPart));
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size - 5);
    SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN);
    char tail[5] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file.get(), tail, 5, &got, nullptr));
    EXPECT_EQ(0, std::memcmp(tail, "tail!", 5));
}

// The builder's errors name the file and never end the program.
TEST(AppendedPackage, UnreadableFileIsNamedAndBuildsNothing)
{
    PackedProgram p;
    p.write({{L"ok.txt", Bytes(10, 'a')}, {L"locked.bin", Bytes(10, 'b')}});
    std::wstring locked = p.folder + L"\\locked.bin";
    UniqueFile holder(CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    std::string error;
    EXPECT_FALSE(p.pack(CompressionSettings(), &error));
    EXPECT_NE(std::string::npos, error.find("locked.bin")) << error;
}
