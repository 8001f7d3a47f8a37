/*
 * Tests the CreateShortcut action and the CreateShellLink service. Each test runs the action
 * against a temporary root folder, then loads the written .lnk file back through the shell's
 * IShellLinkW and IPersistFile interfaces to check target, arguments, working directory and icon.
 * The show command is read from the file's raw header. ShortcutTest's SetUp and TearDown wipe that
 * root around every test, so links written by one test never reach another.
 */
#include "ActionTestSupport.h"
#include "actions/ActionCreators.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "services/FileSystem.h"
#include "services/ShellServices.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

// Fields start as failure markers (E_FAIL, -1), so a link that cannot be loaded or read shows up
// as a mismatch instead of zeros that could pass for an expected icon index 0.
struct LinkReadBack {
    HRESULT loaded = E_FAIL;
    std::wstring target, arguments, workingDirectory, icon;
    int iconIndex = -1;
    int headerShowCommand = -1;
};

// The show command as the file holds it: Wine's GetShowCmd always reports 1
// after Load, so it is read from the header (offset 0x3C).
int headerShowCommand(const std::wstring& path)
{
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // A file that cannot be opened gives -1, which never equals SW_SHOW.
    if (!file) return -1;
    unsigned char header[0x40] = {};
    DWORD read = 0;
    // A file shorter than the 64-byte header cannot hold the field, so it also gives -1.
    if (!ReadFile(file.get(), header, sizeof header, &read, nullptr) || read < sizeof header) return -1;
    // The 16-bit field is little-endian, low byte first: bytes 05 00 give 5, which is SW_SHOW.
    return header[0x3C] | header[0x3D] << 8;
}

LinkReadBack readLink(const std::wstring& path)
{
    LinkReadBack out;
    // ComScope is declared before the interface pointers, so they are released before COM is
    // uninitialised when the function returns.
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.putVoid())))
        return out;
    ComPtr<IPersistFile> file;
    if (FAILED(link.queryInterface(IID_IPersistFile, file))) return out;
    out.loaded = file->Load(path.c_str(), STGM_READ);
    if (FAILED(out.loaded)) return out;
    wchar_t text[1024];
    // Only S_OK counts, because GetPath answers S_FALSE when the link holds no path. SLGP_RAWPATH
    // returns the path with any environment variables unexpanded.
    if (link->GetPath(text, 1024, nullptr, SLGP_RAWPATH) == S_OK) out.target = text;
    if (SUCCEEDED(link->GetArguments(text, 1024))) out.arguments = text;
    if (SUCCEEDED(link->GetWorkingDirectory(text, 1024))) out.workingDirectory = text;
    if (SUCCEEDED(link->GetIconLocation(text, 1024, &out.iconIndex))) out.icon = text;
    // Read straight from the file, apart from the COM load above.
    out.headerShowCommand = headerShowCommand(path);
    return out;
}

bool exists(const std::wstring& path)
{
    // Any attributes count, so a folder of that name also exists.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string narrow(const std::wstring& text)
{
    // Each wide character is cut down to a char.
    return std::string(text.begin(), text.end());
}

class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = testsupport::tempPath(L"orvikta-links");
        // Clears anything an earlier run left behind, so CreateDirectoryW can make a fresh, empty
        // root.
        DeleteDirectoryTree(root_.c_str());
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    }
    void TearDown() override { DeleteDirectoryTree(root_.c_str()); }

    uint32_t runAction(const std::string& attributes)
    {
        // The attributes are pasted in verbatim, and RootPath points the action at the temporary
        // root.
        std::string xml = "<CreateShortcut RootPath=\"" + narrow(root_) + "\" " + attributes + "/>";
        actiontest::ActionUnderTest under(xml);
        // EXPECT rather than ASSERT, because gtest's ASSERT only works in functions that return
        // void.
        EXPECT_NE(nullptr, under.action);
        return under.execute();
    }

    std::wstring root_;
};

} // namespace

