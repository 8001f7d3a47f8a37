#pragma once
#include "ui/ProgressControl.h"
#include <windows.h>

// A modal dialog built from a dialog template of the program's resources,
// with its own modal loop. Derived dialogs override the virtual operations
// and handle messages in onMessage (usually through a MessageMap).
class ModalDialog {
public:
    explicit ModalDialog(UINT templateId, HWND owner = nullptr);
    virtual ~ModalDialog();
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    // Creates the dialog, runs the modal loop and destroys the window again.
    // The result given to EndDialog, or -1 when the dialog could not be
    // created or the loop ended by WM_QUIT.
    INT_PTR DoModal();
    HWND hwnd() const { return hwnd_; }

    virtual void DoDataExchange(DataExchange& dx);
    // Exchanges data into the controls; TRUE lets the system set the focus.
    virtual BOOL OnInitDialog();
    // Every message the modal loop takes passes here first; TRUE: handled.
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual void OnOK();
    virtual void OnCancel();

    BOOL UpdateData(BOOL saveAndValidate);
    void EndDialog(INT_PTR result);

protected:
    // True when handled, with the message's result.
    virtual bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The default dialog handling of the message being handled.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR route(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR runModalLoop();

    UINT templateId_;
    HWND owner_;
    HWND hwnd_ = nullptr;
    bool ended_ = false;
    INT_PTR result_ = -1;
    UINT defaulting_ = 0; // message passed to the default handling, not to the handlers
};
