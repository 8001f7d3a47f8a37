#pragma once
// The wizard's three pages (welcome, running, result) at one DPI in one
// language, measured and photographed: the client area's size, the window's
// place on its monitor, the product logo, every static text against its
// rectangle in the dialog's font, the detail line during a running action,
// the keyboard's default buttons. Screenshots go to bin/screenshots as
// wizard_<language>_<dpi>_<page>.png.
#include "tests/integration/WizardGuiFixture.h"
#include "ui/DialogFont.h"

namespace {

struct PageLanguage {
    const char* tag;       // en_us, zh_cn
    int32_t languageIndex; // as the script numbers it: 1 en_us, 0 zh_cn
    bool chinese;          // which of the scenario's two texts the pages show
};

// Wine takes the screen's DPI from this value as a process starts; the test
// copies of setup.exe started while it is set run at that DPI (Windows: the
// display's scale, set per monitor in Settings).
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key_.put(), nullptr);
        DWORD size = sizeof(saved_);
        had_ = RegQueryValueExW(key_.get(), L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&saved_),
                                &size) == ERROR_SUCCESS;
        RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                       sizeof(dpi));
    }
    ~ScreenDpi()
    {
        if (had_)
            RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&saved_),
                           sizeof(saved_));
        else
            RegDeleteValueW(key_.get(), L"LogPixels");
    }

private:
    UniqueRegKey key_;
    DWORD saved_ = 96;
    bool had_ = false;
};

// Reads other processes' windows in their own pixels: a per-monitor aware
// thread gets no coordinate scaling between DPIs (Windows 10 1607, Wine).
inline void readPhysicalPixels()
{
    using SetContext = void*(WINAPI*)(void*);
    const auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    if (set)
        set(reinterpret_cast<void*>(static_cast<INT_PTR>(-3))); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE
}

