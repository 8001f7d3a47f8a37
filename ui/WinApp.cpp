/*
 * Keeps the most recently constructed WinApp as the current one and drives it through start-up and
 * the message loop.
 */
#include "ui/WinApp.h"
#include <commctrl.h>

namespace {
WinApp* theApp = nullptr;
}

WinApp::WinApp()
{
    theApp = this;
}

WinApp::~WinApp()
{
    // Clears the pointer only if no newer object has replaced this one.
    if (theApp == this) theApp = nullptr;
}

WinApp* WinApp::current()
{
    return theApp;
}

int runApplication(HINSTANCE instance, int showCommand)
{
    WinApp* app = WinApp::current();
    if (!app) return -1;
    app->instance_ = instance;
    app->showCommand_ = showCommand;

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    if (app->InitInstance()) {
        MSG msg;
        // Ends on WM_QUIT (0) and on an error (-1).
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return app->exitCode();
}
