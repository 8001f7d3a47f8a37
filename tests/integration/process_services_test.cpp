/*
 * Exercises KillProcessByPath, KillProcessById, RunProgram and IsOwnProcessOrLauncher directly,
 * using window probes started from scratch directories and the proc_args and kill_probe fixtures.
 * Each test collects its probes in a Running holder, whose destructor terminates any that are
 * still alive, so a failed expectation never leaks a process. The kill tests check which probes
 * ended. For windowed probes they also check the exit code, which tells an honoured close request
 * (7) from a forced termination (0). The RunProgram tests read the fixture's output file to tell
 * waiting from not waiting and to read the show state.
 */
#include "FileTestSupport.h"
#include "platform/ResultCodes.h"
#include "services/ProcessServices.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

// Ends whatever a test left running.
struct Running {
    // Handles of the probes a test started, checked one by one when the holder goes out of scope.
    std::vector<UniqueHandle> processes;
    ~Running()
    {
        for (auto& p : processes) {
            if (!hasEnded(p)) TerminateProcess(p.get(), 1);
        }
    }
};

struct KillCase {
    const char* label;
    // Takes the scratch directory of the current iteration, because each iteration makes a fresh
    // one.
    std::wstring (*argument)(const ScratchDir& dir);
    bool firstEnds;
    bool secondEnds;
};

// A full path in any case ends only the copy at that path, and a bare file name ends every copy. A
// loaded library's path ends nothing, because only main modules count. Paths under three\, where
// no probe runs, also end nothing, even when their file name matches the running copies.
const KillCase kKillCases[] = {
    {"full path ends only that copy", [](const ScratchDir& d) { return d / L"one\\orvkill.exe"; }, true,
     false},
    {"full path in other case", [](const ScratchDir& d) { return d / L"ONE\\OrvKill.EXE"; }, true, false},
    {"bare file name ends every copy", [](const ScratchDir&) { return std::wstring(L"orvkill.exe"); }, true,
     true},
    {"bare name ignores case", [](const ScratchDir&) { return std::wstring(L"ORVKILL.exe"); }, true, true},
    {"a library is no main module", [](const ScratchDir& d) { return d / L"one\\orvkill.dll"; }, false,
     false},
    {"a program that is not running", [](const ScratchDir& d) { return d / L"three\\orvkill.exe"; }, false,
     false},
    {"a full path never matches by name", [](const ScratchDir& d) { return d / L"three\\ORVKILL.exe"; },
     false, false},
};

} // namespace

TEST(KillProcessByPath, MatchesFullPathOrBareNameOnly)
{
    for (const KillCase& c : kKillCases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir(L"kill");
        CreateDirectoryW((dir / L"one").c_str(), nullptr);
        CreateDirectoryW((dir / L"two").c_str(), nullptr);
        // This library copy is loaded into the test process below, so the .dll row checks that a
        // module loaded in some process is not taken for a main module.
        CopyFileW(fixture(L"fv_6256.dll").c_str(), (dir / L"one\\orvkill.dll").c_str(), FALSE);
        Running running;
        running.processes.push_back(
            startWindowProbe(dir / L"one\\orvkill.exe", dir / L"one.txt", L"nowindow"));
        running.processes.push_back(
            startWindowProbe(dir / L"two\\orvkill.exe", dir / L"two.txt", L"nowindow"));
        HMODULE library = LoadLibraryW((dir / L"one\\orvkill.dll").c_str());
        ASSERT_NE(nullptr, library);

        // The result is 0 for every row, including rows where nothing matches.
        EXPECT_EQ(0u, KillProcessByPath(c.argument(dir).c_str()));
        // The library stays loaded until after the kill call, so its path is in use during the
        // call.
        FreeLibrary(library);
        // A row that expects the probe alive waits 0 ms, and a row that expects it ended waits up
        // to 2000 ms, so surviving rows add no delay.
        EXPECT_EQ(c.firstEnds, hasEnded(running.processes[0], c.firstEnds ? 2000 : 0));
        EXPECT_EQ(c.secondEnds, hasEnded(running.processes[1], c.secondEnds ? 2000 : 0));
    }
}

TEST(KillProcessByPath, RefusesAnEmptyPath)
{
    // An empty string and a null pointer both count as a missing argument.
    EXPECT_EQ(rc::MissingArgument, KillProcessByPath(L""));
    EXPECT_EQ(rc::MissingArgument, KillProcessByPath(nullptr));
}

// A program with a window is asked to close first; one that ignores the
// request is terminated all the same.
TEST(KillProcess, WindowGetsCloseRequestBeforeTermination)
{
    // mode is handed to the probe, and each mode runs once by path and once by id.
    struct Case {
        const wchar_t* mode;
        bool byId;
    } cases[] = {{L"close", false}, {L"ignore", false}, {L"close", true}, {L"ignore", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.byId ? "by id, " : "by path, ") << (c.mode[0] == L'c' ? "close" : "ignore"));
        ScratchDir dir(L"close");
        Running running;
        running.processes.push_back(startWindowProbe(dir / L"orvwin.exe", dir / L"marker.txt", c.mode));
        DWORD pid = GetProcessId(running.processes[0].get());
        // The probe must own a findable window before the kill, or the close-request path would
        // not be exercised.
        ASSERT_NE(nullptr, FindProcessWindow(pid));

        uint32_t result = c.byId ? KillProcessById(pid) : KillProcessByPath((dir / L"orvwin.exe").c_str());
        EXPECT_EQ(0u, result);
        EXPECT_TRUE(hasEnded(running.processes[0], 2000));
        // The marker shows that the close request arrived, even in ignore mode, where termination
        // follows it.
        EXPECT_NE(std::string::npos, readFile(dir / L"marker.txt").find("close"));
        // 99 remains if GetExitCodeProcess fails, and it matches neither expected code.
        DWORD code = 99;
        GetExitCodeProcess(running.processes[0].get(), &code);
        EXPECT_EQ(c.mode[0] == L'c' ? 7u : 0u, code) << "7: ended by itself on WM_CLOSE; 0: terminated";
    }
}

