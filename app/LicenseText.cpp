#include "app/LicenseText.h"
#include "platform/Buffers.h"

#include <windows.h>
#include <cwchar>

namespace {

constexpr size_t MaxLicenseBytes = 8u * 1024 * 1024;

bool endsWithNoCase(const wchar_t* text, const wchar_t* tail)
{
    const size_t length = wcslen(text), tailLength = wcslen(tail);
    return length >= tailLength && _wcsicmp(text + length - tailLength, tail) == 0;
}

bool decodeCodePage(const unsigned char* bytes, size_t length, UINT codePage, DWORD flags, std::wstring* out)
{
    if (length == 0) return true;
    const int count = MultiByteToWideChar(codePage, flags, reinterpret_cast<const char*>(bytes),
                                          static_cast<int>(length), nullptr, 0);
    if (count <= 0) return false;
    out->resize(static_cast<size_t>(count));
    return MultiByteToWideChar(codePage, flags, reinterpret_cast<const char*>(bytes),
                               static_cast<int>(length), &(*out)[0], count) == count;
}

// An edit control breaks lines only at CR LF.
std::wstring withCrLf(const std::wstring& text)
{
    std::wstring lines;
    lines.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            lines += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else if (c == L'\n') {
            lines += L"\r\n";
        } else if (c != 0) {
            lines += c;
        }
    }
    return lines;
}

} // namespace

uint32_t decodeLicenseText(const unsigned char* bytes, size_t length, bool rtf, LicenseText* out)
{
    if (!out || (!bytes && length)) return ERROR_INVALID_PARAMETER;
    *out = LicenseText();
    if (length > MaxLicenseBytes) return ERROR_INVALID_DATA;
    if (rtf) {
        if (length < 5 || memcmp(bytes, "{\\rtf", 5) != 0) return ERROR_INVALID_DATA;
        out->rtf = true;
        out->rtfBytes.assign(reinterpret_cast<const char*>(bytes), length);
        return ERROR_SUCCESS;
    }
    std::wstring text;
    if (length >= 2 && (bytes[0] == 0xFF && bytes[1] == 0xFE || bytes[0] == 0xFE && bytes[1] == 0xFF)) {
        if (length % 2) return ERROR_INVALID_DATA;
        const bool bigEndian = bytes[0] == 0xFE;
        for (size_t i = 2; i + 1 < length; i += 2)
            text += static_cast<wchar_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1]
                                                   : bytes[i] | (bytes[i + 1] << 8));
    } else {
        const size_t mark = length >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        if (!decodeCodePage(bytes + mark, length - mark, CP_UTF8, MB_ERR_INVALID_CHARS, &text)) {
            if (mark || !decodeCodePage(bytes, length, CP_ACP, 0, &text)) return ERROR_INVALID_DATA;
        }
    }
    out->text = withCrLf(text);
    return ERROR_SUCCESS;
}

uint32_t loadLicenseText(const wchar_t* path, LicenseText* out)
{
    if (!path || !*path || !out) return ERROR_INVALID_PARAMETER;
    unsigned char* bytes = nullptr;
    uint32_t length = 0;
    const uint32_t read = readWholeFile(path, &bytes, &length);
    if (read != 0) return read;
    const uint32_t result = decodeLicenseText(bytes, length, endsWithNoCase(path, L".rtf"), out);
    freeBuffer(&bytes);
    return result;
}
