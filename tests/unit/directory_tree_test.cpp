#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "services/FileSystem.h"
#include "tests/support/RestartQueue.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>
#include <string>
#include <vector>

namespace {

using testsupport::lowerText;
using testsupport::pendingDeletionOf;
using testsupport::pendingOperations;

bool exists(const std::wstring& path)
{
    // PathFileExistsW is true for files and directories alike, so exists() cannot tell them apart;
    // checks that need to know use IsDirectory.
    return PathFileExistsW(path.c_str()) != FALSE;
}

void makeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    // CREATE_ALWAYS replaces any earlier file of the same name, and the attributes argument lets
    // callers make read-only, hidden or system files that deletion must cope with.
    UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr));
    // ASSERT_TRUE inside a void helper returns only from makeFile, not from the calling test,
    // which carries on after the failure is recorded.
    ASSERT_TRUE(f) << path;
    DWORD written = 0;
    // Writes four bytes so the created file is not empty.
    WriteFile(f.get(), "data", 4, &written, nullptr);
}

// Held open without FILE_SHARE_DELETE: neither deleted nor renamed while open.
UniqueFile holdOpen(const std::wstring& path)
{
    // Returns an invalid handle when the file cannot be opened, so callers assert on it before
    // relying on the lock.
    return UniqueFile(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

class DirectoryTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs apart, and the trailing backslash lets tests append
        // relative names directly.
        base_ = testsupport::tempDirectory() + L"orv_dirs_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        // With no dot in the base, the dotted names in the cases below are the only dots in each
        // path.
        ASSERT_EQ(std::wstring::npos, base_.find(L'.'));
        // 0 means success for these helpers throughout the tests.
        ASSERT_EQ(0u, CreateDirectoryChain(base_.c_str()));
    }
    void TearDown() override { DeleteDirectoryTree(base_.c_str()); }

    std::wstring base_;
};

// Each caller says whether it has a directory or a file: names with or
// without dots are created as what they are.
TEST_F(DirectoryTree, ChainAndParentsCreateExactlyWhatIsAsked)
{
    struct Case {
        bool file; // CreateParentDirectories, else CreateDirectoryChain
        const wchar_t* path;
        // Each entry must be a directory afterwards, checked with IsDirectory.
        std::vector<const wchar_t*> created;
        // Each entry must not exist at all, as file or directory: the last part of a file path is
        // never created.
        std::vector<const wchar_t*> notCreated;
    };
    // "Trail\\Slash\\" shows that a trailing separator is ignored, and "Data\\\\Twice" that a
    // doubled separator makes only one level. "cache.d" given to CreateDirectoryChain becomes a
    // directory despite its dot, while "docs\\README" given to CreateParentDirectories leaves
    // README uncreated despite having no dot.
    const Case cases[] = {
        {false, L"App 1.0\\bin", {L"App 1.0", L"App 1.0\\bin"}, {}},
        {false, L"Data\\Logs", {L"Data", L"Data\\Logs"}, {}},
        {false, L"Trail\\Slash\\", {L"Trail\\Slash"}, {}},
        {false, L"cache.d", {L"cache.d"}, {}},
        {false, L"Data\\\\Twice", {L"Data\\Twice"}, {}},
        {true, L"x\\y\\setup.xml", {L"x\\y"}, {L"x\\y\\setup.xml"}},
        {true, L"docs\\README", {L"docs"}, {L"docs\\README"}},
        {true, L"LICENSE", {}, {L"LICENSE"}},
        {true, L"lib.v2\\a.txt", {L"lib.v2"}, {L"lib.v2\\a.txt"}},
        {true, L"a.b\\c\\d", {L"a.b", L"a.b\\c"}, {L"a.b\\c\\d"}},
    };
    // Cases share base_ and run in order, so "Data\\Twice" reuses the Data made by the case before
    // it.
    for (const Case& c : cases) {
        const std::wstring path = base_ + c.path;
        EXPECT_EQ(0u, c.file ? CreateParentDirectories(path.c_str()) : CreateDirectoryChain(path.c_str()))
            << c.path;
        for (const wchar_t* d : c.created)
            EXPECT_TRUE(IsDirectory((base_ + d).c_str())) << c.path << " " << d;
        for (const wchar_t* d : c.notCreated) EXPECT_FALSE(exists(base_ + d)) << c.path << " " << d;
    }
    // Existing levels are fine.
    EXPECT_EQ(0u, CreateDirectoryChain((base_ + L"Data\\Logs").c_str()));
    // Data\Logs already exists from the cases, so nothing new is made and the call still returns
    // 0.
    EXPECT_EQ(0u, CreateParentDirectories((base_ + L"Data\\Logs\\new.txt").c_str()));
}

