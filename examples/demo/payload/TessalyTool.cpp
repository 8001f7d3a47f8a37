// The demo product's user tool. Without arguments it shows the product's
// window until the user closes it. "/RunMode Welcome" and "/RunMode Farewell"
// show a short notice that closes by itself (the finishing lists of the setup
// use them); "/RunMode AutoRun" is the scheduled task's quiet check.
#include "platform/Handles.h"
#include <shellapi.h>

namespace {

enum class RunMode { Window, Welcome, Farewell, AutoRun };

const UINT_PTR kCloseTimer = 1;
const UINT kNoticeMilliseconds = 4000;
// Set in wWinMain before the window exists, and read by every WM_PAINT.
const wchar_t* g_message = L"";

RunMode readRunMode()
{
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    UniqueLocal argsOwner(args);
    RunMode mode = RunMode::Window;
    // The test i + 1 < count skips a trailing /RunMode that has no value. Later pairs override
    // earlier ones, so "/RunMode Welcome /RunMode Farewell" gives Farewell, while an unknown value
    // keeps the mode chosen before it.
    for (int i = 1; args && i + 1 < count; ++i) {
        if (lstrcmpiW(args[i], L"/RunMode") != 0) continue;
        const wchar_t* value = args[i + 1];
        if (lstrcmpiW(value, L"Welcome") == 0)
            mode = RunMode::Welcome;
        else if (lstrcmpiW(value, L"Farewell") == 0)
            mode = RunMode::Farewell;
        else if (lstrcmpiW(value, L"AutoRun") == 0)
            mode = RunMode::AutoRun;
    }
    return mode;
}

LRESULT CALLBACK toolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PaintScope paint(window);
        RECT area;
        GetClientRect(window, &area);
        // Leaves a 16-pixel margin around the text.
        InflateRect(&area, -16, -16);
        SetBkMode(paint.get(), TRANSPARENT);
        SelectedObject font(paint.get(), GetStockObject(DEFAULT_GUI_FONT));
        DrawTextW(paint.get(), g_message, -1, &area, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        return 0;
    }
    case WM_TIMER:
        // The posted WM_CLOSE reaches DefWindowProcW, which destroys the window; WM_DESTROY then
        // ends the message loop.
        if (wParam == kCloseTimer) PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show)
{
    RunMode mode = readRunMode();
    // The scheduled check returns 0 without registering a class or creating a window.
    if (mode == RunMode::AutoRun) return 0;

    const wchar_t* title = L"Tessaly Tool";
    switch (mode) {
    case RunMode::Welcome:
        title = L"Tessaly";
        g_message = L"Tessaly is installed and ready to use.";
        break;
    case RunMode::Farewell:
        title = L"Tessaly";
        g_message = L"Tessaly has been removed from this computer.";
        break;
    default:
        g_message = L"Tessaly keeps your USB key ready for online banking.";
        break;
    }

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = toolProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Win32 takes a system colour index plus one in place of a brush handle.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"TessalyToolWindow";
    if (!RegisterClassW(&windowClass)) return 1;

    HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                        CW_USEDEFAULT, CW_USEDEFAULT, 360, 160, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    // Only the notices get the timer; the plain window stays until the user closes it.
    if (mode != RunMode::Window) SetTimer(window, kCloseTimer, kNoticeMilliseconds, nullptr);
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error, and either one ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
