/*
 * Builds a package from a source folder with PackageWriter and embeds it as a resource in a copy
 * of this test program. It then loads the package back with loadPackageResource and extracts it
 * with PackageArchive, comparing every file byte for byte. A second test checks that names are
 * written in the chosen code page and read back with the system one. The fixture clears source_
 * and workspace_ before and after each test, and deletes the host copy if one was made.
 */
#include "package/PackageArchive.h"
#include "platform/Handles.h"
#include "services/FileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TreeScan.h"
#include "tools/packager/PackageWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

using testsupport::readFileBytes;
using testsupport::scanTree;
using testsupport::writeFileBytes;
using Tree = testsupport::FileTree; // relative path -> content; directories end with "\"

std::wstring tempRoot(const wchar_t* name)
{
    // Appends a backslash so callers can add relative names directly.
    return testsupport::tempPath(name) + L"\\";
}

// A copy of this test program carrying `blob` as resource (256, id).
std::wstring exeWithResource(const Bytes& blob, int id)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // tempRoot adds a backslash, and pop_back removes it because this path names a file.
    std::wstring copy = tempRoot(L"orv_resource_host.exe");
    copy.pop_back();
    // FALSE lets the copy overwrite one left by an earlier run.
    if (!CopyFileW(self, copy.c_str(), FALSE)) return L"";
    // FALSE keeps the resources the copy already has and adds to them.
    HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    if (!update) return L"";
    // The neutral language lets a lookup by type and id alone find the resource.
    BOOL ok = UpdateResourceW(update, MAKEINTRESOURCEW(kPackageResourceType), MAKEINTRESOURCEW(id),
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                              const_cast<unsigned char*>(blob.data()), DWORD(blob.size()));
    // When UpdateResourceW failed, EndUpdateResourceW is told to discard the changes; either
    // failure yields an empty path that the caller asserts on.
    if (!EndUpdateResourceW(update, !ok) || !ok) return L"";
    return copy;
}

class PackageResource : public ::testing::Test {
protected:
    void SetUp() override
    {
        source_ = tempRoot(L"orv_source");
        workspace_ = tempRoot(L"orv_workspace");
        DeleteDirectoryTree(source_.c_str());
        DeleteDirectoryTree(workspace_.c_str());
    }
    void TearDown() override
    {
        DeleteDirectoryTree(source_.c_str());
        DeleteDirectoryTree(workspace_.c_str());
        if (!host_.empty()) DeleteFileW(host_.c_str());
    }

    std::wstring source_, workspace_, host_;
};

