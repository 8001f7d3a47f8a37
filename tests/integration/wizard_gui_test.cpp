// The real setup program's wizard under Wine, driven from outside: test copies
// of setup.exe carry packages whose scripts leave shortcut files as traces of
// the lists that ran.
#include "tests/integration/WizardGuiFixture.h"

namespace {

TEST_F(WizardGui, InstallWelcomeRunAndFinish)
{
    // AddTrustedSite fails under Wine (SetZoneMapping is not implemented; it
    // works on Windows); the sink forgives its failure and the run succeeds.
    script_.install =
        shortcut("first") + "<AddTrustedSite Url=\"http://ui.test.example\"/>" + shortcut("second");
    script_.installFinish = shortcut("finished");
    script_.files["ProgramFiles(x86)/Halvoria/Tessaly/Res/Logo_Long.bmp"] =
        scenario::solidBitmap(160, 20, 200, 30, 40);
    ASSERT_TRUE(run(L""));
    HWND d = dialog("IDS_MAIN_UI_INSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(d) != FALSE; }));

    // The logo, widened to the logo area's width from its top left corner.
    RECT logo{};
    GetWindowRect(GetDlgItem(d, IDC_LOGO_AREA), &logo);
    const int logoHeight = (logo.right - logo.left) * 20 / 160;
    WindowDC screen(nullptr);
    EXPECT_TRUE(gui::waitUntil(
        [&] { return GetPixel(screen.get(), logo.left + 2, logo.top + 2) == RGB(200, 30, 40); }, 3000));
    EXPECT_EQ(RGB(200, 30, 40), GetPixel(screen.get(), logo.right - 3, logo.top + logoHeight - 3));
    EXPECT_NE(RGB(200, 30, 40), GetPixel(screen.get(), logo.left + 2, logo.top + logoHeight + 3));

    EXPECT_EQ(widen(script_.text("IDS_WELCOME_INSTALL")), gui::itemText(d, IDC_MESSAGE));
    const struct {
        int id;
        const char* key;
        bool visible;
    } page[] = {
        {IDC_BTN_INSTALL, "IDS_BTN_INSTALL", true},
        {IDC_BTN_UNINSTALL, "IDS_BTN_UNINSTALL", false},
        {IDC_BTN_CANCEL, "IDS_BTN_CANCEL", true},
        {IDC_BTN_FINISH, "IDS_BTN_FININSH", false},
    };
    for (const auto& c : page) {
        EXPECT_EQ(widen(script_.text(c.key)), gui::itemText(d, c.id)) << c.id;
        EXPECT_EQ(c.visible, gui::visible(d, c.id)) << c.id;
    }
    EXPECT_FALSE(gui::visible(d, IDC_PROGRESS));
    screenshot(d, L"wizard_en_us_welcome");

    // Enter clicks the focused Start button.
    HWND focus = gui::focusOf(d);
    ASSERT_EQ(GetDlgItem(d, IDC_BTN_INSTALL), focus);
    gui::pressKey(focus, VK_RETURN);

    ASSERT_TRUE(messageIs(d, "IDS_INSTALL_OK")) << scenario::narrow(gui::itemText(d, IDC_MESSAGE));
    EXPECT_TRUE(gui::waitUntil([&] { return gui::enabled(d, IDC_BTN_FINISH); }));
    EXPECT_TRUE(gui::visible(d, IDC_BTN_FINISH));
    EXPECT_FALSE(gui::visible(d, IDC_BTN_INSTALL));
    EXPECT_FALSE(gui::visible(d, IDC_BTN_CANCEL));
    EXPECT_TRUE(gui::visible(d, IDC_PROGRESS));
    EXPECT_EQ(100, gui::progress(d, IDC_PROGRESS));
    EXPECT_TRUE(trace("first"));
    EXPECT_TRUE(trace("second"));
    EXPECT_FALSE(trace("finished"));
    screenshot(d, L"wizard_en_us_result");

    // No Cancel on the result page: Escape does nothing there.
    gui::pressKey(GetDlgItem(d, IDC_BTN_FINISH), VK_ESCAPE);
    Sleep(300);
    EXPECT_TRUE(IsWindow(d));
    EXPECT_FALSE(trace("finished"));
    gui::click(d, IDC_BTN_FINISH);
    EXPECT_EQ(Success, gui::exitCode(process_));
    EXPECT_TRUE(trace("finished"));
    EXPECT_EQ(workspacesBefore_, scenario::workspaceCount());
}

TEST_F(WizardGui, FailingActionStopsTheRun)
{
    // An element without an action kind fails with -1 and stops the list.
    script_.install = shortcut("before") + "<NoSuchAction/>" + shortcut("after");
    script_.installFinish = shortcut("finished");
    ASSERT_TRUE(run(L""));
    HWND d = dialog("IDS_MAIN_UI_INSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    gui::click(d, IDC_BTN_INSTALL);
    ASSERT_TRUE(messageIs(d, "IDS_INSTALL_FAILED")) << scenario::narrow(gui::itemText(d, IDC_MESSAGE));
    EXPECT_TRUE(trace("before"));
    EXPECT_FALSE(trace("after"));
    EXPECT_TRUE(gui::waitUntil([&] { return gui::enabled(d, IDC_BTN_FINISH); }));
    gui::click(d, IDC_BTN_FINISH);
    EXPECT_EQ(Failed, gui::exitCode(process_));
    EXPECT_TRUE(trace("finished")); // Finish runs the finishing list after a failed run too
}

TEST_F(WizardGui, CloseIgnoredWhileRunningEndsFromResultPage)
{
    for (int i = 0; i < 40; ++i) script_.install += shortcut(("step" + std::to_string(i)).c_str());
    script_.installFinish = shortcut("finished");
    ASSERT_TRUE(run(L""));
    HWND d = dialog("IDS_MAIN_UI_INSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(d) != FALSE; }));
    gui::click(d, IDC_BTN_INSTALL);
    // Queued behind the click: the run has started when it is handled.
    PostMessageW(d, WM_CLOSE, 0, 0);
    if (gui::waitUntil([&] { return gui::progress(d, IDC_PROGRESS) > 0; }, 5000))
        screenshot(d, L"wizard_en_us_running");
    EXPECT_TRUE(gui::waitUntil(
        [&] { return gui::itemText(d, IDC_MESSAGE) == widen(script_.text("IDS_TIP_INSTALLING_PRODUCT")); },
        3000));
    EXPECT_FALSE(gui::enabled(d, IDC_BTN_INSTALL));
    EXPECT_FALSE(gui::enabled(d, IDC_BTN_CANCEL));
    ASSERT_TRUE(messageIs(d, "IDS_INSTALL_OK"));
    EXPECT_TRUE(IsWindow(d));
    EXPECT_TRUE(trace("step39"));
    EXPECT_TRUE(gui::waitUntil([&] { return gui::enabled(d, IDC_BTN_FINISH); }));
    // From the result page the close box ends the program without the finishing list.
    PostMessageW(d, WM_CLOSE, 0, 0);
    EXPECT_EQ(Success, gui::exitCode(process_));
    EXPECT_FALSE(trace("finished"));
}

TEST_F(WizardGui, UninstallWelcomeAndCancel)
{
    script_.uninstall = shortcut("removed");
    script_.uninstallFinish = shortcut("finished");
    ASSERT_TRUE(run(L"/UNINSTALL"));
    HWND d = dialog("IDS_MAIN_UI_UNINSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(d) != FALSE; }));
    EXPECT_EQ(widen(script_.text("IDS_WELCOME_UNINSTALL")), gui::itemText(d, IDC_MESSAGE));
    EXPECT_TRUE(gui::visible(d, IDC_BTN_UNINSTALL));
    EXPECT_FALSE(gui::visible(d, IDC_BTN_INSTALL));
    EXPECT_TRUE(gui::visible(d, IDC_BTN_CANCEL));
    EXPECT_EQ(GetDlgItem(d, IDC_BTN_UNINSTALL), gui::focusOf(d));
    gui::click(d, IDC_BTN_CANCEL);
    EXPECT_EQ(Cancelled, gui::exitCode(process_));
    EXPECT_FALSE(trace("removed"));
    EXPECT_FALSE(trace("finished"));
    EXPECT_EQ(workspacesBefore_, scenario::workspaceCount());
}

TEST_F(WizardGui, EscapeIsCancelOnTheWelcomePage)
{
    script_.uninstall = shortcut("removed");
    ASSERT_TRUE(run(L"/UNINSTALL"));
    HWND d = dialog("IDS_MAIN_UI_UNINSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::focusOf(d) == GetDlgItem(d, IDC_BTN_UNINSTALL); }));
    // A message no entry of the dialog's message map handles goes by; a null
    // handler at the end of the map once matched WM_NULL and crashed.
    DWORD_PTR answer = 0;
    EXPECT_NE(0, SendMessageTimeoutW(d, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &answer));
    EXPECT_TRUE(IsWindow(d));
    gui::pressKey(gui::focusOf(d), VK_ESCAPE);
    EXPECT_EQ(Cancelled, gui::exitCode(process_));
    EXPECT_FALSE(trace("removed"));
}

// Clicks, keys and the close box that reach a silent run's window while its
// lists run: none may stop the run or start the finishing list again.
void pokeSilentRun(HWND d)
{
    for (int id : {IDC_BTN_FINISH, IDC_BTN_CANCEL, IDC_BTN_INSTALL, IDC_BTN_UNINSTALL}) {
        PostMessageW(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
        gui::click(d, id);
    }
    gui::pressKey(d, VK_ESCAPE);
    gui::pressKey(d, VK_RETURN);
    PostMessageW(d, WM_CLOSE, 0, 0);
    Sleep(500);
}

TEST_F(WizardGui, SilentRunsIgnoreClicks)
{
    const std::string holder = "<StartProcess Src=\"" + scenario::narrow(gui::binDirectory()) +
                               "fileholder.exe\" CmdLine=\"C:\\windows\\system32\\kernel32.dll\"/>";
    // Silent install: no window at all, so nothing can be clicked while its list runs.
    script_.install = holder + shortcut("installed");
    script_.installFinish = shortcut("finished");
    ASSERT_TRUE(run(L"/S"));
    ASSERT_TRUE(gui::waitUntil([&] { return gui::countChildren(process_.pid, L"fileholder.exe") == 1; }));
    EXPECT_EQ(nullptr, gui::findDialog(process_.pid, L"Setup", 100));
    EXPECT_EQ(0, gui::seenWindows(process_.pid));
    gui::endChildren(process_.pid, L"fileholder.exe");
    EXPECT_EQ(Success, gui::exitCode(process_));
    EXPECT_TRUE(trace("installed"));
    EXPECT_TRUE(trace("finished"));

    // Silent uninstall: after the Uninstall click the worker shows the result
    // page and runs the finishing list itself; Finish stays unclickable.
    script_.uninstall = shortcut("removed");
    script_.uninstallFinish = holder + shortcut("uninstallFinished");
    ASSERT_TRUE(run(L"/UNINSTALL /S"));
    HWND d = dialog("IDS_MAIN_UI_UNINSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(d) != FALSE; }));
    gui::click(d, IDC_BTN_UNINSTALL);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::countChildren(process_.pid, L"fileholder.exe") == 1; }));
    EXPECT_TRUE(gui::visible(d, IDC_BTN_FINISH));
    EXPECT_FALSE(gui::enabled(d, IDC_BTN_FINISH));
    pokeSilentRun(d);
    EXPECT_EQ(1, gui::countChildren(process_.pid, L"fileholder.exe"));
    gui::endChildren(process_.pid, L"fileholder.exe");
    EXPECT_EQ(Success, gui::exitCode(process_));
    EXPECT_TRUE(trace("removed"));
    EXPECT_TRUE(trace("uninstallFinished"));
}

TEST_F(WizardGui, RepairShowsUninstallTextsAndHasNoList)
{
    script_.install = shortcut("installed");
    script_.uninstall = shortcut("removed");
    ASSERT_TRUE(run(L"/REPAIR /UNINSTALL"));
    HWND d = dialog("IDS_MAIN_UI_UNINSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(messageIs(d, "IDS_WELCOME_UNINSTALL"));
    EXPECT_TRUE(gui::visible(d, IDC_BTN_UNINSTALL));
    gui::click(d, IDC_BTN_UNINSTALL);
    EXPECT_TRUE(messageIs(d, "IDS_UNINSTALL_FAILED"));
    EXPECT_TRUE(gui::waitUntil([&] { return gui::enabled(d, IDC_BTN_FINISH); }));
    gui::click(d, IDC_BTN_FINISH);
    EXPECT_EQ(Failed, gui::exitCode(process_));
    EXPECT_FALSE(trace("installed"));
    EXPECT_FALSE(trace("removed"));
}

TEST_F(WizardGui, LauncherThatCannotCopyItselfSaysSo)
{
    // The uninstaller's launcher copies itself to the temporary directory; a
    // temporary "directory" that is a file makes the copy fail.
    CreateDirectoryW(folder_.c_str(), nullptr);
    const std::wstring blocker = folder_ + L"\\blocker";
    UniqueFile(CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::wstring environment = gui::environmentWith({{L"TMP", blocker}, {L"TEMP", blocker}});
    ASSERT_TRUE(run(L"", SW_SHOWNORMAL, L"Uninstall.exe", &environment));
    HWND box = gui::findDialog(process_.pid, L"");
    ASSERT_NE(nullptr, box);
    // Found as it is created: its text and place come a moment later.
    EXPECT_TRUE(gui::waitUntil([&] { return gui::itemText(box, 0xFFFF) == L"HandleCmdLine Fail"; }));
    // Asked for with MB_TOPMOST. Windows makes the box a WS_EX_TOPMOST window;
    // Wine 8 leaves the style off.
    EXPECT_FALSE(GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST);
    gui::click(box, IDOK);
    EXPECT_EQ(Failed, gui::exitCode(process_));
}

TEST_F(WizardGui, InstalledVersionQuestion)
{
    const struct {
        const char* installed;
        const char* questionKey;
        int answer;
        DWORD exit;
    } cases[] = {
        {"1.0.0.0", "IDS_INSTAL_EQUAL_WARNING", IDNO, Cancelled},
        {"2.0.0.0", "IDS_INSTAL_HIGHER_WARNING", IDYES, Cancelled}, // Yes, then Cancel at the welcome page
    };
    script_.install = shortcut("installed");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed);
        writeInstalledVersion(c.installed);
        ASSERT_TRUE(run(L""));
        // The question comes before the welcome page: the only window with the install title.
        HWND box = dialog("IDS_MAIN_UI_INSTALL_TITLE");
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(
            gui::waitUntil([&] { return gui::itemText(box, 0xFFFF) == widen(script_.text(c.questionKey)); }));
        ASSERT_NE(nullptr, GetDlgItem(box, IDNO));
        gui::click(box, c.answer);
        if (c.answer == IDYES) {
            HWND d = nullptr;
            ASSERT_TRUE(gui::waitUntil([&] {
                d = dialog("IDS_MAIN_UI_INSTALL_TITLE");
                return d && d != box &&
                       gui::itemText(d, IDC_MESSAGE) == widen(script_.text("IDS_WELCOME_INSTALL"));
            }));
            gui::click(d, IDC_BTN_CANCEL);
        }
        EXPECT_EQ(c.exit, gui::exitCode(process_));
        EXPECT_FALSE(trace("installed"));
        gui::kill(process_);
    }
}

// Wine has no private namespaces: on a prefix reporting Windows 7 every
// process claims its own unnamed mutex. Reporting Windows XP to the test
// copies alone (Wine's AppDefaults) takes the "Global" path, where the
// mutex is real, as the private-namespace mutex is on Windows 7 and later.
TEST_F(WizardGui, SecondInstanceIsTurnedAway)
{
    const wchar_t* const appDefaults = L"Software\\Wine\\AppDefaults\\setup.exe";
    {
        UniqueRegKey key;
        ASSERT_EQ(0, RegCreateKeyExW(HKEY_CURRENT_USER, appDefaults, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                     key.put(), nullptr));
        const wchar_t version[] = L"winxp";
        RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                       sizeof version);
    }
    struct Restore {
        const wchar_t* path;
        ~Restore() { RegDeleteKeyW(HKEY_CURRENT_USER, path); }
    } restore{appDefaults};
    script_.install = shortcut("installed");
    ASSERT_TRUE(run(L""));
    HWND first = dialog("IDS_MAIN_UI_INSTALL_TITLE");
    ASSERT_NE(nullptr, first);
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(first) != FALSE; }));

    gui::Started second = gui::startPath(folder_ + L"\\setup.exe", L"");
    HWND box = gui::findDialog(second.pid, widen(script_.text("IDS_MAIN_UI_INSTALL_TITLE")));
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(gui::waitUntil(
        [&] { return gui::itemText(box, 0xFFFF) == widen(script_.text("IDS_INSTANCE_EXISTED")); }));
    gui::click(box, IDOK);
    EXPECT_EQ(1618u, gui::exitCode(second));
    gui::kill(second);

    gui::click(first, IDC_BTN_CANCEL);
    EXPECT_EQ(Cancelled, gui::exitCode(process_));
    EXPECT_FALSE(trace("installed"));
}

TEST_F(WizardGui, SilentInstallShowsNothingAndFinishes)
{
    writeInstalledVersion("1.0.0.0"); // no question in a silent install
    script_.install = shortcut("installed");
    script_.installFinish = shortcut("finished");
    ASSERT_TRUE(run(L"/S"));
    EXPECT_EQ(0, windowsSeenUntilExit());
    EXPECT_EQ(Success, gui::exitCode(process_));
    EXPECT_TRUE(trace("installed"));
    EXPECT_TRUE(trace("finished"));
    EXPECT_EQ(workspacesBefore_, scenario::workspaceCount());
}

TEST_F(WizardGui, ScriptWithoutFinishTextNeverShowsTheWelcomePage)
{
    script_.strings.erase("IDS_BTN_FININSH");
    script_.install = shortcut("installed");
    ASSERT_TRUE(run(L""));
    // The window is there at once, while the package unpacks; without the
    // Finish text the run ends before the welcome page (and its title) shows.
    bool welcomed = false;
    gui::waitUntil([&] {
        welcomed =
            welcomed || gui::findDialog(process_.pid, widen(script_.text("IDS_MAIN_UI_INSTALL_TITLE")), 0);
        return WaitForSingleObject(process_.process.get(), 0) == WAIT_OBJECT_0;
    });
    EXPECT_FALSE(welcomed);
    EXPECT_EQ(Failed, gui::exitCode(process_));
    EXPECT_FALSE(trace("installed"));
}

TEST_F(WizardGui, SilentUninstallStartedHiddenStillAsksThenQuits)
{
    // As the uninstaller's launcher starts its copy: hidden, with /S.
    script_.uninstall = shortcut("removed");
    script_.uninstallFinish = shortcut("finished");
    ASSERT_TRUE(run(L"/UNINSTALL /S", SW_HIDE));
    HWND d = dialog("IDS_MAIN_UI_UNINSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(gui::waitUntil([&] { return IsWindowVisible(d) != FALSE; }));
    EXPECT_TRUE(gui::visible(d, IDC_BTN_UNINSTALL));
    gui::click(d, IDC_BTN_UNINSTALL);
    EXPECT_EQ(Success, gui::exitCode(process_));
    EXPECT_TRUE(trace("removed"));
    EXPECT_TRUE(trace("finished"));
}

} // namespace