inline RECT childRect(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

struct PageMeasures {
    SIZE client{};
    RECT logoArea{};
};

class WizardPages : public WizardGui {
protected:
    WizardPages() { readPhysicalPixels(); }

    std::wstring text(const PageLanguage& language, const std::string& key)
    {
        const auto& both = script_.strings[key];
        return widen(language.chinese ? both.second : both.first);
    }

    // The wizard's template and the font it chooses for the language at `dpi`.
    bool dialogFont(const std::wstring& exe, const PageLanguage& language, UINT dpi, UniqueGdiObject& font)
    {
        UniqueModule module(LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        HRSRC found =
            module ? FindResourceW(module.get(), MAKEINTRESOURCEW(IDD_WIZARD), MAKEINTRESOURCEW(5)) : nullptr;
        HGLOBAL loaded = found ? LoadResource(module.get(), found) : nullptr;
        DialogTemplateLayout layout;
        if (!loaded || !readDialogTemplate(LockResource(loaded), SizeofResource(module.get(), found), layout))
            return false;
        font.reset(createDialogFont(pageFont(language.languageIndex, layout), dpi));
        return static_cast<bool>(font);
    }

    // The control's text, wrapped as a static control wraps it, fits its rectangle.
    void expectTextFits(HWND dialog, int id, HFONT font, bool singleLine)
    {
        const std::wstring shown = gui::itemText(dialog, id);
        const RECT area = childRect(dialog, id);
        UniqueMemoryDC dc(CreateCompatibleDC(nullptr));
        SelectedObject selected(dc.get(), font);
        RECT needed{0, 0, area.right - area.left, 0};
        const UINT format = DT_CALCRECT | DT_EXPANDTABS | (singleLine ? DT_SINGLELINE : DT_WORDBREAK);
        DrawTextW(dc.get(), shown.empty() ? L"Xg" : shown.c_str(), -1, &needed, format);
        EXPECT_LE(needed.bottom - needed.top, area.bottom - area.top)
            << "control " << id << " clips " << scenario::narrow(shown);
        if (singleLine) return;
        EXPECT_LE(needed.right - needed.left, area.right - area.left) << "control " << id;
    }

    // A push button's caption fits inside its edges.
    void expectCaptionFits(HWND dialog, int id, HFONT font)
    {
        const std::wstring caption = gui::itemText(dialog, id);
        const RECT area = childRect(dialog, id);
        UniqueMemoryDC dc(CreateCompatibleDC(nullptr));
        SelectedObject selected(dc.get(), font);
        SIZE size{};
        GetTextExtentPoint32W(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &size);
        EXPECT_LE(size.cx + 8, area.right - area.left) << "button " << id;
        EXPECT_LE(size.cy + 4, area.bottom - area.top) << "button " << id;
    }

    void expectCentred(HWND dialog)
    {
        POINT cursor{};
        GetCursorPos(&cursor);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY), &info));
        RECT r{};
        GetWindowRect(dialog, &r);
        EXPECT_NEAR((info.rcWork.left + info.rcWork.right) / 2.0, (r.left + r.right) / 2.0, 3.0);
        EXPECT_NEAR((info.rcWork.top + info.rcWork.bottom) / 2.0, (r.top + r.bottom) / 2.0, 3.0);
    }

    // Welcome, running (held by a program that waits until the test ends it)
    // and result pages of an install, with the product's Logo.png.
    void takePages(const PageLanguage& language, UINT dpi, PageMeasures& measures)
    {
        const std::wstring holder = gui::binDirectory() + L"fileholder.exe";
        script_.install = shortcut("first") + "<StartProcess Src=\"" + scenario::narrow(holder) +
                          "\" CmdLine=\"C:\\windows\\system32\\kernel32.dll\"/>" + shortcut("last");
        std::vector<uint8_t> logo(960 * 228 * 4);
        for (size_t i = 0; i < logo.size(); i += 4)
            logo[i] = 30, logo[i + 1] = 140, logo[i + 2] = 90, logo[i + 3] = 255;
        script_.files["Logo.png"] = testsupport::encodePng(960, 228, logo);

        const std::wstring prefix = L"wizard_" + widen(language.tag) + L"_" + std::to_wstring(dpi) + L"_";
        ScreenDpi screen(dpi);
        ASSERT_TRUE(run(L""));
        HWND d = gui::findDialog(process_.pid, text(language, "IDS_MAIN_UI_INSTALL_TITLE"));
        ASSERT_NE(nullptr, d);
        ASSERT_TRUE(gui::waitUntil([&] { return IsWindowVisible(d) != FALSE; }));
        UniqueGdiObject font;
        ASSERT_TRUE(dialogFont(folder_ + L"\\setup.exe", language, dpi, font));
        const HFONT f = static_cast<HFONT>(font.get());

        // Welcome page.
        EXPECT_EQ(text(language, "IDS_WELCOME_INSTALL"), gui::itemText(d, IDC_MESSAGE));
        RECT client{};
        GetClientRect(d, &client);
        measures.client = SIZE{client.right, client.bottom};
        measures.logoArea = childRect(d, IDC_LOGO_AREA);
        expectCentred(d);
        expectTextFits(d, IDC_MESSAGE, f, false);
        expectCaptionFits(d, IDC_BTN_INSTALL, f);
        expectCaptionFits(d, IDC_BTN_CANCEL, f);
        // The logo (PackageFiles\Logo.png, 960 x 228) fills the area's width.
        RECT logoArea{};
        GetWindowRect(GetDlgItem(d, IDC_LOGO_AREA), &logoArea);
        const int logoHeight = (logoArea.right - logoArea.left) * 228 / 960;
        WindowDC screenDc(nullptr);
        EXPECT_TRUE(gui::waitUntil(
            [&] { return GetPixel(screenDc.get(), logoArea.left + 3, logoArea.top + 3) == RGB(30, 140, 90); },
            3000));
        EXPECT_EQ(RGB(30, 140, 90),
                  GetPixel(screenDc.get(), logoArea.right - 4, logoArea.top + logoHeight - 4));
        EXPECT_NE(RGB(30, 140, 90),
                  GetPixel(screenDc.get(), logoArea.left + 3, logoArea.top + logoHeight + 3));
        HWND start = GetDlgItem(d, IDC_BTN_INSTALL);
        EXPECT_EQ(start, gui::focusOf(d));
        screenshot(d, (prefix + L"welcome").c_str());

        // Running page: Enter presses the default button, Start; the detail
        // line shows the running action's description.
        gui::pressKey(start, VK_RETURN);
        const std::wstring running = (language.chinese ? L"启动程序 " : L"Starting ") + holder;
        EXPECT_TRUE(gui::waitUntil([&] {
            return gui::itemText(d, IDC_DETAIL).compare(0, running.size(), running) == 0;
        })) << scenario::narrow(gui::itemText(d, IDC_DETAIL));
        EXPECT_TRUE(gui::visible(d, IDC_DETAIL));
        EXPECT_EQ(text(language, "IDS_TIP_INSTALLING_PRODUCT"), gui::itemText(d, IDC_MESSAGE));
        expectTextFits(d, IDC_MESSAGE, f, false);
        expectTextFits(d, IDC_DETAIL, f, true);
        Sleep(200);
        screenshot(d, (prefix + L"running").c_str());
        gui::endChildren(process_.pid, L"fileholder.exe");

        // Result page: Finish is the default button and has the focus.
        const std::wstring ok = text(language, "IDS_INSTALL_OK");
        ASSERT_TRUE(gui::waitUntil([&] { return gui::itemText(d, IDC_MESSAGE) == ok; }));
        EXPECT_TRUE(gui::waitUntil([&] { return gui::focusOf(d) == GetDlgItem(d, IDC_BTN_FINISH); }));
        EXPECT_FALSE(gui::visible(d, IDC_DETAIL));
        expectTextFits(d, IDC_MESSAGE, f, false);
        expectCaptionFits(d, IDC_BTN_FINISH, f);
        Sleep(200);
        screenshot(d, (prefix + L"result").c_str());
        gui::pressKey(GetDlgItem(d, IDC_BTN_FINISH), VK_RETURN);
        EXPECT_EQ(Success, gui::exitCode(process_));
        EXPECT_TRUE(trace("last"));
    }

    // 144 DPI is 150 %: the client area and the logo area grow by 1.5.
    static void expectScaledByHalf(const PageMeasures& at96, const PageMeasures& at144)
    {
        EXPECT_NEAR(at96.client.cx * 1.5, at144.client.cx, 1.5);
        EXPECT_NEAR(at96.client.cy * 1.5, at144.client.cy, 1.5);
        EXPECT_NEAR((at96.logoArea.right - at96.logoArea.left) * 1.5,
                    at144.logoArea.right - at144.logoArea.left, 1.5);
    }
};

} // namespace
