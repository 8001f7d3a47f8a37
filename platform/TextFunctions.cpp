/*
 * Bounded copy, append and format routines for narrow and wide text share templates, so each pair
 * behaves alike; comparisons, ASCII lowering and byte copies follow. Copies truncate silently yet
 * still report 1, while formatting reports 0 when its output is cut. copyBytesOut follows the
 * size-query pattern of asking first with a null buffer.
 */
#include "platform/TextFunctions.h"
#include "platform/CrtNames.h"
#include "platform/ResultCodes.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

template <class Char> size_t textLength(const Char* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

template <class Char> int copyBounded(Char* dest, size_t capacity, const Char* src)
{
    if (!dest || !src || capacity == 0) return 0;
    size_t n = 0;
    // Cuts the text to capacity - 1 characters and still returns 1: a capacity of 4 and "hello"
    // leave "hel".
    for (; n + 1 < capacity && src[n]; ++n) dest[n] = src[n];
    dest[n] = 0;
    return 1;
}

template <class Char> int appendBounded(Char* dest, size_t capacity, const Char* src)
{
    if (!dest || !src || capacity == 0) return 0;
    size_t used = 0;
    while (used < capacity && dest[used]) ++used;
    // With no NUL within capacity, nothing is written and 0 is returned. With capacity 8 and
    // "abc", up to four more characters fit.
    if (used >= capacity) return 0;
    return copyBounded(dest + used, capacity - used, src);
}

} // namespace

int copyText(char* dest, size_t capacity, const char* src)
{
    return copyBounded(dest, capacity, src);
}
int copyWideText(wchar_t* dest, size_t capacity, const wchar_t* src)
{
    return copyBounded(dest, capacity, src);
}
int appendText(char* dest, size_t capacity, const char* src)
{
    return appendBounded(dest, capacity, src);
}
int appendWideText(wchar_t* dest, size_t capacity, const wchar_t* src)
{
    return appendBounded(dest, capacity, src);
}

int formatTextV(char* dest, int capacity, const char* format, va_list args)
{
    if (!dest || !format || capacity <= 0) return 0;
    int n = _vsnprintf(dest, capacity - 1, format, args);
    // The count passed to the call excludes the last slot, which is set to NUL here so the buffer
    // ends even when the call fills every slot it was given. A capacity of 4 and "abcd" leave
    // "abc" and return 0.
    dest[capacity - 1] = 0;
    if (n < 0 || n > capacity - 1) return 0;
    dest[n] = 0;
    return 1;
}

int formatWideTextV(wchar_t* dest, int capacity, const wchar_t* format, va_list args)
{
    if (!dest || !format || capacity <= 0) return 0;
    int n = _vsnwprintf(dest, capacity - 1, format, args);
    dest[capacity - 1] = 0;
    if (n < 0 || n > capacity - 1) return 0;
    dest[n] = 0;
    return 1;
}

int formatText(char* dest, int capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int r = formatTextV(dest, capacity, format, args);
    va_end(args);
    return r;
}

int formatWideText(wchar_t* dest, int capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int r = formatWideTextV(dest, capacity, format, args);
    va_end(args);
    return r;
}

int compareTextNoCase(const char* a, const char* b)
{
    return _stricmp(a ? a : "", b ? b : "");
}

int compareWideTextNoCase(const wchar_t* a, const wchar_t* b)
{
    return _wcsicmp(a ? a : L"", b ? b : L"");
}

wchar_t* lowerAsciiWide(wchar_t* text, size_t count)
{
    if (!text || count == 0) return text;
    for (size_t i = 0; i < count && text[i]; ++i)
        if (text[i] >= L'A' && text[i] <= L'Z') text[i] = text[i] - L'A' + L'a';
    return text;
}

int copyBytes(void* dest, size_t capacity, const void* src, size_t length)
{
    if (length == 0) return 1;
    if (!dest) return 0;
    // A missing source or a short buffer zeroes all capacity bytes, so no partial copy stays
    // behind.
    if (!src || capacity < length) {
        memset(dest, 0, capacity);
        return 0;
    }
    memcpy(dest, src, length);
    return 1;
}

int fillBytes(void* buffer, int value, size_t length)
{
    if (buffer && length) memset(buffer, value, length);
    return 0;
}

uint32_t copyBytesOut(const void* src, uint32_t length, void* dest, uint32_t* capacity)
{
    if (!capacity) return rc::MissingArgument;
    // A null destination only asks for the size. A short destination gets the size needed: for
    // example, capacity 4 and length 10 become 10 with BufferTooSmall.
    if (!dest) {
        *capacity = length;
        return rc::Ok;
    }
    if (*capacity < length) {
        *capacity = length;
        return rc::BufferTooSmall;
    }
    if (length) memcpy(dest, src, length);
    *capacity = length;
    return rc::Ok;
}
