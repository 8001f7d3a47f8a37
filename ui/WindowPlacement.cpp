/*
 * Centres a window in a monitor's work area, keeping its size and z-order.
 */
#include "ui/WindowPlacement.h"

POINT centredIn(const RECT& workArea, SIZE size)
{
    POINT p;
    p.x = workArea.left + (workArea.right - workArea.left - size.cx) / 2;
    p.y = workArea.top + (workArea.bottom - workArea.top - size.cy) / 2;
    // A 1200-wide window in a 1000-wide area gives x = left - 100, which is clamped to left.
    if (p.x < workArea.left) p.x = workArea.left;
    if (p.y < workArea.top) p.y = workArea.top;
    return p;
}

void centreOnWorkingMonitor(HWND window, HWND owner)
{
    HMONITOR monitor = nullptr;
    if (owner) {
        monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
    } else {
        POINT cursor{};
        GetCursorPos(&cursor);
        // Falls back to the primary monitor when no monitor holds the cursor.
        monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // Without monitor information the window stays where it is.
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return;
    RECT r{};
    GetWindowRect(window, &r);
    const POINT p = centredIn(info.rcWork, SIZE{r.right - r.left, r.bottom - r.top});
    SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}
