// The wizard in Chinese (PRC): welcome, running and result pages as
// screenshots in bin/screenshots. The build runs this program under a zh_CN
// locale, which under Wine makes Chinese (PRC) the system language.
#include "tests/integration/WizardGuiFixture.h"

namespace {

TEST_F(WizardGui, ChineseScreenshots)
{
    ASSERT_EQ(0x0804, GetSystemDefaultLangID()) << "not started under a zh_CN locale";
    script_.install = "";
    for (int i = 0; i < 60; ++i) script_.install += shortcut(("step" + std::to_string(i)).c_str());
    ASSERT_TRUE(run(L""));
    const std::wstring title = widen(script_.strings["IDS_MAIN_UI_INSTALL_TITLE"].second);
    HWND d = gui::findDialog(process_.pid, title);
    ASSERT_NE(nullptr, d) << "no dialog titled in Chinese";
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(d) != FALSE; }));
    EXPECT_EQ(widen(script_.strings["IDS_WELCOME_INSTALL"].second), gui::itemText(d, IDC_MESSAGE));
    Sleep(200);
    screenshot(d, L"wizard_zh_cn_welcome");
    gui::click(d, IDC_BTN_INSTALL);
    if (gui::waitUntil([&] { return gui::progress(d, IDC_PROGRESS) > 0; }, 5000))
        screenshot(d, L"wizard_zh_cn_running");
    const std::wstring ok = widen(script_.strings["IDS_INSTALL_OK"].second);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::itemText(d, IDC_MESSAGE) == ok; }));
    Sleep(200);
    screenshot(d, L"wizard_zh_cn_result");
    gui::click(d, IDC_BTN_FINISH);
    EXPECT_EQ(Success, gui::exitCode(process_));
}

} // namespace
