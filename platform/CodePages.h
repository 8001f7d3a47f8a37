#pragma once
#include <cstdint>

// Conversions between narrow text in a code page and wide text. Code page 0
// is the system's ANSI code page. Results are new zero-terminated texts the
// caller frees with free(); none when the code page is unknown, the input is
// missing or memory runs out.
constexpr uint32_t kAnsiCodePage = 0;
constexpr uint32_t kUtf8CodePage = 65001;

// Bytes the code page has no character for become replacement characters.
wchar_t* decodeText(const char* text, uint32_t codePage);
// Characters the code page cannot hold become its default character (or a
// near look-alike, as the system chooses).
char* encodeText(const wchar_t* text, uint32_t codePage);
// Only when the narrow text reads back as exactly `text`: a replaced or
// look-alike character would make a path name another file. Judged by the
// round trip rather than by conversion flags, which some systems reject
// (UTF-8 as the ANSI code page, Windows XP).
char* encodeTextExactly(const wchar_t* text, uint32_t codePage);
