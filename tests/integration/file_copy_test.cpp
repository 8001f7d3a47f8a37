/*
 * Tests the file services directly against files in per-test ScratchDirs. Most cases go through
 * CopyFileReplacing. It checks its arguments, compares file versions when asked, overwrites
 * read-only targets, and ends a program running from the target. When the target can be neither
 * removed nor renamed, it writes the new copy under a discard name found by FindDiscardName and
 * queues restart operations. The restart cases check that queue with isPending and then play it
 * out with carryOutRestartQueue.
 */
#include "FileTestSupport.h"
#include "platform/ResultCodes.h"
#include "services/FileSystem.h"

#include <gtest/gtest.h>

using namespace filetest;

TEST(NormalizeDirPath, EndsWithOneBackslashAndUsesBackslashes)
{
    // Forward slashes become backslashes, doubled separators collapse to one, and exactly one
    // backslash ends the result, so even an empty path yields a lone backslash.
    struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\a", L"C:\\a\\"},
        {L"C:\\a\\", L"C:\\a\\"},
        {L"C:/a/b", L"C:\\a\\b\\"},
        {L"C:\\\\a\\\\b", L"C:\\a\\b\\"},
        {L"", L"\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.out), NormalizeDirPath(c.in));
}

TEST(CopyFileReplacing, RefusesWrongArguments)
{
    ScratchDir dir(L"cfrargs");
    std::wstring file = dir / L"file.txt";
    writeFile(file, "x");
    // Null or empty paths, or a directory on either side, give rc::MissingArgument. Only a source
    // that does not exist gives ERROR_FILE_NOT_FOUND.
    struct {
        const wchar_t* source;
        const wchar_t* target;
        uint32_t result;
    } cases[] = {
        {nullptr, file.c_str(), rc::MissingArgument},
        {file.c_str(), L"", rc::MissingArgument},
        {(dir / L"absent.txt").c_str(), (dir / L"t.txt").c_str(), ERROR_FILE_NOT_FOUND},
        {dir.path().c_str(), (dir / L"t.txt").c_str(), rc::MissingArgument},
        {file.c_str(), dir.path().c_str(), rc::MissingArgument},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, CopyFileReplacing(c.source, c.target, 1));
}

// With the comparison on, only a target of a higher, readable version is kept.
TEST(CopyFileReplacing, VersionComparisonKeepsOnlyANewerTarget)
{
    struct {
        const wchar_t* source;
        const wchar_t* target;
        const char* targetOverlay; // appended to the target so equal versions still differ in bytes
        int compare;
        bool copied;
    } cases[] = {
        {L"fv_6256.dll", L"fv_6257.dll", "", 1, false}, {L"fv_6256.dll", L"fv_6257.dll", "", 0, true},
        {L"fv_6257.dll", L"fv_6256.dll", "", 1, true},  {L"fv_6256.dll", L"fv_6256.dll", "overlay", 1, true},
        {L"fv_6256.dll", L"fv_none.dll", "", 1, true},  {L"fv_none.dll", L"fv_6257.dll", "", 1, true},
        {L"fv_bad.dll", L"fv_6257.dll", "", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.source, c.source + wcslen(c.source)) << " over "
                     << std::string(c.target, c.target + wcslen(c.target)) << " compare " << c.compare);
        ScratchDir dir(L"cfrver");
        std::wstring target = dir / L"component.dll";
        // The overlay makes the target's bytes differ from the source even when the versions
        // match, so an equal-version copy shows up in the comparison.
        std::string before = readFile(fixture(c.target)) + c.targetOverlay;
        writeFile(target, before);
        EXPECT_EQ(0u, CopyFileReplacing(fixture(c.source).c_str(), target.c_str(), c.compare));
        EXPECT_EQ(c.copied ? readFile(fixture(c.source)) : before, readFile(target));
    }
}