TEST_F(DirectoryTree, ChainAndParentsFailures)
{
    // Both functions have the same signature, so one loop checks the argument rules they share.
    for (auto create : {CreateDirectoryChain, CreateParentDirectories}) {
        EXPECT_EQ(rc::MissingArgument, create(nullptr));
        // A drive root alone and a bare relative name count as missing arguments, not as something
        // to create.
        EXPECT_EQ(rc::MissingArgument, create(L"C:\\"));
        EXPECT_EQ(rc::MissingArgument, create(L"abc"));
    }
    // A file named blocker sits where a directory level is needed, so creating anything below it
    // fails with ERROR_PATH_NOT_FOUND.
    makeFile(base_ + L"blocker");
    EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), CreateDirectoryChain((base_ + L"blocker\\sub\\more").c_str()));
    EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND),
              CreateParentDirectories((base_ + L"blocker\\sub\\more.txt").c_str()));
    // The failure leaves no partial level behind.
    EXPECT_FALSE(exists(base_ + L"blocker\\sub"));

    // A path that would be cut creates nothing rather than some shorter directory.
    std::wstring longPath = base_ + std::wstring(300, L'n');
    // The last component alone is 300 characters, beyond MAX_PATH.
    EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), CreateDirectoryChain(longPath.c_str()));
    EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), CreateParentDirectories((longPath + L"\\f").c_str()));
}

TEST_F(DirectoryTree, IsDirectory)
{
    makeFile(base_ + L"f.txt");
    EXPECT_TRUE(IsDirectory(base_.c_str()));
    EXPECT_FALSE(IsDirectory((base_ + L"f.txt").c_str()));
    EXPECT_FALSE(IsDirectory((base_ + L"missing").c_str()));
    // A null path gives false rather than an error code.
    EXPECT_FALSE(IsDirectory(nullptr));
}

