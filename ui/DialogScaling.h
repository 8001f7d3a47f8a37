#pragma once
#include "ui/DialogTemplate.h"
#include <windows.h>

// Lays a template dialog out for a DPI: every control's rectangle comes from
// the template's dialog units and the template font's base units at 96 DPI,
// scaled by dpi / 96, so the layout is the same at every scale, whatever
// font the controls are given, and a picture area is exactly twice its
// 100 % size at 200 %.
class DialogScaler {
public:
    // Reads the template of the program's resources; false when it cannot.
    bool load(UINT templateId);
    bool loaded() const { return !layout_.items.empty(); }
    const DialogTemplateLayout& layout() const { return layout_; }
    SIZE baseUnitsAt96() const { return base96_; }

    // Dialog units to pixels at `dpi`.
    RECT toPixels(const RECT& units, UINT dpi) const;
    // Moves and sizes the controls, gives them `font` (when not null) and
    // sizes the window to the dialog's client area at `dpi`; the window keeps
    // its top-left corner.
    void apply(HWND dialog, UINT dpi, HFONT font) const;

private:
    DialogTemplateLayout layout_;
    SIZE base96_{};
};

// The DPI a window is drawn at: its monitor's with per-monitor awareness
// (Windows 10 1607 and later), else the system's.
UINT windowDpi(HWND window);
// The window frame around a client area at `dpi`.
RECT windowRectForClient(HWND window, const RECT& client, UINT dpi);
// From Windows 10 1703 the dialog manager rescales dialogs itself when they
// change DPI; this dialog does it itself, with its own fonts, so the system's
// rescaling (the dialog's and its controls') is turned off.
void takeOverDialogDpiScaling(HWND dialog);
