#pragma once
#include <windows.h>

// What DoDataExchange works on: the dialog and the direction.
struct DataExchange {
    HWND dialog;
    bool saveAndValidate; // false: from the members to the controls
};

// A progress bar control (msctls_progress32) of a dialog.
class ProgressControl {
public:
    HWND hwnd() const { return hwnd_; }
    bool attached() const { return hwnd_ != nullptr; }
    void attach(HWND control) { hwnd_ = control; }
    void setRange(int low, int high);
    int setPos(int position);
    int getPos() const;

private:
    HWND hwnd_ = nullptr;
};

// Binds the control with this id to the member once, as the dialog starts.
void ddxControl(DataExchange& dx, int id, ProgressControl& control);
