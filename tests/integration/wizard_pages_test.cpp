// The wizard's optional pages in English at 144 DPI, driven as a user would:
// the licence (RTF in a rich edit) keeps Next disabled until accepted, the
// folder page refuses a relative folder with a reason and installs into the
// folder typed, the result page offers the launch box. Screenshots in
// bin/screenshots as wizard_en_us_144_<page>.png.
#include "tests/integration/WizardPages.h"

namespace {

const PageLanguage English{"en_us", 1, false};

TEST_F(WizardPages, LicenceFolderAndLaunchPagesAt144Dpi)
{
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Segoe UI;}}\\f0\\fs18{\\b UI Test licence}\\par "
                            "You may install and run UI Test. It comes without any warranty.\\par}";
    script_.files["License.rtf"] = Bytes(rtf.begin(), rtf.end());
    script_.setupInfo = "<InstallDirChoice>true</InstallDirChoice>"
                        "<LicenseFile>$(srcroot)PackageFiles\\License.rtf</LicenseFile>"
                        "<LaunchProgram>$(InstallDir)\\tool.exe</LaunchProgram>"
                        "<LaunchChecked>false</LaunchChecked>";
    std::vector<uint8_t> logo(960 * 228 * 4);
    for (size_t i = 0; i < logo.size(); i += 4)
        logo[i] = 30, logo[i + 1] = 140, logo[i + 2] = 90, logo[i + 3] = 255;
    script_.files["Logo.png"] = testsupport::encodePng(960, 228, logo);
    const std::wstring target = folder_ + L"\\Chosen Folder";
    script_.install =
        "<CreateShortcut RootPath=\"$(InstallDir)\" Name=\"installed\" Src=\"C:\\windows\\notepad.exe\"/>";

    const UINT dpi = 144;
    ScreenDpi screen(dpi);
    ASSERT_TRUE(run(L""));
    HWND d = dialog("IDS_MAIN_UI_INSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(d) != FALSE; }));
    UniqueGdiObject font;
    ASSERT_TRUE(dialogFont(folder_ + L"\\setup.exe", English, dpi, font));
    const HFONT f = static_cast<HFONT>(font.get());

    // Welcome, once the package is prepared: Next has the focus, Back is
    // there but disabled, no Install yet.
    ASSERT_TRUE(gui::waitUntil([&] { return gui::visible(d, IDC_BTN_NEXT); }));
    EXPECT_FALSE(gui::visible(d, IDC_BTN_INSTALL));
    EXPECT_TRUE(gui::visible(d, IDC_BTN_BACK));
    EXPECT_FALSE(gui::enabled(d, IDC_BTN_BACK));
    // The page is being set up on the dialog's thread while this one looks.
    EXPECT_TRUE(gui::waitUntil([&] { return gui::focusOf(d) == GetDlgItem(d, IDC_BTN_NEXT); }));
    for (int id : {IDC_BTN_BACK, IDC_BTN_NEXT, IDC_BTN_CANCEL}) expectCaptionFits(d, id, f);

    // Licence: Enter went to Next; Next stays disabled until Alt+A accepts.
    gui::pressKey(GetDlgItem(d, IDC_BTN_NEXT), VK_RETURN);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::visible(d, IDC_LICENSE_ACCEPT); }));
    EXPECT_FALSE(gui::visible(d, IDC_MESSAGE));
    EXPECT_FALSE(gui::enabled(d, IDC_BTN_NEXT));
    EXPECT_NE(std::wstring::npos, gui::text(GetDlgItem(d, 1023)).find(L"without any warranty"));
    for (int id : {IDC_LICENSE_PROMPT, IDC_LICENSE_ACCEPT, IDC_LICENSE_DECLINE})
        expectTextFits(d, id, f, true);
    Sleep(200);
    screenshot(d, L"wizard_en_us_144_license");
    gui::pressAltKey(gui::focusOf(d), L'a');
    ASSERT_TRUE(gui::waitUntil([&] { return gui::enabled(d, IDC_BTN_NEXT); }));
    gui::click(d, IDC_BTN_NEXT);

    // Folder: the script's folder first; a relative one disables Install with a reason.
    ASSERT_TRUE(gui::waitUntil([&] { return gui::visible(d, IDC_FOLDER_EDIT); }));
    EXPECT_EQ(L"C:\\UiTest", gui::itemText(d, IDC_FOLDER_EDIT));
    EXPECT_TRUE(gui::visible(d, IDC_BTN_INSTALL));
    EXPECT_FALSE(gui::visible(d, IDC_BTN_NEXT));
    HWND edit = GetDlgItem(d, IDC_FOLDER_EDIT);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"relative\\folder"));
    EXPECT_TRUE(gui::waitUntil([&] { return !gui::enabled(d, IDC_BTN_INSTALL); }));
    EXPECT_NE(std::wstring::npos, gui::itemText(d, IDC_PAGE_REASON).find(L"full path"));
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
    EXPECT_TRUE(gui::waitUntil([&] { return gui::enabled(d, IDC_BTN_INSTALL); }));
    EXPECT_EQ(L"", gui::itemText(d, IDC_PAGE_REASON));
    EXPECT_EQ(0u, gui::itemText(d, IDC_SPACE_REQUIRED).find(L"Space required: "));
    EXPECT_EQ(0u, gui::itemText(d, IDC_SPACE_AVAILABLE).find(L"Space available: "));
    for (int id : {IDC_FOLDER_PROMPT, IDC_SPACE_REQUIRED, IDC_SPACE_AVAILABLE})
        expectTextFits(d, id, f, false);
    expectCaptionFits(d, IDC_BTN_BROWSE, f);
    Sleep(200);
    screenshot(d, L"wizard_en_us_144_folder");

    // Back keeps the acceptance; Next returns to the folder typed.
    gui::click(d, IDC_BTN_BACK);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::visible(d, IDC_LICENSE_ACCEPT); }));
    EXPECT_TRUE(gui::enabled(d, IDC_BTN_NEXT));
    gui::click(d, IDC_BTN_NEXT);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::visible(d, IDC_FOLDER_EDIT); }));
    EXPECT_EQ(target, gui::itemText(d, IDC_FOLDER_EDIT));

    // Enter in the folder box presses Install; the result page offers the launch box.
    gui::pressKey(edit, VK_RETURN);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::visible(d, IDC_LAUNCH_CHECK); }, 30000));
    EXPECT_EQ(L"&Run UI Test", gui::itemText(d, IDC_LAUNCH_CHECK));
    EXPECT_EQ(BST_UNCHECKED, SendDlgItemMessageW(d, IDC_LAUNCH_CHECK, BM_GETCHECK, 0, 0));
    EXPECT_FALSE(gui::visible(d, IDC_BTN_BACK));
    expectTextFits(d, IDC_LAUNCH_CHECK, f, true);
    EXPECT_TRUE(gui::waitUntil([&] { return gui::focusOf(d) == GetDlgItem(d, IDC_BTN_FINISH); }));
    Sleep(200);
    screenshot(d, L"wizard_en_us_144_result");
    gui::pressKey(GetDlgItem(d, IDC_BTN_FINISH), VK_RETURN);
    EXPECT_EQ(Success, gui::exitCode(process_));
    EXPECT_TRUE(scenario::exists(target + L"\\installed.lnk"));
    EXPECT_FALSE(scenario::exists(L"C:\\UiTest"));
}

// Without the elements the wizard is the single page it always was.
TEST_F(WizardPages, NoElementsNoPages)
{
    ASSERT_TRUE(run(L""));
    HWND d = dialog("IDS_MAIN_UI_INSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(gui::waitUntil([&] { return gui::visible(d, IDC_BTN_INSTALL); }));
    for (int id : {IDC_BTN_BACK, IDC_BTN_NEXT, IDC_FOLDER_EDIT, IDC_LICENSE_TEXT, IDC_LAUNCH_CHECK})
        EXPECT_FALSE(gui::visible(d, id)) << id;
    gui::click(d, IDC_BTN_CANCEL);
    EXPECT_EQ(Cancelled, gui::exitCode(process_));
}

} // namespace
