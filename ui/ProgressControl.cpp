/*
 * Thin wrappers that send progress-bar messages to the attached control window.
 */
#include "ui/ProgressControl.h"
#include <commctrl.h>

void ProgressControl::setRange(int low, int high)
{
    // MAKELPARAM packs each bound into 16 bits.
    SendMessageW(hwnd_, PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

int ProgressControl::setPos(int position)
{
    return static_cast<int>(SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0));
}

int ProgressControl::getPos() const
{
    return static_cast<int>(SendMessageW(hwnd_, PBM_GETPOS, 0, 0));
}

void ddxControl(DataExchange& dx, int id, ProgressControl& control)
{
    // Attaches only once, whichever direction the exchange runs.
    if (!control.attached()) control.attach(GetDlgItem(dx.dialog, id));
}