TEST_F(DirectoryTree, DeleteFileOrScheduleArguments)
{
    // Deleting a file that does not exist counts as success.
    EXPECT_EQ(0u, DeleteFileOrSchedule((base_ + L"missing.txt").c_str()));
    EXPECT_EQ(rc::MissingArgument, DeleteFileOrSchedule(L"C:\\"));
    EXPECT_EQ(rc::MissingArgument, DeleteFileOrSchedule(nullptr));
    // base_ is a directory, and DeleteFileOrSchedule refuses it as a missing argument instead of
    // removing it.
    EXPECT_EQ(rc::MissingArgument, DeleteFileOrSchedule(base_.c_str()));

    std::wstring readOnly = base_ + L"ro.txt";
    // DeleteFileW alone refuses read-only files, so success here shows the attribute is dealt
    // with.
    makeFile(readOnly, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(0u, DeleteFileOrSchedule(readOnly.c_str()));
    EXPECT_FALSE(exists(readOnly));
}

TEST_F(DirectoryTree, BusyFileIsParkedForRestart)
{
    std::wstring busy = base_ + L"busy.dll";
    makeFile(busy);
    UniqueFile held = holdOpen(busy);
    ASSERT_TRUE(held);

    // Returns 0 although the file stays, because its removal is queued rather than done.
    EXPECT_EQ(0u, DeleteFileOrSchedule(busy.c_str()));
    // The file sits on the Windows drive, so it is parked in Windows\TEMP under
    // a "_@" name. Wine refuses to rename a file held open without delete
    // sharing, as Windows does, so the move itself waits for the restart too.
    wchar_t windows[MAX_PATH];
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    std::wstring parkedPrefix = lowerText(std::wstring(L"\\??\\") + windows + L"\\TEMP\\_@");
    std::vector<std::wstring> ops = pendingOperations();
    bool moveScheduled = false;
    std::wstring parked;
    // Queued operations come as source and target pairs, hence the step of two; the i + 1 < size
    // test skips any unpaired last entry.
    for (size_t i = 0; i + 1 < ops.size(); i += 2) {
        if (ops[i] == lowerText(L"\\??\\" + busy) && ops[i + 1].rfind(parkedPrefix, 0) == 0) {
            moveScheduled = true;
            parked = ops[i + 1];
        }
    }
    ASSERT_TRUE(moveScheduled);
    EXPECT_TRUE(pendingDeletionOf(ops, parked.substr(4)));
    EXPECT_TRUE(exists(busy));              // until the restart
    EXPECT_FALSE(exists(parked.substr(4))); // the empty parking file was removed again
}

TEST_F(DirectoryTree, DeleteDirectoryTreeRemovesEverything)
{
    std::wstring tree = base_ + L"tree";
    // Builds nested and empty directories and files with read-only, hidden and system attributes,
    // all of which must go.
    ASSERT_EQ(0u, CreateDirectoryChain((tree + L"\\sub\\deeper").c_str()));
    ASSERT_EQ(0u, CreateDirectoryChain((tree + L"\\empty").c_str()));
    makeFile(tree + L"\\a.txt", FILE_ATTRIBUTE_READONLY);
    makeFile(tree + L"\\sub\\b");
    makeFile(tree + L"\\sub\\deeper\\c.dat", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    // The sub directory is made read-only only after its files exist.
    SetFileAttributesW((tree + L"\\sub").c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(0u, DeleteDirectoryTree(tree.c_str()));
    EXPECT_FALSE(exists(tree));

    EXPECT_EQ(0u, DeleteDirectoryTree((base_ + L"missing").c_str()));
    EXPECT_EQ(rc::MissingArgument, DeleteDirectoryTree(L"C:\\"));
    // A bare "\\", the root of the current drive, is refused as well.
    EXPECT_EQ(rc::MissingArgument, DeleteDirectoryTree(L"\\"));
}

TEST_F(DirectoryTree, DeleteDirectoryTreeWithBusyFile)
{
    std::wstring tree = base_ + L"locked";
    ASSERT_EQ(0u, CreateDirectoryChain((tree + L"\\sub").c_str()));
    makeFile(tree + L"\\keep.dll");
    makeFile(tree + L"\\other.txt");
    makeFile(tree + L"\\sub\\x.txt");
    UniqueFile held = holdOpen(tree + L"\\keep.dll");
    ASSERT_TRUE(held);

    // Returns 0 even with a held file: the removable parts go now and the rest waits.
    EXPECT_EQ(0u, DeleteDirectoryTree(tree.c_str()));
    EXPECT_FALSE(exists(tree + L"\\other.txt"));
    EXPECT_FALSE(exists(tree + L"\\sub"));
    EXPECT_TRUE(exists(tree + L"\\keep.dll"));
    // The tree root is queued, since it cannot be removed while keep.dll remains inside it.
    EXPECT_TRUE(pendingDeletionOf(pendingOperations(), tree));
}

TEST_F(DirectoryTree, PlainFileGivenAsTreeIsScheduled)
{
    std::wstring file = base_ + L"plain.txt";
    makeFile(file);
    // A plain file passed as a tree is not deleted at once but queued for restart.
    EXPECT_EQ(0u, DeleteDirectoryTree(file.c_str()));
    EXPECT_TRUE(exists(file));
    EXPECT_TRUE(pendingDeletionOf(pendingOperations(), file));
}

} // namespace
