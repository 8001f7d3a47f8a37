// Text-file decoding (the wizard's licence page) against the facts any
// decoding must keep: a UTF-16 file gives one character per non-zero unit
// and only an odd length fails; valid UTF-8 decodes to exactly the text that
// encodes back to its non-zero bytes; anything else is read in the ANSI code
// page, or fails only behind a UTF-8 mark.
#include "fuzz/FuzzCheck.h"
#include "platform/CodePages.h"
#include "platform/TextFileDecoding.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    std::wstring text;
    TextFileEncoding encoding = TextFileEncoding::Ansi;
    const bool decoded = decodeTextFile(data, size, &text, &encoding);
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (utf16) {
        FUZZ_CHECK(decoded == (size % 2 == 0));
        if (!decoded) return 0;
        size_t units = 0;
        for (size_t i = 2; i + 1 < size; i += 2) units += (data[i] || data[i + 1]) ? 1 : 0;
        FUZZ_CHECK(text.size() == units);
        return 0;
    }
    const size_t mark = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    const bool utf8 = isValidUtf8(data + mark, size - mark);
    FUZZ_CHECK(decoded == (utf8 || mark == 0));
    if (!decoded) return 0;
    FUZZ_CHECK(encoding == (utf8 ? TextFileEncoding::Utf8 : TextFileEncoding::Ansi));
    for (wchar_t c : text) FUZZ_CHECK(c != 0);
    if (!utf8) return 0;
    std::string expected;
    for (size_t i = mark; i < size; ++i)
        if (data[i]) expected += static_cast<char>(data[i]);
    char* back = encodeText(text.c_str(), kUtf8CodePage);
    FUZZ_CHECK(back != nullptr || text.empty());
    FUZZ_CHECK(std::string(back ? back : "") == expected);
    free(back);
    return 0;
}
