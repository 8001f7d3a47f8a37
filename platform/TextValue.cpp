/*
 * Keeps one wide string as the source of truth and rebuilds both narrow renderings after each
 * change. Every append concatenates into a new malloc'd buffer, which adoptWide takes over and
 * encodes for both the ANSI code page and the coded code page. Assignments build a temporary and
 * move it in, so a source that points into this value's own buffers is read before those buffers
 * are freed. An encoding failure empties the value, and an empty value holds three null pointers.
 */
#include "platform/TextValue.h"
#include "platform/CodePages.h"
#include "platform/TextFunctions.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <utility>

namespace {

// A null first part counts as empty. The result is malloc'd and owned by the caller.
wchar_t* concat(const wchar_t* a, const wchar_t* b)
{
    size_t la = a ? wcslen(a) : 0;
    size_t lb = wcslen(b);
    auto* out = static_cast<wchar_t*>(malloc(sizeof(wchar_t) * (la + lb + 1)));
    if (!out) return nullptr;
    if (la) wmemcpy(out, a, la);
    wmemcpy(out + la, b, lb + 1);
    return out;
}

} // namespace

TextValue::TextValue(const char* text, uint32_t sourceCodePage, uint32_t codedCodePage)
{
    appendNarrow(text, sourceCodePage, codedCodePage);
}

TextValue::TextValue(const wchar_t* text, uint32_t codedCodePage)
{
    appendWide(text, codedCodePage);
}

TextValue::TextValue(int value)
{
    // Sixteen characters hold the longest int, -2147483648, together with its NUL.
    char buffer[16];
    formatText(buffer, sizeof buffer, "%d", value);
    appendNarrow(buffer, kAnsiCodePage, Utf8);
}

TextValue::TextValue(const TextValue& other)
{
    append(other);
}

TextValue::TextValue(TextValue&& other) noexcept
    : wide_(std::exchange(other.wide_, nullptr)), ansi_(std::exchange(other.ansi_, nullptr)),
      coded_(std::exchange(other.coded_, nullptr)), codePage_(std::exchange(other.codePage_, Utf8))
{
}

TextValue::~TextValue()
{
    clear();
}

TextValue& TextValue::operator=(const char* ansiText)
{
    // The source may be our own ANSI or coded text; keep it alive until the
    // copy is made.
    TextValue copy(ansiText, kAnsiCodePage, Utf8);
    *this = std::move(copy);
    return *this;
}

TextValue& TextValue::operator=(const wchar_t* text)
{
    // The source may be our own text; keep it alive until the copy is made.
    TextValue copy(text, Utf8);
    *this = std::move(copy);
    return *this;
}

TextValue& TextValue::operator=(const TextValue& other)
{
    if (this != &other) {
        TextValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TextValue& TextValue::operator=(TextValue&& other) noexcept
{
    if (this != &other) {
        clear();
        wide_ = std::exchange(other.wide_, nullptr);
        ansi_ = std::exchange(other.ansi_, nullptr);
        coded_ = std::exchange(other.coded_, nullptr);
        codePage_ = std::exchange(other.codePage_, Utf8);
    }
    return *this;
}

void TextValue::clear()
{
    free(wide_);
    free(ansi_);
    free(coded_);
    wide_ = nullptr;
    ansi_ = nullptr;
    coded_ = nullptr;
    codePage_ = Utf8;
}

size_t TextValue::length() const
{
    return wide_ ? wcslen(wide_) : 0;
}

void TextValue::adoptWide(wchar_t* text, uint32_t codedCodePage)
{
    // Clearing first also drops the old text, so if either encoding fails the value ends up empty
    // rather than keeping its previous content.
    clear();
    wide_ = text;
    ansi_ = encodeText(wide_, kAnsiCodePage);
    coded_ = encodeText(wide_, codedCodePage);
    if (!ansi_ || !coded_) {
        clear();
        return;
    }
    codePage_ = codedCodePage;
}

void TextValue::appendNarrow(const char* text, uint32_t sourceCodePage, uint32_t codedCodePage)
{
    if (!text || !*text) return;
    wchar_t* converted = decodeText(text, sourceCodePage);
    if (!converted) return;
    appendWide(converted, codedCodePage);
    free(converted);
}

void TextValue::appendWide(const wchar_t* text, uint32_t codedCodePage)
{
    if (!text || !*text) return;
    // The joined text is built before adoptWide frees the old wide text it was made from.
    wchar_t* joined = concat(wide_, text);
    if (!joined) return;
    adoptWide(joined, codedCodePage);
}

void TextValue::append(const TextValue& other)
{
    // A self-append reads from a copy, whose buffers outlive the clear inside adoptWide.
    if (this == &other) {
        TextValue copy(other);
        appendWide(copy.wide(), copy.codePage());
        return;
    }
    appendWide(other.wide(), other.codePage());
}

bool TextValue::render(uint32_t codePage)
{
    if (empty()) return false;
    // Only the coded rendering changes here. On failure the old rendering and code page stay as
    // they were.
    if (codePage == codePage_) return true;
    char* coded = encodeText(wide_, codePage);
    if (!coded) return false;
    free(coded_);
    coded_ = coded;
    codePage_ = codePage;
    return true;
}

void TextValue::replaceAll(const wchar_t* pattern, const wchar_t* replacement)
{
    if (!pattern || !*pattern || empty()) return;
    if (!replacement) replacement = L"";
    const size_t patternLength = wcslen(pattern);
    std::wstring result;
    const wchar_t* rest = wide_;
    // Matches are found left to right and do not overlap: "aaa" with "aa" replaced by "b" gives
    // "ba".
    for (const wchar_t* hit; (hit = wcsstr(rest, pattern)) != nullptr; rest = hit + patternLength) {
        result.append(rest, hit);
        result.append(replacement);
    }
    result.append(rest);
    // The code page survives the clear. If the result is empty, appendWide adds nothing and the
    // value stays empty.
    uint32_t codePage = codePage_;
    clear();
    appendWide(result.c_str(), codePage);
}

void TextValue::replaceAll(const char* ansiPattern, const char* ansiReplacement)
{
    // Unlike the wide form, this does nothing when the replacement is empty or null.
    if (!ansiPattern || !*ansiPattern || !ansiReplacement || !*ansiReplacement) return;
    wchar_t* pattern = decodeText(ansiPattern, kAnsiCodePage);
    wchar_t* replacement = decodeText(ansiReplacement, kAnsiCodePage);
    if (pattern && replacement) replaceAll(pattern, replacement);
    free(pattern);
    free(replacement);
}

void TextValue::replaceAll(const TextValue& pattern, const TextValue& replacement)
{
    TextValue p(pattern), r(replacement); // either may alias *this
    // An empty pattern value passes an empty string, which the wide form ignores.
    replaceAll(p.wide(), r.wide());
}
