/*
 * Every error is logged. Unless the run is unattended, it is then shown by the presenter installed
 * through setErrorPresenter, or else by a topmost message box. The presenter pointer is atomic.
 */
#include "app/ErrorMessage.h"

#include "platform/SetupLog.h"

#include <windows.h>
#include <atomic>

namespace {
std::atomic<ErrorPresenter*> g_presenter{nullptr};
} // namespace

void reportError(bool unattended, const wchar_t* text, const wchar_t* caption)
{
    logLine(L"Error: %ls", text);
    if (unattended) return;
    if (ErrorPresenter* presenter = g_presenter.load())
        presenter->presentError(text, caption);
    else
        MessageBoxW(nullptr, text, caption, MB_TOPMOST | MB_ICONERROR);
}

ErrorPresenter* setErrorPresenter(ErrorPresenter* presenter)
{
    return g_presenter.exchange(presenter);
}
