/*
 * Turns a licence file's bytes into what the licence page shows. RTF is kept byte for byte once
 * its opening marker checks out; anything else is decoded to wide text by decodeTextFile and given
 * CR LF line ends. loadLicenseText reads the whole file, picks the mode from a ".rtf" extension,
 * and frees the buffer after decoding.
 */
#include "app/LicenseText.h"
#include "platform/Buffers.h"
#include "platform/TextFileDecoding.h"

#include <windows.h>
#include <cwchar>

namespace {

constexpr size_t MaxLicenseBytes = 8u * 1024 * 1024;

bool endsWithNoCase(const wchar_t* text, const wchar_t* tail)
{
    const size_t length = wcslen(text), tailLength = wcslen(tail);
    // The match ignores case, so "LICENSE.RTF" counts as ending in ".rtf".
    return length >= tailLength && _wcsicmp(text + length - tailLength, tail) == 0;
}

// An edit control breaks lines only at CR LF.
std::wstring withCrLf(const std::wstring& text)
{
    std::wstring lines;
    lines.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // A CR LF pair becomes one CR LF, a lone CR or LF also becomes CR LF, and null characters
        // are dropped: "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n".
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
    // out is reset before this check, so every error after it leaves an empty, non-RTF result.
    if (length > MaxLicenseBytes) return ERROR_INVALID_DATA;
    if (rtf) {
        // A file named .rtf that lacks the marker is rejected rather than shown as text.
        if (length < 5 || memcmp(bytes, "{\\rtf", 5) != 0) return ERROR_INVALID_DATA;
        out->rtf = true;
        out->rtfBytes.assign(reinterpret_cast<const char*>(bytes), length);
        return ERROR_SUCCESS;
    }
    std::wstring text;
    if (!decodeTextFile(bytes, length, &text, nullptr)) return ERROR_INVALID_DATA;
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
    // The buffer is freed whatever decoding returned.
    freeBuffer(&bytes);
    return result;
}
