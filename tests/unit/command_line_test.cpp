/*
 * Tests how decideCommandLine picks a run mode and its flags from argv, the program path and the
 * optional raw command line, and how findLogSwitch picks the log path. Each test runs a table of
 * rows through the same call and compares fields of the returned CommandLineChoice. The rows show
 * that a mode switch outranks the file name and that the first mode switch wins. Switches ignore
 * case. A program whose file name ends in uninstall.exe becomes UninstallLauncher with self-delete
 * off.
 */
#include "app/CommandLine.h"
#include "app/InstallContext.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>
#include <string>
#include <vector>

namespace {

// One row of expectations. args excludes argument 0, which the loop adds from program.
struct Case {
    const wchar_t* program;
    std::vector<const wchar_t*> args; // after argument 0
    int32_t mode;
    int32_t silent;
    int32_t launchedAsCopy;
    int32_t selfDeleteAllowed;
};

} // namespace

TEST(CommandLine, SwitchesAndFileNameDecideTheMode)
{
    const wchar_t* setup = L"C:\\dist\\setup.exe";
    const wchar_t* uninstaller = L"C:\\Program Files\\Halvoria\\Uninstall.exe";
    // "/S", "/SILENT", "-s" and "-S" are silent, but "-SILENT", "/Q" and the joined "/S/UNINSTALL"
    // match nothing. "/UNINSTALL_COPY" is itself a mode switch for Uninstall that also sets
    // launchedAsCopy. It therefore loses when "/UNINSTALL" comes first. Only the last path
    // component counts, so "Uninstall2.exe" installs.
    const Case cases[] = {
        {setup, {}, Install, 0, 0, 1},
        {setup, {L"/s"}, Install, 1, 0, 1},
        {setup, {L"/SILENT"}, Install, 1, 0, 1},
        {setup, {L"-s"}, Install, 1, 0, 1},
        {setup, {L"-SILENT"}, Install, 0, 0, 1},
        {setup, {L"/Q"}, Install, 0, 0, 1},
        {setup, {L"/S/UNINSTALL"}, Install, 0, 0, 1},
        {setup, {L"-UNINSTALL"}, Install, 0, 0, 1},
        {setup, {L"/UNINSTALL", L"/REPAIR"}, Uninstall, 0, 0, 1},
        {setup, {L"/REPAIR", L"/UNINSTALL"}, Repair, 0, 0, 1},
        {setup, {L"/upgrade", L"/s"}, Upgrade, 1, 0, 1},
        {setup, {L"/Uninstall_Copy", L"/UNINSTALL"}, Uninstall, 0, 1, 1},
        {setup, {L"/UNINSTALL", L"/UNINSTALL_COPY"}, Uninstall, 0, 0, 1},
        {setup, {L"/S", L"/S", L"/SILENT"}, Install, 1, 0, 1},
        {uninstaller, {}, UninstallLauncher, 0, 0, 0},
        {uninstaller, {L"/SILENT"}, UninstallLauncher, 1, 0, 0},
        {uninstaller, {L"-S"}, UninstallLauncher, 1, 0, 0},
        {uninstaller, {L"/UNINSTALL"}, Uninstall, 0, 0, 1},
        {uninstaller, {L"/UNINSTALL_COPY", L"/S"}, Uninstall, 1, 1, 1},
        {L"C:\\x\\MyUninstall.EXE", {}, UninstallLauncher, 0, 0, 0},
        {L"C:\\x\\Uninstall2.exe", {}, Install, 0, 0, 1},
        // Only the file name counts, not the directories above it.
        {L"C:\\uninstall.exe\\setup.exe", {}, Install, 0, 0, 1},
        {L"uninstall.exe", {}, UninstallLauncher, 0, 0, 0},
        {L"", {}, Install, 0, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<const wchar_t*> argv{c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::Message() << "program " << c.program << ", " << c.args.size()
                                        << " switches, first " << (c.args.empty() ? L"-" : c.args[0]));
        // No raw line is passed here, so only argv and the path decide.
        CommandLineChoice choice = decideCommandLine(static_cast<int>(argv.size()), argv.data(), c.program);
        EXPECT_EQ(c.mode, choice.mode);
        EXPECT_EQ(c.silent, choice.silent);
        EXPECT_EQ(c.launchedAsCopy, choice.launchedAsCopy);
        EXPECT_EQ(c.selfDeleteAllowed, choice.selfDeleteAllowed);
    }
}

// "/QUIET" is a silent run without any window; "/?", "/HELP" and "/LOG=" are
// no mode switches, so the file name still decides.
TEST(CommandLine, QuietHelpAndLogSwitches)
{
    const wchar_t* setup = L"C:\\dist\\setup.exe";
    const wchar_t* uninstaller = L"C:\\Program Files\\Halvoria\\Uninstall.exe";
    // "/QUIET" sets silent as well as quiet. "/?" and "/help" set help without changing the mode.
    // A "/LOG=" argument is never read as a mode switch, even when its value is "/UNINSTALL".
    const struct {
        const wchar_t* program;
        std::vector<const wchar_t*> args;
        int32_t mode, silent, quiet, help;
    } cases[] = {
        {setup, {L"/QUIET"}, Install, 1, 1, 0},
        {setup, {L"/quiet", L"/UNINSTALL"}, Uninstall, 1, 1, 0},
        {setup, {L"/UNINSTALL", L"/Quiet"}, Uninstall, 1, 1, 0},
        {setup, {L"-QUIET"}, Install, 0, 0, 0},
        {setup, {L"/QUIETER"}, Install, 0, 0, 0},
        {setup, {L"/?"}, Install, 0, 0, 1},
        {setup, {L"/help", L"/QUIET"}, Install, 1, 1, 1},
        {setup, {L"/LOG=C:\\x.log", L"/S"}, Install, 1, 0, 0},
        {setup, {L"/LOG=/UNINSTALL"}, Install, 0, 0, 0},
        {uninstaller, {L"/QUIET", L"/LOG=u.log"}, UninstallLauncher, 1, 1, 0},
        {uninstaller, {L"/?"}, UninstallLauncher, 0, 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<const wchar_t*> argv{c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Every row has at least one switch, so args[0] exists.
        SCOPED_TRACE(testing::Message() << c.args.size() << " switches, first " << c.args[0]);
        CommandLineChoice choice = decideCommandLine(static_cast<int>(argv.size()), argv.data(), c.program);
        EXPECT_EQ(c.mode, choice.mode);
        EXPECT_EQ(c.silent, choice.silent);
        EXPECT_EQ(c.quiet, choice.quiet);
        EXPECT_EQ(c.help, choice.help);
    }
}

TEST(CommandLine, LogSwitchNamesItsPathTheLastOneWins)
{
    // "/LOG" without "=" is no log switch. The prefix ignores case, and the value is the rest of
    // that argv entry as is, spaces included.
    const wchar_t* none[] = {L"setup.exe", L"/S", L"/LOG"};
    EXPECT_EQ(nullptr, findLogSwitch(3, none));
    const wchar_t* one[] = {L"setup.exe", L"/log=C:\\a b\\x.log", L"/S"};
    EXPECT_STREQ(L"C:\\a b\\x.log", findLogSwitch(3, one));
    const wchar_t* two[] = {L"setup.exe", L"/LOG=first.log", L"/LOG=second.log"};
    EXPECT_STREQ(L"second.log", findLogSwitch(3, two));
    const wchar_t* empty[] = {L"setup.exe", L"/LOG="};
    // An empty value returns an empty string, not null, so a caller can tell "/LOG=" apart from no
    // switch.
    EXPECT_STREQ(L"", findLogSwitch(2, empty));
    // Argument 0 is the program, never a switch.
    const wchar_t* program[] = {L"/LOG=x"};
    EXPECT_EQ(nullptr, findLogSwitch(1, program));
    // A null argv gives null even with a nonzero count.
    EXPECT_EQ(nullptr, findLogSwitch(3, nullptr));
}

TEST(CommandLine, NoArgumentsAtAllFallsBackToTheFileName)
{
    EXPECT_EQ(Install, decideCommandLine(0, nullptr, L"C:\\setup.exe").mode);
    EXPECT_EQ(UninstallLauncher, decideCommandLine(0, nullptr, L"C:\\UNINSTALL.EXE").mode);
    // With no arguments and no path at all, the mode falls back to Install.
    EXPECT_EQ(Install, decideCommandLine(0, nullptr, nullptr).mode);
}

// "/DIR=" names the folder whole; NSIS's "/D=" is last and takes the rest of
// the raw line, spaces included. Everything else unknown is kept for the log.
TEST(CommandLine, InstallFolderSwitchesAndIgnoredArguments)
{
    const struct {
        const wchar_t* raw;
        const wchar_t* folder;
        int32_t given;
        int32_t mode;
        std::vector<std::wstring> ignored;
    } cases[] = {
        {L"setup.exe \"/DIR=C:\\Apps\\Tessaly Test\" /QUIET", L"C:\\Apps\\Tessaly Test", 1, Install, {}},
        {L"setup.exe /dir=D:\\T", L"D:\\T", 1, Install, {}},
        {L"\"C:\\my dist\\setup.exe\" /S /D=C:\\Program Files\\Tessaly  ",
         L"C:\\Program Files\\Tessaly",
         1,
         Install,
         {}},
        {L"setup.exe /DIR=C:\\first /D=C:\\second one", L"C:\\second one", 1, Install, {}},
        {L"setup.exe /D=C:\\x /UNINSTALL", L"C:\\x /UNINSTALL", 1, Install, {}},
        {L"setup.exe /DIR= /S", L"", 1, Install, {}},
        {L"setup.exe /TARGETDIR=C:\\x INSTALLDIR=C:\\y /UNINSTALL -SILENT",
         L"",
         0,
         Uninstall,
         {L"/TARGETDIR=C:\\x", L"INSTALLDIR=C:\\y", L"-SILENT"}},
        {L"setup.exe /UNINSTALL /REPAIR", L"", 0, Uninstall, {}},
    };
    // CommandLineToArgvW splits the raw line the way the shell does. The raw line is still passed
    // as the fourth argument, because "/D=" reads it directly.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw);
        int argc = 0;
        wchar_t** argv = CommandLineToArgvW(c.raw, &argc);
        ASSERT_NE(nullptr, argv);
        CommandLineChoice choice = decideCommandLine(argc, argv, L"C:\\dist\\setup.exe", c.raw);
        // choice is read after argv is freed, so the test relies on installDir and ignored being
        // owned copies.
        LocalFree(argv);
        EXPECT_EQ(std::wstring(c.folder), choice.installDir);
        EXPECT_EQ(c.given, choice.installDirGiven);
        EXPECT_EQ(c.mode, choice.mode);
        // Unknown arguments are kept in order. A later, losing mode switch such as "/REPAIR" is
        // still recognised and not listed. A "/D=" value swallows later switches and loses its
        // trailing spaces.
        EXPECT_EQ(c.ignored, choice.ignored);
    }
}