TEST(KillProcessById, WindowlessProcessIsTerminatedAndUnknownIdFails)
{
    ScratchDir dir(L"killid");
    Running running;
    running.processes.push_back(startWindowProbe(dir / L"orvbare.exe", dir / L"marker.txt", L"nowindow"));
    DWORD pid = GetProcessId(running.processes[0].get());
    // Without a window there is no close request, so this exercises the terminate-only path.
    EXPECT_EQ(nullptr, FindProcessWindow(pid));
    EXPECT_EQ(0u, KillProcessById(pid));
    EXPECT_TRUE(hasEnded(running.processes[0]));
    // An id with no process behind it must give a nonzero error.
    EXPECT_NE(0u, KillProcessById(0x7FFFFFF0));
}

TEST(RunProgram, WaitsHiddenAndPassesParameters)
{
    ScratchDir dir(L"run");
    std::wstring out = dir / L"out.txt";
    EXPECT_TRUE(EnableDebugPrivilege());
    // true waits with the given timeout, here INFINITE. The output path is quoted so that it stays
    // one argument.
    ASSERT_EQ(0u, RunProgram(fixture(L"proc_args.exe").c_str(), (L"\"" + out + L"\" -install").c_str(), true,
                             INFINITE));
    EXPECT_TRUE(exists(out + L".done")) << "waiting returns only after the program ended";
    std::string text = readFile(out);
    EXPECT_NE(std::string::npos, text.find("-install")) << text;
    EXPECT_NE(std::string::npos, text.find("show=0")) << text; // SW_HIDE
}

TEST(RunProgram, ReturnsAtOnceWithoutWaitShown)
{
    ScratchDir dir(L"run");
    std::wstring out = dir / L"out.txt";
    std::wstring release = dir / L"release";
    // With false as the wait flag the call returns after the start, while the fixture is still
    // blocked on the release file.
    ASSERT_EQ(0u, RunProgram(fixture(L"proc_args.exe").c_str(),
                             (L"\"" + out + L"\" hold \"" + release + L"\"").c_str(), false, 0));
    // The program holds until the release file exists, so a wait would never have returned.
    EXPECT_FALSE(exists(out + L".done"));
    ASSERT_TRUE(waitForFile(out, "show="));
    EXPECT_NE(std::string::npos, readFile(out).find("show=1")) << readFile(out); // SW_SHOWNORMAL
    // Releasing lets the fixture finish, and waiting for .done keeps it from outliving the scratch
    // directory.
    writeFile(release, "go");
    EXPECT_TRUE(waitForFile(out + L".done"));
}

TEST(RunProgram, MissingProgramReportsTheStartError)
{
    ScratchDir dir(L"run");
    // The system's start error comes back unchanged.
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND),
              RunProgram((dir / L"absent.exe").c_str(), L"", true, INFINITE));
}

// A script that names the setup itself (by path, file name or id), or the
// program that started it, must not end the run. The parent cases run below
// a launching probe, which passes the answer on only when it was not ended.
TEST(KillProcess, NeverEndsItselfOrItsLauncher)
{
    // The probe exits with 100 plus the result of its kill call, so these codes arrive only when
    // the probe itself was not ended.
    const DWORD ended = 100;                         // matched nothing it may end: 0
    const DWORD refused = 100 + ERROR_ACCESS_DENIED; // by id: refused
    const struct {
        const wchar_t* mode;
        DWORD exitCode;
    } cases[] = {
        {L"self-path", ended},          {L"self-name", ended},          {L"self-id", refused},
        {L"launch parent-path", ended}, {L"launch parent-id", refused},
    };
    // Each mode starts a fresh kill_probe through runProgram, which returns the probe's exit code.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.mode, c.mode + wcslen(c.mode))));
        EXPECT_EQ(c.exitCode, testsupport::runProgram(fixture(L"kill_probe.exe"), c.mode));
    }

    // The test process counts as its own process, while a probe it started does not, so that probe
    // can still be ended.
    EXPECT_TRUE(IsOwnProcessOrLauncher(GetCurrentProcessId()));
    ScratchDir dir(L"killown");
    Running running;
    running.processes.push_back(startWindowProbe(dir / L"other.exe", dir / L"other.txt", L"nowindow"));
    // Waiting for ready ensures that the probe runs before its id is checked and killed.
    ASSERT_TRUE(waitForFile(dir / L"other.txt", "ready"));
    const DWORD child = GetProcessId(running.processes.back().get());
    EXPECT_FALSE(IsOwnProcessOrLauncher(child));
    EXPECT_EQ(0u, KillProcessById(child)); // others still end
    EXPECT_TRUE(hasEnded(running.processes.back()));
}
