#pragma once
#include <windows.h>

// Where a window of `size` stands centred in a work area; a window larger
// than the area keeps its top-left corner inside it.
POINT centredIn(const RECT& workArea, SIZE size);
// Centres the window in the work area of the owner's monitor or, without an
// owner, of the monitor that holds the mouse, as native dialogs open.
void centreOnWorkingMonitor(HWND window, HWND owner);
