/*
 * Converts between code-page text and UTF-16 using two passes. A first call with no buffer
 * measures the result, including the terminator, because input lengths are passed as -1. A second
 * call then fills the buffer. ansiToWide and wideToAnsi instead fill a caller's buffer and report
 * the units written through capacity.
 */
#include "platform/CodePages.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"

#include <windows.h>
#include <cstdlib>

wchar_t* decodeText(const char* text, uint32_t codePage)
{
    if (!text) return nullptr;
    int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    auto* out = static_cast<wchar_t*>(malloc(sizeof(wchar_t) * n));
    if (!out) return nullptr;
    if (MultiByteToWideChar(codePage, 0, text, -1, out, n) <= 0) {
        free(out);
        return nullptr;
    }
    return out;
}

char* encodeText(const wchar_t* text, uint32_t codePage)
{
    if (!text) return nullptr;
    int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return nullptr;
    auto* out = static_cast<char*>(malloc(n));
    if (!out) return nullptr;
    if (WideCharToMultiByte(codePage, 0, text, -1, out, n, nullptr, nullptr) <= 0) {
        free(out);
        return nullptr;
    }
    return out;
}

uint32_t ansiToWide(const char* text, wchar_t* buffer, int* capacity)
{
    if (!text || !capacity) return rc::MissingArgument;
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, *capacity);
    // Failures return the system error code, so a buffer that is too small shows up as
    // ERROR_INSUFFICIENT_BUFFER and capacity keeps its value.
    if (n <= 0) return GetLastError();
    *capacity = n;
    return rc::Ok;
}

uint32_t wideToAnsi(const wchar_t* text, char* buffer, int* capacity)
{
    if (!text || !capacity) return rc::MissingArgument;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, *capacity, nullptr, nullptr);
    if (n <= 0) return GetLastError();
    *capacity = n;
    return rc::Ok;
}
