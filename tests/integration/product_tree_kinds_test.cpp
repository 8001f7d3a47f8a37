// Files without a dot anywhere in their path and directories with one, from
// the package through extraction into a workspace to the installed product.
// Neither the workspace nor the install folder has a dot, so nothing but the
// kind each caller states can tell a file from a directory.
#include "ActionTestSupport.h"
#include "FileTestSupport.h"
#include "package/PackageArchive.h"
#include "package/Workspace.h"
#include "services/FileSystem.h"
#include "tools/packager/PackageWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace actiontest;
using namespace filetest;

namespace {

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

bool isDirectoryPath(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class Workspace {
public:
    Workspace() { created_ = createWorkspace(path_, MAX_PATH, &hold_); }
    ~Workspace()
    {
        hold_.reset();
        if (created_) DeleteDirectoryTree(path_);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    bool created() const { return created_; }
    std::wstring path() const { return path_; }

private:
    wchar_t path_[MAX_PATH] = {};
    UniqueFile hold_;
    bool created_ = false;
};

} // namespace

TEST(ProductTree, EveryEntryLandsAsTheKindItIs)
{
    Workspace workspace;
    ASSERT_TRUE(workspace.created());
    const std::wstring ws = workspace.path(); // ends with a backslash
    ScratchDir install(L"product");
    ASSERT_EQ(std::wstring::npos, ws.find(L'.')) << ws;
    ASSERT_EQ(std::wstring::npos, install.path().find(L'.')) << install.path();

    PackageWriter writer;
    ASSERT_TRUE(writer.addFile("LICENSE", bytesOf("license")));
    ASSERT_TRUE(writer.addFile("docs/README", bytesOf("readme")));
    ASSERT_TRUE(writer.addFile("lib.v2/a.txt", bytesOf("a")));
    ASSERT_TRUE(writer.addDirectory("cache.d"));
    const Bytes blob = writer.build();
    PackageArchive archive;
    archive.attach(blob.data(), uint32_t(blob.size()));
    std::vector<PackageEntry> entries;
    ASSERT_TRUE(archive.readTree(&entries));
    ASSERT_TRUE(archive.extract(entries, L"", ws.c_str()));

    // The install: the package tree copied whole, a single file to
    // $(InstallDir)\LICENSE and to a missing folder without a dot, and a
    // shortcut in a Start-menu folder with a dot.
    const std::wstring package = ws + L"PackageFiles";
    const std::wstring installDir = install / L"Product";
    const std::wstring menu = install / L"Menu";
    const std::string actions[] = {
        "<File" + attr("Src", package + L"\\*") + attr("Dest", install / L"Tree\\*") + "/>",
        "<File" + attr("Src", package + L"\\LICENSE") + attr("Dest", installDir + L"\\LICENSE") + "/>",
        "<File" + attr("Src", package + L"\\docs\\README") + attr("Dest", installDir + L"\\docs\\README") +
            "/>",
        "<CreateShortcut" + attr("RootPath", menu) + " SubDirName='Programs\\Demo 2.0' Name='Demo'" +
            attr("Src", installDir + L"\\LICENSE") + "/>",
    };
    for (const std::string& xml : actions) EXPECT_EQ(0u, runAction(xml)) << xml;

    struct Case {
        std::wstring path;
        const char* content; // null: a directory
    };
    const Case cases[] = {
        {package + L"\\LICENSE", "license"},       {package + L"\\docs\\README", "readme"},
        {package + L"\\lib.v2\\a.txt", "a"},       {package + L"\\cache.d", nullptr},
        {install / L"Tree\\LICENSE", "license"},   {install / L"Tree\\docs\\README", "readme"},
        {install / L"Tree\\lib.v2\\a.txt", "a"},   {install / L"Tree\\cache.d", nullptr},
        {installDir + L"\\LICENSE", "license"},    {installDir + L"\\docs\\README", "readme"},
        {menu + L"\\Programs\\Demo 2.0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextValue(c.path.c_str()).coded());
        ASSERT_TRUE(exists(c.path));
        EXPECT_EQ(c.content == nullptr, isDirectoryPath(c.path));
        if (c.content) {
            EXPECT_EQ(c.content, readFile(c.path));
        }
    }
    EXPECT_TRUE(exists(menu + L"\\Programs\\Demo 2.0\\Demo.lnk"));
    EXPECT_FALSE(isDirectoryPath(menu + L"\\Programs\\Demo 2.0\\Demo.lnk"));
}