TEST(CopyFileReplacing, OverwritesReadOnlyHiddenTarget)
{
    ScratchDir dir(L"cfrro");
    std::wstring source = dir / L"new.txt", target = dir / L"old.txt";
    writeFile(source, "new");
    writeFile(target, "old");
    // Read-only and hidden attributes on the target must not block the overwrite, and the result
    // must no longer be read-only.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(0u, CopyFileReplacing(source.c_str(), target.c_str(), 0));
    EXPECT_EQ("new", readFile(target));
    EXPECT_FALSE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(CopyFileReplacing, EndsTheRunningProgramItReplaces)
{
    ScratchDir dir(L"cfrexe");
    std::wstring target = dir / L"OrvRunning.EXE";
    // startWindowProbe runs a program from the target path, so the target is an executable in use.
    // Replacing it must end that process, and the test allows 2000 ms for that.
    UniqueHandle process = startWindowProbe(target, dir / L"marker.txt", L"ignore");
    ASSERT_TRUE(process);
    ASSERT_FALSE(hasEnded(process));
    EXPECT_EQ(0u, CopyFileReplacing(fixture(L"proc_args.exe").c_str(), target.c_str(), 0));
    EXPECT_TRUE(hasEnded(process, 2000));
    EXPECT_EQ(readFile(fixture(L"proc_args.exe")), readFile(target));
    // Ends the probe if the replacement did not, so a failing run leaves no process behind.
    if (!hasEnded(process)) TerminateProcess(process.get(), 1);
}

// A target that can be neither removed nor renamed (held open without sharing)
// receives the new content at the next restart through its discard name.
TEST(CopyFileReplacing, HeldTargetIsReplacedAtRestartThroughDiscardName)
{
    // Runs twice: once with _Discard_1 free, and once with _Discard_1 held by an unrelated file.
    // In the second run _Discard_2 must be chosen and the other file left alone.
    for (int taken = 0; taken <= 1; ++taken) {
        SCOPED_TRACE(taken ? "_Discard_1 already taken" : "first discard name free");
        ScratchDir dir(L"cfrheld");
        std::wstring source = dir / L"new.dat", target = dir / L"held.dat";
        std::wstring discard = target + (taken ? L"_Discard_2" : L"_Discard_1");
        writeFile(source, "new");
        writeFile(target, "old");
        if (taken) writeFile(target + L"_Discard_1", "someone else's");
        {
            // Share mode 0 blocks both deletion and rename of the target while hold is open.
            UniqueFile hold(CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(hold);
            EXPECT_EQ(0u, CopyFileReplacing(source.c_str(), target.c_str(), 0));
            EXPECT_EQ("new", readFile(discard));
            // Two operations are queued in order: first delete the old target (empty destination),
            // then rename the discard copy onto the target name.
            EXPECT_TRUE(isPending(target, L"")) << "the old target is deleted at restart";
            EXPECT_TRUE(isPending(discard, target)) << "then the new copy takes its place";
        }
        // After hold closes, the old content is still there until the restart queue runs.
        EXPECT_EQ("old", readFile(target));
        ASSERT_TRUE(carryOutRestartQueue());
        EXPECT_EQ("new", readFile(target));
        EXPECT_FALSE(exists(discard));
        if (taken) {
            EXPECT_EQ("someone else's", readFile(target + L"_Discard_1"));
        }
    }
}

// A target that can still be renamed is set aside under its discard name,
// which goes at the next restart; the new copy is in place at once.
TEST(ReplaceBusyFile, RenamesTargetAsideAndSchedulesItsDeletion)
{
    // Here the target is not held, so it can be renamed. The old content moves to _Discard_1 and
    // only that name is queued for deletion.
    ScratchDir dir(L"rbf");
    std::wstring source = dir / L"new.dat", target = dir / L"lib.dat", discard = target + L"_Discard_1";
    writeFile(source, "new");
    writeFile(target, "old");
    EXPECT_EQ(0u, ReplaceBusyFile(source.c_str(), target.c_str()));
    EXPECT_EQ("new", readFile(target));
    EXPECT_EQ("old", readFile(discard));
    EXPECT_TRUE(isPending(discard, L""));
    ASSERT_TRUE(carryOutRestartQueue());
    EXPECT_FALSE(exists(discard));
    EXPECT_EQ("new", readFile(target));
}

TEST(ReplaceBusyFile, FailedCopyPutsTheOldFileBack)
{
    ScratchDir dir(L"rbfback");
    std::wstring source = dir / L"new.dat", target = dir / L"lib.dat";
    writeFile(source, "new");
    writeFile(target, "old");
    // The source is held without sharing, so the copy made after the rename fails with
    // ERROR_SHARING_VIOLATION. The target must then be renamed back, leaving no discard file.
    UniqueFile hold(CreateFileW(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(static_cast<uint32_t>(ERROR_SHARING_VIOLATION),
              ReplaceBusyFile(source.c_str(), target.c_str()));
    EXPECT_EQ("old", readFile(target));
    EXPECT_FALSE(exists(target + L"_Discard_1"));
}

// When "<target>_Discard_<n>" no longer fits in MAX_PATH the search ends with
// a definite failure instead of testing cut names for ever.
TEST(FindDiscardName, EndsWhenTheNameNoLongerFits)
{
    ScratchDir dir(L"fdn");
    std::wstring prefix = dir.path() + L"\\";
    std::wstring target = prefix + std::wstring(249 - prefix.size(), L'f'); // 249 + "_Discard_9" = 259
    ASSERT_EQ(249u, target.size());
    wchar_t name[MAX_PATH];
    // Each round returns the lowest free number, and writing that name occupies it so the next
    // search moves on. After _Discard_9 the next candidate, _Discard_10, needs 261 characters with
    // its terminator and does not fit in MAX_PATH.
    for (int n = 1; n <= 9; ++n) {
        ASSERT_EQ(0u, FindDiscardName(target.c_str(), name, MAX_PATH));
        EXPECT_EQ(target + L"_Discard_" + std::to_wstring(n), std::wstring(name));
        writeFile(name, "taken");
        ASSERT_TRUE(exists(name));
    }
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILENAME_EXCED_RANGE),
              FindDiscardName(target.c_str(), name, MAX_PATH));

    // Here even _Discard_1 does not fit, so the very first search fails.
    std::wstring longTarget = prefix + std::wstring(251 - prefix.size(), L'g'); // 251 + "_Discard_1" = 261
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILENAME_EXCED_RANGE),
              FindDiscardName(longTarget.c_str(), name, MAX_PATH));

    // Through the copy: a held target whose discard names are used up fails and stays as it was.
    writeFile(target, "old");
    writeFile(dir / L"new.dat", "new");
    {
        // With all nine names occupied the held target cannot be set aside. The range error passes
        // through CopyFileReplacing, and the old bytes remain once hold closes.
        UniqueFile hold(CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_EQ(static_cast<uint32_t>(ERROR_FILENAME_EXCED_RANGE),
                  CopyFileReplacing((dir / L"new.dat").c_str(), target.c_str(), 0));
    }
    EXPECT_EQ("old", readFile(target));
}

TEST(CopyDirectoryTree, CopiesNestedTreeIntoDottedTarget)
{
    ScratchDir dir(L"cdt");
    std::wstring src = dir / L"src", dst = dir / L"App 1.0";
    // App 1.0 already exists and holds a stale a.txt, so the tree is merged into an existing
    // dotted folder and overwrites its files. The empty folder must be recreated too.
    for (const wchar_t* d : {L"src", L"src\\sub.d", L"src\\sub.d\\deeper", L"src\\empty", L"App 1.0"})
        CreateDirectoryW((dir / d).c_str(), nullptr);
    writeFile(src + L"\\a.txt", "a");
    writeFile(src + L"\\sub.d\\b.txt", "b");
    writeFile(src + L"\\sub.d\\deeper\\c.txt", "c");
    writeFile(dst + L"\\a.txt", "stale");

    EXPECT_EQ(0u, CopyDirectoryTree(src.c_str(), dst.c_str()));
    EXPECT_EQ("a", readFile(dst + L"\\a.txt"));
    EXPECT_EQ("b", readFile(dst + L"\\sub.d\\b.txt"));
    EXPECT_EQ("c", readFile(dst + L"\\sub.d\\deeper\\c.txt"));
    EXPECT_TRUE(IsDirectory((dst + L"\\empty").c_str()));
}

TEST(CopyDirectoryTree, RefusesWrongSourcesAndStopsAtTheFirstFailure)
{
    ScratchDir dir(L"cdtfail");
    std::wstring src = dir / L"src", dst = dir / L"dst";
    CreateDirectoryW(src.c_str(), nullptr);
    CreateDirectoryW(dst.c_str(), nullptr);
    writeFile(src + L"\\locked.txt", "locked");
    // An empty source, or a file given as the source, gives rc::MissingArgument; a missing source
    // gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(rc::MissingArgument, CopyDirectoryTree(L"", dst.c_str()));
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND),
              CopyDirectoryTree((dir / L"absent").c_str(), dst.c_str()));
    EXPECT_EQ(rc::MissingArgument, CopyDirectoryTree((src + L"\\locked.txt").c_str(), dst.c_str()));

    UniqueFile hold(
        CreateFileW((src + L"\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // With locked.txt held, the walk stops at the first failing copy and returns its error, and no
    // partial locked.txt appears at the destination.
    EXPECT_EQ(static_cast<uint32_t>(ERROR_SHARING_VIOLATION), CopyDirectoryTree(src.c_str(), dst.c_str()));
    EXPECT_FALSE(exists(dst + L"\\locked.txt"));
}
