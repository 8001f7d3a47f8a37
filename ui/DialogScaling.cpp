/*
 * Lays a dialog's controls out from its resource template for a given DPI. DialogScaler::load
 * reads the template once and measures the template font's base units at 96 DPI. toPixels turns
 * dialog units into pixels from those base units scaled by dpi / 96, and apply uses it to move
 * each control, hand it a font and size the window so its client area matches. windowDpi and
 * windowRectForClient look up newer user32 exports by name and fall back to older calls where
 * these are absent. load must succeed before apply does anything.
 */
#include "ui/DialogScaling.h"
#include "platform/Handles.h"
#include "platform/SystemLibrary.h"
#include "ui/DialogFont.h"

namespace {

// The DPI at which the base units are measured; toPixels divides by it to scale to any other DPI.
constexpr UINT BaseDpi = 96;

template <class Function> Function user32Function(const char* name)
{
    // Resolved by name at run time; null where this user32 lacks the export, so every caller
    // checks before calling.
    return systemlib::user32.function<Function>(name);
}

} // namespace

bool DialogScaler::load(UINT templateId)
{
    if (!loadDialogTemplate(templateId, layout_)) {
        // Clearing the layout empties items, so loaded() is false and apply does nothing after a
        // failed load.
        layout_ = DialogTemplateLayout();
        return false;
    }
    // The font is made at 96 DPI whatever the display, so base96_ does not depend on the monitor;
    // the font is deleted once measured.
    UniqueGdiObject font(createDialogFont(templateFont(layout_), BaseDpi));
    base96_ = dialogBaseUnits(static_cast<HFONT>(font.get()));
    return true;
}

RECT DialogScaler::toPixels(const RECT& units, UINT dpi) const
{
    // Horizontal dialog units are quarters of the base width and vertical ones eighths of the base
    // height; MulDiv rounds once. Example: base 7 x 16 at 144 DPI, left 10 gives MulDiv(10, 1008,
    // 384) = 26 and top 8 gives MulDiv(8, 2304, 768) = 24.
    const int x = base96_.cx * static_cast<int>(dpi);
    const int y = base96_.cy * static_cast<int>(dpi);
    const int xDivisor = 4 * BaseDpi;
    const int yDivisor = 8 * BaseDpi;
    return RECT{MulDiv(units.left, x, xDivisor), MulDiv(units.top, y, yDivisor),
                MulDiv(units.right, x, xDivisor), MulDiv(units.bottom, y, yDivisor)};
}

void DialogScaler::apply(HWND dialog, UINT dpi, HFONT font) const
{
    if (!dialog || !loaded()) return;
    for (const DialogTemplateItem& item : layout_.items) {
        HWND control = GetDlgItem(dialog, item.id);
        // A template item with no matching control in this window is skipped.
        if (!control) continue;
        const RECT r = toPixels(item.units, dpi);
        SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // FALSE skips a repaint per control; the single InvalidateRect at the end repaints
        // everything.
        if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    const RECT client = toPixels(RECT{0, 0, layout_.width, layout_.height}, dpi);
    const RECT frame = windowRectForClient(dialog, client, dpi);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    // The frame's estimate can miss when the frame is drawn at another DPI
    // than the one asked for (the system's rescaling still on its way):
    // what counts is the client area.
    RECT actual{};
    // The window is grown or shrunk by the client area's shortfall. Example: wanted 600 wide,
    // actual 590, window 616 wide, new width 626.
    if (GetClientRect(dialog, &actual) && (actual.right != client.right || actual.bottom != client.bottom)) {
        RECT window{};
        GetWindowRect(dialog, &window);
        SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + client.right - actual.right,
                     window.bottom - window.top + client.bottom - actual.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
    InvalidateRect(dialog, nullptr, TRUE);
}

UINT windowDpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Static, so the lookup runs once per process.
    static const auto getDpiForWindow = user32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        // A zero answer falls through to the system DPI.
        if (dpi) return dpi;
    }
    WindowDC screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    // The screen's LOGPIXELSY is the system DPI; 96 when the screen cannot be asked.
    return dpi > 0 ? static_cast<UINT>(dpi) : BaseDpi;
}

RECT windowRectForClient(HWND window, const RECT& client, UINT dpi)
{
    using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT frame = client;
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    // The fallback sizes the frame with the system's metrics and ignores `dpi`; FALSE in both
    // calls means the window has no menu.
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return frame;
}

void takeOverDialogDpiScaling(HWND dialog)
{
    // DDC_DISABLE_ALL and DCDC_DISABLE_FONTUPDATE | DCDC_DISABLE_RELAYOUT.
    constexpr int DialogDisableAll = 1;
    constexpr int ControlsDisableAll = 1 | 2;
    using DialogBehaviourFunction = BOOL(WINAPI*)(HWND, int, int);
    static const auto dialogBehaviour = user32Function<DialogBehaviourFunction>("SetDialogDpiChangeBehavior");
    static const auto controlBehaviour =
        user32Function<DialogBehaviourFunction>("SetDialogControlDpiChangeBehavior");
    if (dialogBehaviour) dialogBehaviour(dialog, DialogDisableAll, DialogDisableAll);
    if (!controlBehaviour) return;
    // Only direct children are walked, the controls a dialog template creates.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controlBehaviour(child, ControlsDisableAll, ControlsDisableAll);
}
