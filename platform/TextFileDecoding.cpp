/*
 * Turns a text file's bytes into wide text. It first looks for a byte-order mark, then checks for
 * strict UTF-8, and otherwise falls back to the ANSI code page. Narrow bytes go through decodeText
 * after their zero bytes are dropped.
 */
#include "platform/TextFileDecoding.h"
#include "platform/CodePages.h"

#include <cstdlib>
#include <cstring>

namespace {

// Leaves text untouched and succeeds when only zero bytes remain. Otherwise text takes the decoded
// copy, and decodeText's buffer is freed afterwards.
bool decodeNarrow(const unsigned char* bytes, size_t length, uint32_t codePage, std::wstring* text)
{
    std::string narrow;
    narrow.reserve(length);
    for (size_t i = 0; i < length; ++i)
        if (bytes[i]) narrow += static_cast<char>(bytes[i]);
    if (narrow.empty()) return true;
    wchar_t* wide = decodeText(narrow.c_str(), codePage);
    if (!wide) return false;
    *text = wide;
    free(wide);
    return true;
}

} // namespace

bool isValidUtf8(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        size_t count = 0;
        unsigned long point = 0, least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            count = 1, point = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            count = 2, point = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            count = 3, point = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // All count continuation bytes must lie before the end, so E2 82 as the last two bytes
        // fails here.
        if (length - i <= count) return false;
        for (size_t k = 1; k <= count; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            point = (point << 6) | (bytes[i + k] & 0x3F);
        }
        // This catches overlong forms (C0 80 gives 0, below 0x80), leads F5 to F7 (above 0x10FFFF)
        // and encoded surrogates (ED A0 80 gives 0xD800).
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += count + 1;
    }
    return true;
}

bool decodeTextFile(const unsigned char* bytes, size_t length, std::wstring* text, TextFileEncoding* encoding)
{
    if (!text || (!bytes && length)) return false;
    text->clear();
    TextFileEncoding found = TextFileEncoding::Utf8;
    if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        if (length % 2) return false;
        const bool bigEndian = bytes[0] == 0xFE;
        found = bigEndian ? TextFileEncoding::Utf16BigEndian : TextFileEncoding::Utf16LittleEndian;
        text->reserve(length / 2);
        for (size_t i = 2; i + 1 < length; i += 2) {
            const unsigned unit = bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8);
            if (unit) *text += static_cast<wchar_t>(unit);
        }
    } else {
        const size_t mark = length >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        // Plain ASCII passes this check, so it is reported as Utf8, and so is an empty file.
        if (isValidUtf8(bytes + mark, length - mark)) {
            if (!decodeNarrow(bytes + mark, length - mark, kUtf8CodePage, text)) return false;
        } else {
            // A UTF-8 mark is trusted: if the bytes after it fail the check, the whole file fails
            // rather than being read as ANSI.
            if (mark) return false;
            found = TextFileEncoding::Ansi;
            if (!decodeNarrow(bytes, length, kAnsiCodePage, text)) return false;
        }
    }
    if (encoding) *encoding = found;
    return true;
}