TEST_F(PackageResource, RealisticPackageExtractsByteForByte)
{
    // The fixed seed keeps the 5 MiB file's varied content identical across runs.
    std::mt19937 random(7);
    Bytes big(5 * 1024 * 1024);
    for (unsigned char& b : big) b = uint8_t(random());
    // Covers an empty file, names with spaces, several nested levels, and an empty folder marked
    // by its trailing backslash.
    const Tree expected = {
        {L"SetupScript.xml", {'<', '?', 'x', 'm', 'l', '?', '>'}},
        {L"Program Files\\Tool Kit.exe", Bytes(40000, 0x5A)},
        {L"Program Files\\big.bin", big},
        {L"Program Files\\Res\\empty.dat", {}},
        {L"Program Files\\Res\\Logo_Long.bmp", {'B', 'M', 0, 1, 2}},
        {L"Program Files\\Res\\nested\\deep\\x.txt", {'x'}},
        {L"Empty Folder\\", {}},
    };
    for (const auto& [path, content] : expected) {
        std::wstring full = source_ + path;
        // Directory entries get their whole chain, while files get only their parents and then
        // their bytes.
        ASSERT_EQ(0u, full.back() == L'\\' ? CreateDirectoryChain(full.c_str())
                                           : CreateParentDirectories(full.c_str()));
        if (full.back() != L'\\') {
            ASSERT_TRUE(writeFileBytes(full, content));
        }
    }
    PackageWriter writer;
    std::string error;
    // Uses code page 20127; every name here is plain ASCII.
    ASSERT_TRUE(addFolder(writer, std::filesystem::path(source_), 20127, &error)) << error;
    Bytes blob = writer.build();

    host_ = exeWithResource(blob, kPackageResourceId);
    ASSERT_FALSE(host_.empty());
    // Loaded as a data file, so the copy's code never runs and only its resources are read.
    UniqueModule module(LoadLibraryExW(host_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(module);

    unsigned char* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(loadPackageResource(kPackageResourceId, &data, &size, module.get()));
    // The buffer from loadPackageResource is released with free, and owned keeps it alive for the
    // archive until the test ends.
    std::unique_ptr<unsigned char, decltype(&free)> owned(data, &free);
    ASSERT_EQ(blob.size(), size);
    EXPECT_EQ(0, memcmp(blob.data(), data, size));

    PackageArchive archive;
    archive.attach(data, size);
    std::vector<PackageEntry> entries;
    ASSERT_TRUE(archive.readTree(&entries));
    // One entry per file plus one for the empty folder: seven in all.
    EXPECT_EQ(expected.size(), entries.size());
    ASSERT_EQ(0u, CreateDirectoryChain(workspace_.c_str()));
    ASSERT_TRUE(archive.extract(entries, L"", workspace_.c_str()));

    Tree got;
    scanTree(workspace_ + L"PackageFiles\\", L"", &got);
    ASSERT_EQ(expected.size(), got.size());
    for (const auto& [path, content] : expected) {
        auto it = got.find(path);
        ASSERT_NE(got.end(), it) << path;
        EXPECT_TRUE(it->second == content) << path;
    }

    // Another id in the same module, and this program itself, have no package.
    EXPECT_FALSE(loadPackageResource(kPackageResourceId + 1, &data, &size, module.get()));
    // A wrong id fails with ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(DWORD(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
    // With no module given, the running test program is searched, and it carries no resources.
    EXPECT_FALSE(loadPackageResource(kPackageResourceId, &data, &size));
    EXPECT_EQ(DWORD(ERROR_RESOURCE_DATA_NOT_FOUND), GetLastError()); // no resource section at all
}

} // namespace

namespace {

TEST_F(PackageResource, FolderNamesTakeTheChosenCodePage)
{
    ASSERT_EQ(0u, CreateDirectoryChain(source_.c_str()));
    ASSERT_TRUE(writeFileBytes(source_ + L"caf\x00E9.txt", {'c'}));

    PackageWriter ascii;
    std::string error;
    // The ASCII writer cannot hold é, and its message names the code page.
    EXPECT_FALSE(addFolder(ascii, std::filesystem::path(source_), 20127, &error));
    EXPECT_NE(std::string::npos, error.find("code page 20127")) << error;

    PackageWriter western;
    ASSERT_TRUE(addFolder(western, std::filesystem::path(source_), 1252, &error)) << error;
    Bytes blob = western.build();
    // In code page 1252 é is the single byte 0xE9, so the name appears in the blob byte for byte.
    const unsigned char name[] = {'c', 'a', 'f', 0xE9, '.', 't', 'x', 't'};
    EXPECT_NE(blob.end(), std::search(blob.begin(), blob.end(), name, name + sizeof name));

    // Read back with the system code page, which is 1252 in the test prefix.
    ASSERT_EQ(1252u, GetACP());
    PackageArchive archive;
    archive.attach(blob.data(), uint32_t(blob.size()));
    std::vector<PackageEntry> entries;
    ASSERT_TRUE(archive.readTree(&entries));
    ASSERT_EQ(1u, entries.size());
    // Entry paths start with \PackageFiles\.
    EXPECT_STREQ(L"\\PackageFiles\\caf\x00E9.txt", entries[0].fullPath.wide());
}

} // namespace
