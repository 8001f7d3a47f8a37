#include "app/ErrorMessage.h"

#include "platform/SetupLog.h"

#include <windows.h>

void reportError(bool unattended, const wchar_t* text, const wchar_t* caption)
{
    logLine(L"Error: %ls", text);
    if (!unattended) MessageBoxW(nullptr, text, caption, MB_TOPMOST | MB_ICONERROR);
}