TEST_F(ShortcutTest, WritesWhatTheElementSays)
{
    struct Case {
        const char* attributes;
        const wchar_t* linkFile; // relative to the root
        const wchar_t* target;
        const wchar_t* arguments;
        const wchar_t* workingDirectory;
        const wchar_t* icon;
        int iconIndex;
    };
    // Case one shows the defaults: the working directory is Src's folder and the icon is Src at
    // index 0. Case two's name already ends in .LNK and gets no second extension. Case three's
    // SubDirName folders are made under the root. Case four shows that dots in the name and folder
    // are not taken for an extension.
    const Case cases[] = {
        {R"(Name="Tool" Src="C:\P\Tool.exe")", L"Tool.lnk", L"C:\\P\\Tool.exe", L"", L"C:\\P",
         L"C:\\P\\Tool.exe", 0},
        {R"(Name="Tool.LNK" Src="C:\P\Tool.exe" CmdLine="/RunMode AutoRun" Icon="C:\P\res.dll" Index="3")",
         L"Tool.LNK", L"C:\\P\\Tool.exe", L"/RunMode AutoRun", L"C:\\P", L"C:\\P\\res.dll", 3},
        {R"(Name="Deep" SubDirName="A\B" Src="C:\P\Q\Tool.exe" Index="2")", L"A\\B\\Deep.lnk",
         L"C:\\P\\Q\\Tool.exe", L"", L"C:\\P\\Q", L"C:\\P\\Q\\Tool.exe", 2},
        {R"(Name="Ver 2.0" SubDirName="Suite 2.0\Tools" Src="C:\P\Tool.exe")",
         L"Suite 2.0\\Tools\\Ver 2.0.lnk", L"C:\\P\\Tool.exe", L"", L"C:\\P", L"C:\\P\\Tool.exe", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(rc::Ok, runAction(c.attributes)) << c.attributes;
        // SetUp runs once per test, so all cases share one root. Tool.lnk and Tool.LNK name the
        // same file on a case-insensitive file system, so case two replaces case one's link.
        const std::wstring path = root_ + L"\\" + c.linkFile;
        const LinkReadBack link = readLink(path);
        ASSERT_EQ(S_OK, link.loaded) << narrow(path);
        EXPECT_EQ(c.target, link.target) << c.attributes;
        EXPECT_EQ(c.arguments, link.arguments) << c.attributes;
        EXPECT_EQ(c.workingDirectory, link.workingDirectory) << c.attributes;
        EXPECT_EQ(c.icon, link.icon) << c.attributes;
        EXPECT_EQ(c.iconIndex, link.iconIndex) << c.attributes;
        // Every case expects SW_SHOW, whatever its attributes.
        EXPECT_EQ(SW_SHOW, link.headerShowCommand) << c.attributes;
    }
    // Confirms that case two's name was not given a second extension.
    EXPECT_FALSE(exists(root_ + L"\\Tool.LNK.lnk"));
}

TEST_F(ShortcutTest, UrlTargetIsItsOwnWorkingDirectory)
{
    // A URL Src has no parent folder, so the whole URL becomes the working directory.
    ASSERT_EQ(rc::Ok, runAction(R"(Name="Bank" Src="http://bank.example/help")"));
    const LinkReadBack link = readLink(root_ + L"\\Bank.lnk");
    ASSERT_EQ(S_OK, link.loaded);
    EXPECT_EQ(L"http://bank.example/help", link.workingDirectory);
}

TEST_F(ShortcutTest, FolderThatCannotBeMadeIsReported)
{
    // A file stands where the sub-folder should be.
    const std::wstring blocker = root_ + L"\\Blocked";
    UniqueFile file(CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    // Closes the handle so that only the plain file named Blocked stands in the way; making the
    // folder Blocked\Inner then fails.
    file.reset();
    EXPECT_NE(rc::Ok, runAction(R"(Name="Tool" SubDirName="Blocked\Inner" Src="C:\P\Tool.exe")"));
    EXPECT_FALSE(exists(blocker + L"\\Inner\\Tool.lnk"));

    // A path that would have to be cut is refused instead of written elsewhere.
    const std::wstring longName(250, L'n');
    // The expected result is the Win32 file-name-too-long code, not a generic failure.
    EXPECT_EQ(uint32_t(ERROR_FILENAME_EXCED_RANGE),
              CreateShellLink(root_.c_str(), L"", longName.c_str(), L"C:\\P\\Tool.exe", L"", 0, L""));
}
