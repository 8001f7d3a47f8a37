#pragma once
#include "platform/Handles.h"
#include <windows.h>
#include <shobjidl.h>

// The progress of a run on the window's taskbar button (Windows 7 and later;
// elsewhere every call does nothing). Used on the window's own thread, which
// has COM initialised.
class TaskbarProgress {
public:
    // The message the shell sends once the window's taskbar button exists;
    // the button can show progress only from then on.
    static UINT buttonCreatedMessage();
    // An elevated setup hears the shell's message only when it lets it in.
    static void acceptShellMessages(HWND window);

    // Binds to the window's button; again after the shell restarted.
    void attach(HWND window);
    // Position of 100; red (the error state) when `failed`.
    void show(int position, bool failed);
    void clear();
    bool attached() const { return static_cast<bool>(list_); }

private:
    ComPtr<ITaskbarList3> list_;
    HWND window_ = nullptr;
};
