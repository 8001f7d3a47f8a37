#include "ui/ModalDialog.h"
#include "platform/Handles.h"
#include <cstring>
#include <memory>
#include <new>

namespace {

// Style field of a DLGTEMPLATE or a DLGTEMPLATEEX (after dlgVer, signature,
// helpID and exStyle).
DWORD* templateStyle(unsigned char* data, DWORD size)
{
    if (size >= 16 && reinterpret_cast<WORD*>(data)[1] == 0xFFFF) return reinterpret_cast<DWORD*>(data + 12);
    if (size >= sizeof(DLGTEMPLATE)) return reinterpret_cast<DWORD*>(data);
    return nullptr;
}

// Messages whose result a dialog procedure returns directly instead of in DWLP_MSGRESULT.
bool returnsDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// Windows gives the first ShowWindow of a process the show state of the
// starter's STARTUPINFO (hidden for a program started hidden); Wine does not,
// so the layer passes it on itself.
int firstShowCommand()
{
    static LONG shown = 0;
    if (InterlockedExchange(&shown, 1) != 0) return SW_SHOWNORMAL;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
}

} // namespace

ModalDialog::ModalDialog(UINT templateId, HWND owner) : templateId_(templateId), owner_(owner) {}

ModalDialog::~ModalDialog() = default;

INT_PTR ModalDialog::DoModal()
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(templateId_), MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* source = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = found ? SizeofResource(module, found) : 0;
    if (!source || size == 0) return -1;

    // The window is created hidden and shown here once it is set up, so a
    // dialog that ends during its start-up never appears.
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[size]);
    if (!copy) return -1;
    memcpy(copy.get(), source, size);
    DWORD* style = templateStyle(copy.get(), size);
    if (!style) return -1;
    const bool visible = (*style & WS_VISIBLE) != 0;
    *style &= ~WS_VISIBLE;

    ended_ = false;
    result_ = -1;
    HWND created = CreateDialogIndirectParamW(module, reinterpret_cast<DLGTEMPLATE*>(copy.get()), owner_,
                                              dialogProc, reinterpret_cast<LPARAM>(this));
    if (!created) return -1;
    UniqueWindow window(created);
    // The template's own show. The modal loop shows a dialog that is still
    // hidden at its first idle, so a program started hidden still shows it.
    if (!ended_ && visible) ShowWindow(created, firstShowCommand());
    const INT_PTR result = ended_ ? result_ : runModalLoop();
    window.reset();
    hwnd_ = nullptr;
    return result;
}

INT_PTR ModalDialog::runModalLoop()
{
    bool showOnIdle = !IsWindowVisible(hwnd_);
    MSG msg;
    while (!ended_) {
        if (showOnIdle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            ShowWindow(hwnd_, SW_SHOWNORMAL);
            UpdateWindow(hwnd_);
            showOnIdle = false;
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) return -1; // WM_QUIT ends the modal loop and with it the program
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return result_;
}

INT_PTR CALLBACK ModalDialog::dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ModalDialog* self;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<ModalDialog*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        self->hwnd_ = hwnd;
    } else {
        self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return FALSE;
    const INT_PTR answer = self->route(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return answer;
}

INT_PTR ModalDialog::route(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) return OnInitDialog();
    if (defaulting_ == message) return FALSE;
    LRESULT result = 0;
    if (!onMessage(message, wParam, lParam, result)) {
        if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
        if (LOWORD(wParam) == IDOK)
            OnOK();
        else if (LOWORD(wParam) == IDCANCEL)
            OnCancel();
        else
            return FALSE;
        result = 0;
    }
    if (returnsDirectly(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
    return TRUE;
}

LRESULT ModalDialog::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog manager asks the dialog procedure first; let it decline.
    const UINT saved = defaulting_;
    defaulting_ = message;
    const LRESULT result = DefDlgProcW(hwnd_, message, wParam, lParam);
    defaulting_ = saved;
    return result;
}

bool ModalDialog::onMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

void ModalDialog::DoDataExchange(DataExchange&) {}

BOOL ModalDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL ModalDialog::PreTranslateMessage(MSG* msg)
{
    return hwnd_ && IsDialogMessageW(hwnd_, msg);
}

void ModalDialog::OnOK()
{
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void ModalDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL ModalDialog::UpdateData(BOOL saveAndValidate)
{
    if (!hwnd_) return FALSE;
    DataExchange dx{hwnd_, saveAndValidate != FALSE};
    DoDataExchange(dx);
    return TRUE;
}

void ModalDialog::EndDialog(INT_PTR result)
{
    ended_ = true;
    result_ = result;
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
    // Wakes the modal loop, which may be waiting in GetMessage.
    if (hwnd_) PostMessageW(hwnd_, WM_NULL, 0, 0);
}
