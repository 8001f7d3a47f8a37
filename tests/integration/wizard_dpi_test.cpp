// The wizard in English at 96 and 144 DPI (WizardPages.h), its place on the
// screen, and what a silent run does with clicks.
#include "tests/integration/WizardPages.h"

namespace {

const PageLanguage English{"en_us", 1, false};

TEST_F(WizardPages, EnglishPagesAt96And144Dpi)
{
    PageMeasures at96, at144;
    {
        SCOPED_TRACE("96 DPI");
        takePages(English, 96, at96);
    }
    {
        SCOPED_TRACE("144 DPI");
        takePages(English, 144, at144);
    }
    expectScaledByHalf(at96, at144);
}

} // namespace

namespace {

// Moved to a monitor of another scale, Windows sends WM_DPICHANGED with the
// new DPI and a suggested rectangle (Windows 8.1 and later). Wine 8 has one
// DPI for all monitors and never sends it; the message is sent here without
// the rectangle, which cannot cross processes: the wizard lays itself out
// for the new DPI and keeps its place.
TEST_F(WizardPages, FollowsAChangeOfDpi)
{
    script_.install = shortcut("installed");
    ScreenDpi screen(96);
    ASSERT_TRUE(run(L""));
    HWND d = dialog("IDS_MAIN_UI_INSTALL_TITLE");
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(d) != FALSE; }));
    RECT before{};
    GetClientRect(d, &before);
    RECT placeBefore{};
    GetWindowRect(d, &placeBefore);
    const RECT logoBefore = childRect(d, IDC_LOGO_AREA);

    DWORD_PTR answer = 0;
    ASSERT_NE(
        0, SendMessageTimeoutW(d, WM_DPICHANGED, MAKEWPARAM(192, 192), 0, SMTO_ABORTIFHUNG, 5000, &answer));
    RECT after{};
    GetClientRect(d, &after);
    RECT placeAfter{};
    GetWindowRect(d, &placeAfter);
    EXPECT_NEAR(before.right * 2.0, after.right, 1.5);
    EXPECT_NEAR(before.bottom * 2.0, after.bottom, 1.5);
    const RECT logoAfter = childRect(d, IDC_LOGO_AREA);
    EXPECT_NEAR((logoBefore.right - logoBefore.left) * 2.0, logoAfter.right - logoAfter.left, 1.5);
    EXPECT_NEAR((logoBefore.bottom - logoBefore.top) * 2.0, logoAfter.bottom - logoAfter.top, 1.5);
    EXPECT_EQ(placeBefore.left, placeAfter.left);
    EXPECT_EQ(placeBefore.top, placeAfter.top);
    // The texts fit in the font of the new DPI.
    UniqueGdiObject font;
    ASSERT_TRUE(dialogFont(folder_ + L"\\setup.exe", PageLanguage{"en_us", 1, false}, 192, font));
    expectTextFits(d, IDC_MESSAGE, static_cast<HFONT>(font.get()), false);
    expectCaptionFits(d, IDC_BTN_INSTALL, static_cast<HFONT>(font.get()));

    gui::click(d, IDC_BTN_CANCEL);
    EXPECT_EQ(Cancelled, gui::exitCode(process_));
}

} // namespace
