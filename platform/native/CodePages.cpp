// Code-page conversions of a native build through iconv. Wide text here is
// the host's wchar_t (UTF-32 on Linux). The ANSI code page is Windows-1252, a
// Western system's.
#include "platform/CodePages.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"

#include <iconv.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// charsetOf substitutes this for kAnsiCodePage, so ANSI text here is always read and written as
// CP1252.
constexpr uint32_t kHostAnsiCodePage = 1252;
constexpr uint32_t kInsufficientBuffer = 122; // ERROR_INSUFFICIENT_BUFFER
// ansiToWide and wideToAnsi report this when decodeText or encodeText gives nothing.
constexpr uint32_t kNoUnicodeTranslation = 1113;

// Maps a code page to an iconv charset name: UTF-8 by name, and any other as CP followed by its
// number, for example 936 to CP936.
std::string charsetOf(uint32_t codePage)
{
    if (codePage == kAnsiCodePage) codePage = kHostAnsiCodePage;
    if (codePage == kUtf8CodePage) return "UTF-8";
    return "CP" + std::to_string(codePage);
}

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open signals failure with (iconv_t)-1, which the destructor must not close.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; an input unit the target cannot take (or an
    // invalid or cut sequence) is skipped and `replacement` written instead.
    bool run(const char* in, size_t inLength, size_t unit, const std::string& replacement, std::string& out)
    {
        char* src = const_cast<char*>(in);
        size_t left = inLength;
        char chunk[256];
        while (left > 0) {
            char* dst = chunk;
            size_t room = sizeof chunk;
            const size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(chunk, dst - chunk);
            if (r != static_cast<size_t>(-1)) continue;
            // E2BIG only means the chunk is full. What fitted has already been appended, so the
            // loop goes on with the rest.
            if (errno == E2BIG) continue;
            if (errno != EILSEQ && errno != EINVAL) return false;
            out += replacement;
            // unit is 1 for narrow input and sizeof(wchar_t) for wide input, so either a bad byte
            // or a whole bad character is skipped. For example, A followed by byte 0xFF, read as
            // UTF-8, becomes A and U+FFFD.
            const size_t skip = unit < left ? unit : left;
            src += skip;
            left -= skip;
            // Resets the conversion state after a skip so the next unit starts clean.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = chunk;
        size_t room = sizeof chunk;
        // Flushes into the output any final shift sequence the target needs.
        iconv(cd_, nullptr, nullptr, &dst, &room);
        out.append(chunk, dst - chunk);
        return true;
    }

private:
    iconv_t cd_;
};

std::string wideBytes(wchar_t c)
{
    // The replacement must be in the output's own bytes, which for WCHAR_T are those of a host
    // wchar_t.
    return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

} // namespace

wchar_t* decodeText(const char* text, uint32_t codePage)
{
    if (!text) return nullptr;
    Converter converter("WCHAR_T", charsetOf(codePage).c_str());
    if (!converter.ok()) return nullptr;
    std::string out;
    if (!converter.run(text, strlen(text), 1, wideBytes(L'\xFFFD'), out)) return nullptr;
    // The output is raw wchar_t bytes, so its size divided by sizeof(wchar_t) gives the character
    // count.
    const size_t count = out.size() / sizeof(wchar_t);
    auto* wide = static_cast<wchar_t*>(malloc(sizeof(wchar_t) * (count + 1)));
    if (!wide) return nullptr;
    memcpy(wide, out.data(), count * sizeof(wchar_t));
    wide[count] = 0;
    return wide;
}

char* encodeText(const wchar_t* text, uint32_t codePage)
{
    if (!text) return nullptr;
    const std::string charset = charsetOf(codePage);
    Converter converter(charset.c_str(), "WCHAR_T");
    if (!converter.ok()) return nullptr;
    // As Windows does: U+FFFD for what UTF-8 cannot hold (lone surrogates), "?" elsewhere.
    const std::string replacement = codePage == kUtf8CodePage ? "\xEF\xBF\xBD" : "?";
    std::string out;
    // The input length is given in bytes, so wcslen is scaled by sizeof(wchar_t).
    if (!converter.run(reinterpret_cast<const char*>(text), wcslen(text) * sizeof(wchar_t), sizeof(wchar_t),
                       replacement, out))
        return nullptr;
    auto* narrow = static_cast<char*>(malloc(out.size() + 1));
    if (!narrow) return nullptr;
    memcpy(narrow, out.data(), out.size());
    narrow[out.size()] = 0;
    return narrow;
}

uint32_t ansiToWide(const char* text, wchar_t* buffer, int* capacity)
{
    if (!text || !capacity) return rc::MissingArgument;
    wchar_t* wide = decodeText(text, kAnsiCodePage);
    if (!wide) return kNoUnicodeTranslation;
    const int n = static_cast<int>(wcslen(wide)) + 1;
    uint32_t result = rc::Ok;
    // A null buffer or a non-positive capacity is a size query: capacity becomes n, which counts
    // the NUL, so "abc" gives 4.
    if (buffer && *capacity > 0) {
        // A buffer that is too small returns insufficient-buffer and leaves capacity as it was,
        // for example 3 for "abc".
        if (n > *capacity)
            result = kInsufficientBuffer;
        else
            wmemcpy(buffer, wide, n);
    }
    free(wide);
    if (result == rc::Ok) *capacity = n;
    return result;
}

uint32_t wideToAnsi(const wchar_t* text, char* buffer, int* capacity)
{
    if (!text || !capacity) return rc::MissingArgument;
    char* narrow = encodeText(text, kAnsiCodePage);
    if (!narrow) return kNoUnicodeTranslation;
    const int n = static_cast<int>(strlen(narrow)) + 1;
    uint32_t result = rc::Ok;
    // The same size-query and short-buffer rules as ansiToWide apply, with n counting bytes.
    if (buffer && *capacity > 0) {
        if (n > *capacity)
            result = kInsufficientBuffer;
        else
            memcpy(buffer, narrow, n);
    }
    free(narrow);
    if (result == rc::Ok) *capacity = n;
    return result;
}
