#include "package/PackageNames.h"

#include <cstdint>
#include <cwchar>

namespace packagenames {
namespace {

wchar_t upper(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
}

bool startsWith(const wchar_t* text, size_t length, const wchar_t* prefix)
{
    size_t n = wcslen(prefix);
    if (length < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (upper(text[i]) != prefix[i]) return false;
    }
    return true;
}

// Windows takes the part before the first dot, trailing spaces removed, as
// the device: "nul.txt", "Com1.tar.gz" and "CON .log" all open the device.
bool isDeviceName(const wchar_t* name, size_t length)
{
    size_t base = 0;
    while (base < length && name[base] != L'.') ++base;
    while (base > 0 && name[base - 1] == L' ') --base;
    if (base == 3) {
        for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"}) {
            if (startsWith(name, base, device)) return true;
        }
        return false;
    }
    if (base == 4 && (startsWith(name, base, L"COM") || startsWith(name, base, L"LPT"))) {
        wchar_t digit = name[3];
        return (digit >= L'1' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return (base == 6 && startsWith(name, base, L"CONIN$")) || (base == 7 && startsWith(name, base, L"CONOUT$"));
}

// A wchar_t is a UTF-16 unit on Windows and a whole code point elsewhere.
size_t utf16Length(const wchar_t* text, size_t length)
{
    size_t units = length;
    if (sizeof(wchar_t) > 2) {
        for (size_t i = 0; i < length; ++i) units += (uint32_t(text[i]) >> 16) != 0 ? 1 : 0;
    }
    return units;
}

} // namespace

std::string nameProblem(const wchar_t* name, size_t length)
{
    if (length == 0) return "an empty name";
    if ((length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.'))
        return "a relative name (. or ..)";
    for (size_t i = 0; i < length; ++i) {
        wchar_t c = name[i];
        if (c < 0x20) return "a control character";
        if (c < 0x80 && wcschr(L"<>:\"/\\|?*", c)) return std::string("the character ") + char(c);
    }
    if (name[length - 1] == L'.') return "a trailing dot";
    if (name[length - 1] == L' ') return "a trailing space";
    if (isDeviceName(name, length)) return "a device name";
    if (utf16Length(name, length) > MaxNameLength)
        return "longer than " + std::to_string(MaxNameLength) + " characters";
    return std::string();
}

std::string nameProblem(const char* name, size_t length)
{
    // Without the code page, a byte from 0x80 up may lead a double-byte
    // character whose second byte looks like ASCII (0x5C or 0x7C in GBK,
    // Big5 and Shift-JIS): that byte is not judged as a character. Whoever
    // reads the name judges it again in Unicode.
    std::wstring wide(length, L'\0');
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        wide[i] = wchar_t(c);
        if (c >= 0x80 && i + 1 < length && static_cast<unsigned char>(name[i + 1]) >= 0x40) wide[++i] = L'x';
    }
    return nameProblem(wide.data(), length);
}

std::string pathProblem(const wchar_t* path, size_t length)
{
    if (utf16Length(path, length) > MaxPathLength)
        return "a path longer than " + std::to_string(MaxPathLength) + " characters";
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && path[i] != L'\\') continue;
        std::string problem = nameProblem(path + start, i - start);
        if (!problem.empty()) return problem;
        start = i + 1;
    }
    return std::string();
}

} // namespace packagenames
