// The dialog layer under a real modal loop, driven from outside through the
// dialoghost fixture (template 102 of the program's resources).
#include "tests/integration/GuiDriver.h"
#include "ui/resources/resource.h"
#include <gtest/gtest.h>

namespace {

const wchar_t* const Title = L"Dialog host";

struct Host {
    gui::Started process;
    HWND dialog = nullptr;
    explicit Host(const std::wstring& args = L"", WORD show = SW_SHOWNORMAL)
    {
        process = gui::start(L"dialoghost.exe", args, show);
        if (process.process) dialog = gui::findDialog(process.pid, Title);
    }
    ~Host() { gui::kill(process); }
};

TEST(DialogLayerTest, HiddenStartStillShowsTheDialogAtFirstIdle)
{
    const struct {
        WORD show;
        const wchar_t* beforeIdle;
    } cases[] = {
        // Started hidden, the template's own show takes the starter's hidden
        // state (as Windows does for a process's first show; Wine leaves that
        // to the layer); the modal loop shows the dialog when its queue first
        // goes idle.
        {SW_HIDE, L"before idle: 0"},
        {SW_SHOWNORMAL, L"before idle: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        Host host(L"", c.show);
        ASSERT_NE(nullptr, host.dialog);
        EXPECT_TRUE(gui::waitUntil(
            [&] { return gui::itemText(host.dialog, IDC_MESSAGE).rfind(L"before idle", 0) == 0; }));
        EXPECT_EQ(c.beforeIdle, gui::itemText(host.dialog, IDC_MESSAGE));
        EXPECT_TRUE(gui::waitUntil([&] { return IsWindowVisible(host.dialog) != FALSE; }));
        gui::click(host.dialog, IDC_BTN_CANCEL);
        EXPECT_EQ(static_cast<DWORD>(IDCANCEL), gui::exitCode(host.process));
    }
}

TEST(DialogLayerTest, TemplateControlsInOrder)
{
    Host host;
    ASSERT_NE(nullptr, host.dialog);
    const LONG dialogStyle = GetWindowLongW(host.dialog, GWL_STYLE);
    const LONG wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    EXPECT_EQ(wanted, dialogStyle & (wanted | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(GetWindowLongW(host.dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    // The client area is the template's 320 x 200 dialog units; pixels per
    // unit follow from it (MapDialogRect does not cross processes).
    RECT client{};
    GetClientRect(host.dialog, &client);

    const struct {
        int id;
        const wchar_t* cls;
        RECT du;
        LONG style; // WS_CHILD, WS_VISIBLE, WS_TABSTOP, WS_GROUP, WS_BORDER and the low type bits
        const wchar_t* caption;
    } controls[] = {
        {IDC_LOGO_AREA, L"Static", {0, 0, 320, 70}, WS_CHILD | SS_BLACKFRAME, L""},
        {IDC_MESSAGE, L"Static", {10, 85, 300, 45}, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, nullptr},
        {IDC_BTN_INSTALL,
         L"Button",
         {64, 165, 60, 20},
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
         L"安装"},
        {IDC_BTN_UNINSTALL, L"Button", {64, 165, 60, 20}, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, L"卸载"},
        {IDC_BTN_CANCEL,
         L"Button",
         {196, 165, 60, 20},
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
         L"取消"},
        {IDC_BTN_FINISH, L"Button", {196, 165, 60, 20}, WS_CHILD | BS_PUSHBUTTON, L"完成"},
        // The template gives the progress bar WS_BORDER; the control drops it
        // as it is created and draws its own edge (Wine's comctl32 keeps no
        // trace of it in either style).
        {IDC_PROGRESS, L"msctls_progress32", {10, 135, 300, 16}, WS_CHILD, L""},
        // The running action's detail line, below the progress bar.
        {IDC_DETAIL, L"Static", {10, 153, 300, 10}, WS_CHILD | SS_LEFT, L""},
        // The optional pages' controls (licence, folder, launch box, Back and
        // Next), all hidden until a script asks for the pages.
        {IDC_FOLDER_PROMPT, L"Static", {10, 76, 300, 18}, WS_CHILD | SS_LEFT, L""},
        {IDC_FOLDER_EDIT, L"Edit", {10, 97, 236, 14}, WS_CHILD | WS_TABSTOP | ES_LEFT, L""},
        {IDC_BTN_BROWSE, L"Button", {252, 96, 60, 16}, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, L""},
        {IDC_SPACE_REQUIRED, L"Static", {10, 117, 300, 10}, WS_CHILD | SS_LEFT, L""},
        {IDC_SPACE_AVAILABLE, L"Static", {10, 128, 300, 10}, WS_CHILD | SS_LEFT, L""},
        {IDC_LICENSE_PROMPT, L"Static", {10, 74, 300, 10}, WS_CHILD | SS_LEFT, L""},
        {IDC_LICENSE_TEXT, L"Edit", {10, 85, 300, 50}, WS_CHILD | WS_TABSTOP | ES_MULTILINE, L""},
        {IDC_LICENSE_ACCEPT,
         L"Button",
         {10, 138, 300, 10},
         WS_CHILD | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON,
         L""},
        {IDC_LICENSE_DECLINE, L"Button", {10, 149, 300, 10}, WS_CHILD | BS_AUTORADIOBUTTON, L""},
        {IDC_PAGE_REASON, L"Static", {10, 140, 300, 20}, WS_CHILD | SS_LEFT, L""},
        {IDC_LAUNCH_CHECK, L"Button", {10, 153, 240, 10}, WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, L""},
        {IDC_BTN_BACK, L"Button", {124, 165, 60, 20}, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, L""},
        {IDC_BTN_NEXT, L"Button", {186, 165, 60, 20}, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, L""},
    };
    HWND child = GetWindow(host.dialog, GW_CHILD);
    for (const auto& c : controls) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(nullptr, child);
        EXPECT_EQ(c.id, GetDlgCtrlID(child));
        wchar_t cls[64] = L"";
        GetClassNameW(child, cls, 64);
        EXPECT_EQ(0, lstrcmpiW(c.cls, cls)) << cls;
        const LONG mask = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_BORDER | 0x1F;
        EXPECT_EQ(c.style, GetWindowLongW(child, GWL_STYLE) & mask);
        RECT actual{};
        GetWindowRect(child, &actual);
        MapWindowPoints(nullptr, host.dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_NEAR(c.du.left * client.right / 320.0, actual.left, 1.5);
        EXPECT_NEAR(c.du.top * client.bottom / 200.0, actual.top, 1.5);
        EXPECT_NEAR((c.du.left + c.du.right) * client.right / 320.0, actual.right, 1.5);
        EXPECT_NEAR((c.du.top + c.du.bottom) * client.bottom / 200.0, actual.bottom, 1.5);
        if (c.caption) {
            EXPECT_EQ(std::wstring(c.caption), gui::text(child));
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(nullptr, child);
    gui::click(host.dialog, IDC_BTN_CANCEL);
    EXPECT_EQ(static_cast<DWORD>(IDCANCEL), gui::exitCode(host.process));
}

TEST(DialogLayerTest, WorkerDrivesControlsAndFirstMapEntryWins)
{
    Host host;
    ASSERT_NE(nullptr, host.dialog);
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(host.dialog) != FALSE; }));
    gui::click(host.dialog, IDC_BTN_INSTALL);
    EXPECT_TRUE(gui::waitUntil([&] { return gui::itemText(host.dialog, IDC_MESSAGE) == L"worker done"; }))
        << gui::itemText(host.dialog, IDC_MESSAGE).size();
    EXPECT_EQ(70, gui::progress(host.dialog, IDC_PROGRESS));
    EXPECT_TRUE(gui::visible(host.dialog, IDC_PROGRESS));
    EXPECT_FALSE(gui::enabled(host.dialog, IDC_BTN_INSTALL));
    gui::click(host.dialog, IDC_BTN_CANCEL);
    EXPECT_EQ(static_cast<DWORD>(IDCANCEL), gui::exitCode(host.process));
}

TEST(DialogLayerTest, QuitPostedByTheWorkerEndsTheModalLoop)
{
    Host host(L"/quit");
    ASSERT_NE(nullptr, host.dialog);
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(host.dialog) != FALSE; }));
    gui::click(host.dialog, IDC_BTN_INSTALL);
    EXPECT_EQ(255u, gui::exitCode(host.process)); // DoModal gave -1
}

} // namespace
