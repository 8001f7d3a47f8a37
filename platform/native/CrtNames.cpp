/*
 * Supplies Microsoft C runtime formatting and case-insensitive comparison functions on top of the
 * standard C library. Each formatting function renders the whole result into a temporary buffer.
 * copyCounted then applies the Microsoft rule for a result that fills or overflows the caller's
 * buffer. The wide function first rewrites its format, so that Microsoft's wide meaning of string
 * and character conversions holds. The comparisons fold only ASCII letters.
 */
#include "platform/CrtNames.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Only A to Z fold; every other byte or wide unit compares as it is.
template <class Char> Char foldAscii(Char c)
{
    return c >= 'A' && c <= 'Z' ? Char(c - 'A' + 'a') : c;
}

// Returns -1, 0 or 1 at the first differing folded unit. For example, "Abc" against "abd" matches
// a and b, then c < d gives -1. Narrow callers pass unsigned char, so bytes above 127 sort after
// ASCII.
template <class Char> int compareFolded(const Char* a, const Char* b)
{
    for (;; ++a, ++b) {
        const auto ca = static_cast<unsigned long>(foldAscii(*a));
        const auto cb = static_cast<unsigned long>(foldAscii(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

// In a Microsoft wide format %s, %c and %S name wide arguments; the C library
// reads them as narrow unless written %ls and %lc.
std::wstring standardWideFormat(const wchar_t* format)
{
    std::wstring out;
    for (const wchar_t* p = format; *p; ++p) {
        out += *p;
        if (*p != L'%') continue;
        if (p[1] == L'%') {
            out += *++p;
            continue;
        }
        while (p[1] && wcschr(L"-+ #0123456789.*", p[1])) out += *++p;
        // A length modifier already fixes the argument type, so only w becomes l and the
        // conversion letter after it is copied as it stands: "%ws" becomes "%ls", "%hs" stays.
        if (p[1] == L'h' || p[1] == L'l' || p[1] == L'w') {
            out += p[1] == L'w' ? L'l' : p[1];
            ++p;
            if (p[1]) out += *++p;
            continue;
        }
        // Bare s and c, and S and C, all become ls and lc. For example, "%-5S" becomes "%-5ls".
        if (p[1] == L's' || p[1] == L'c' || p[1] == L'S' || p[1] == L'C') {
            out += L'l';
            out += p[1] == L'S' ? L's' : (p[1] == L'C' ? L'c' : p[1]);
            ++p;
        }
    }
    return out;
}

// Up to `count` characters of the whole result, terminated only when room
// is left; -1 when the result did not fit.
template <class Char> int copyCounted(Char* buffer, size_t count, const Char* whole, size_t length)
{
    // With count 4 and length 6, four characters are copied, no terminator is written and the
    // result is -1. With length 4, four characters are copied, there is still no terminator, and
    // the result is 4.
    const size_t copied = length < count ? length : count;
    for (size_t i = 0; i < copied; ++i) buffer[i] = whole[i];
    if (length < count) buffer[length] = 0;
    return length <= count ? static_cast<int>(length) : -1;
}

} // namespace

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    // Measuring consumes its own copy of the arguments, so args is still whole for the real call.
    const int needed = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) return -1;
    std::vector<char> whole(static_cast<size_t>(needed) + 1);
    vsnprintf(whole.data(), whole.size(), format, args);
    return copyCounted(buffer, count, whole.data(), static_cast<size_t>(needed));
}

int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args)
{
    const std::wstring standard = standardWideFormat(format);
    // vswprintf cannot measure: grow until the result fits.
    for (size_t size = 256; size <= (size_t(1) << 24); size *= 2) {
        std::vector<wchar_t> whole(size);
        va_list attempt;
        // Each attempt needs a fresh copy, because a failed vswprintf has consumed the one it was
        // given.
        va_copy(attempt, args);
        const int n = vswprintf(whole.data(), size, standard.c_str(), attempt);
        va_end(attempt);
        // Any negative result is retried at double the size, from 256 up to 1 << 24 units; past
        // that the function gives -1.
        if (n >= 0) return copyCounted(buffer, count, whole.data(), static_cast<size_t>(n));
    }
    return -1;
}

int _stricmp(const char* a, const char* b)
{
    return compareFolded(reinterpret_cast<const unsigned char*>(a),
                         reinterpret_cast<const unsigned char*>(b));
}

int _wcsicmp(const wchar_t* a, const wchar_t* b)
{
    return compareFolded(a, b);
}
