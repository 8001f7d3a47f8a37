#pragma once
#include <windows.h>

class ModalDialog;

// The application object: one static instance per program, constructed
// before start-up; runApplication calls its InitInstance.
class WinApp {
public:
    WinApp();
    virtual ~WinApp();
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    // FALSE ends the application when it returns; TRUE runs a message loop
    // until WM_QUIT.
    virtual BOOL InitInstance() = 0;

    static WinApp* current();

    HINSTANCE instanceHandle() const { return instance_; }
    int showCommand() const { return showCommand_; }
    ModalDialog* mainWindow() const { return mainWindow_; }
    void setMainWindow(ModalDialog* dialog) { mainWindow_ = dialog; }
    // The process's exit status.
    int exitCode() const { return exitCode_; }
    void setExitCode(int code) { exitCode_ = code; }

private:
    friend int runApplication(HINSTANCE instance, int showCommand);
    HINSTANCE instance_ = nullptr;
    int showCommand_ = SW_SHOWNORMAL;
    ModalDialog* mainWindow_ = nullptr;
    int exitCode_ = 0;
};

// The program's start: readies the common controls, runs the application
// object's InitInstance and gives the exit status.
int runApplication(HINSTANCE instance, int showCommand);
