/*
 * Runs StartProcess and KillProcess script elements through ActionUnderTest against real helper
 * programs and checks what they do on disk and to processes. The StartProcess tests read the
 * output file that the proc_args fixture writes, with its arguments, a show= line and a .done file
 * on exit. That file tells waiting from not waiting and hidden from shown. The KillProcess test
 * starts a window probe, checks that it ends, and terminates it if it survived.
 */
#include "ActionTestSupport.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

using namespace actiontest;
using namespace filetest;

TEST(StartProcessAction, WaitsByDefaultAndPassesTheCommandLine)
{
    ScratchDir dir(L"startact");
    std::wstring out = dir / L"out.txt";
    // The output path is quoted so that a path with blanks reaches the fixture as one argument.
    // With no Wait or Silent attribute the defaults apply, and show=0 shows the program ran
    // hidden.
    ActionUnderTest under("<StartProcess Src='" + xmlPath(fixture(L"proc_args.exe")) + "' CmdLine='\"" +
                          xmlPath(out) + "\" -install'/>");
    EXPECT_EQ(0u, under.execute());
    EXPECT_TRUE(exists(out + L".done"));
    EXPECT_NE(std::string::npos, readFile(out).find("show=0")) << readFile(out);
}

TEST(StartProcessAction, NoWaitShownReturnsWhileTheProgramRuns)
{
    ScratchDir dir(L"startact");
    std::wstring out = dir / L"out.txt", release = dir / L"release";
    // hold makes the fixture block until the release file exists, so a missing .done file after
    // execute returns shows that Wait='false' did not wait.
    ActionUnderTest under("<StartProcess Src='" + xmlPath(fixture(L"proc_args.exe")) + "' CmdLine='\"" +
                          xmlPath(out) + "\" hold \"" + xmlPath(release) +
                          "\"' Silent='false' Wait='false'/>");
    EXPECT_EQ(0u, under.execute());
    EXPECT_FALSE(exists(out + L".done"));
    ASSERT_TRUE(waitForFile(out, "show="));
    EXPECT_NE(std::string::npos, readFile(out).find("show=1"));
    writeFile(release, "go");
    EXPECT_TRUE(waitForFile(out + L".done"));
}

TEST(StartProcessAction, MissingProgramFailsWithTheStartError)
{
    ScratchDir dir(L"startact");
    ActionUnderTest under("<StartProcess Src='" + xmlPath(dir / L"absent.exe") + "'/>");
    // The system's start error for the missing program is passed on as the action's result.
    EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), under.execute());
}

TEST(KillProcessAction, EndsByNameOrById)
{
    // Each attribute form runs against a fresh probe in its own scratch directory.
    for (bool byId : {false, true}) {
        SCOPED_TRACE(byId ? "Pid" : "Name");
        ScratchDir dir(L"killact");
        std::wstring exe = dir / L"orvact.exe";
        UniqueHandle process = startWindowProbe(exe, dir / L"marker.txt", L"nowindow");
        ASSERT_TRUE(process);
        std::string element = byId
                                  ? "<KillProcess Pid='" + std::to_string(GetProcessId(process.get())) + "'/>"
                                  : "<KillProcess Name='" + xmlPath(exe) + "'/>";
        ActionUnderTest under(element);
        EXPECT_EQ(0u, under.execute());
        EXPECT_TRUE(hasEnded(process, 2000));
        // Only a probe that survived the wait is terminated, so a failed expectation leaves
        // nothing running into the next iteration.
        if (!hasEnded(process)) TerminateProcess(process.get(), 1);
    }
}
