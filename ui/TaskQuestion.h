#pragma once
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>

// A message sized to its text, with buttons of its own: a task dialog where
// the common controls have one (Vista and later), else a message box with
// the nearest standard buttons.
struct TaskQuestion {
    struct Button {
        int id;            // what ask returns when it is clicked
        std::wstring text; // its label
    };
    HWND owner = nullptr;
    std::wstring caption;
    std::wstring instruction; // the first, larger line; may be empty
    std::wstring text;
    std::vector<Button> buttons; // none: one OK button (IDOK)
    int defaultButton = 0;       // id; 0: the first
    PCWSTR icon = nullptr;       // TD_INFORMATION_ICON, TD_WARNING_ICON, ...
};

// Shows the question and waits: the id of the button clicked, IDCANCEL when
// the window was closed, 0 when nothing could be shown.
int askTaskQuestion(const TaskQuestion& question);
