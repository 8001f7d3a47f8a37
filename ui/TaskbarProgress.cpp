/*
 * Wraps the shell's ITaskbarList3: attach creates and initialises it, and show and clear do
 * nothing while it is absent.
 */
#include "ui/TaskbarProgress.h"
#include "platform/SystemLibrary.h"

UINT TaskbarProgress::buttonCreatedMessage()
{
    // Registered once, on the first call; the value is 0 if registration failed.
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

void TaskbarProgress::acceptShellMessages(HWND window)
{
    // ChangeWindowMessageFilterEx: Windows 7 and later.
    using FilterFunction = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    // Looked up at run time, so older systems lack it and skip the filter.
    const auto filter = systemlib::user32.function<FilterFunction>("ChangeWindowMessageFilterEx");
    constexpr DWORD Allow = 1; // MSGFLT_ALLOW
    if (filter && buttonCreatedMessage()) filter(window, buttonCreatedMessage(), Allow, nullptr);
}

void TaskbarProgress::attach(HWND window)
{
    window_ = window;
    // Any failure leaves list_ empty, which turns later calls into nothing.
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                list_.putVoid())) ||
        !list_ || FAILED(list_->HrInit()))
        list_.reset();
}

void TaskbarProgress::show(int position, bool failed)
{
    if (!list_) return;
    // Clamped to 0..100, so show(-5, false) sets 0 in the normal state.
    if (position < 0) position = 0;
    if (position > 100) position = 100;
    // A failure at the very start would show an empty red bar: show it full.
    if (failed && position == 0) position = 100;
    list_->SetProgressState(window_, failed ? TBPF_ERROR : TBPF_NORMAL);
    list_->SetProgressValue(window_, static_cast<ULONGLONG>(position), 100);
}

void TaskbarProgress::clear()
{
    if (list_) list_->SetProgressState(window_, TBPF_NOPROGRESS);
}
