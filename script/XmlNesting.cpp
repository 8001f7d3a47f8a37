// The scan follows TinyXML 2.6's reading of a text wherever that reading
// succeeds; where TinyXML reports an error it stops parsing, so what the scan
// makes of the rest cannot deepen any parse.
#include "script/XmlNesting.h"

#include <cctype>
#include <cstring>

namespace {

bool isSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// Letters by the parser's rule: every byte from 127 up counts as one.
bool isNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || isalpha(u) || c == '_';
}

bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':';
}

bool startsWithNoCase(const char* p, const char* prefix)
{
    for (; *prefix; ++p, ++prefix)
        if (!*p || tolower(static_cast<unsigned char>(*p)) != *prefix) return false;
    return true;
}

const char* skipSpace(const char* p)
{
    while (isSpace(*p)) ++p;
    return p;
}

// Just after the first `terminator` at or after `p`, or the end of the text.
const char* skipPast(const char* p, const char* terminator)
{
    const char* found = strstr(p, terminator);
    return found ? found + strlen(terminator) : p + strlen(p);
}

// Length of the sequence the parser reads for a lead byte in UTF-8 mode.
int sequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// Whether some byte that announces a multi-byte sequence has "<" or a quote
// among the bytes it announces, or the text holds one of the three sequences
// (EF BB BF, EF BF BE, EF BF BF) the parser skips as white space in UTF-8
// mode but not before it knows the encoding.
bool hidesMarkup(const char* text)
{
    for (const char* p = text; *p; ++p) {
        if (static_cast<unsigned char>(p[0]) == 0xEF && p[1] &&
            ((static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF) ||
             (static_cast<unsigned char>(p[1]) == 0xBF && (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE)))
            return true;
        const int length = sequenceLength(static_cast<unsigned char>(*p));
        for (int k = 1; k < length && p[k]; ++k)
            if (p[k] == '<' || p[k] == '"' || p[k] == '\'') return true;
    }
    return false;
}

// An attribute "name = value" at `p` (the name's first byte): just after
// it, or null where the parser fails. `value`/`valueLength` receive a
// quoted value's bytes.
const char* skipAttribute(const char* p, const char** value = nullptr, size_t* valueLength = nullptr)
{
    if (!isNameStart(*p)) return nullptr;
    while (isNameChar(*p)) ++p;
    p = skipSpace(p);
    if (*p != '=') return nullptr;
    p = skipSpace(p + 1);
    if (*p == '"' || *p == '\'') {
        const char* end = strchr(p + 1, *p);
        if (!end) return nullptr;
        if (value) {
            *value = p + 1;
            *valueLength = size_t(end - p - 1);
        }
        return end + 1;
    }
    while (*p && !isSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '"' || *p == '\'') return nullptr;
        ++p;
    }
    return p;
}

// A declaration "<?xml ...>" at `p`: just after it, or null where the parser
// fails. The parser reads only version, encoding and standalone as
// attributes (their values may hold ">"); anything else up to a space or ">".
const char* skipXmlDeclaration(const char* p)
{
    p += 5;
    while (*p) {
        if (*p == '>') return p + 1;
        p = skipSpace(p);
        if (!*p) break;
        if (startsWithNoCase(p, "version") || startsWithNoCase(p, "encoding") ||
            startsWithNoCase(p, "standalone")) {
            p = skipAttribute(p);
            if (!p) return nullptr;
        } else {
            while (*p && *p != '>' && !isSpace(*p)) ++p;
        }
    }
    return p;
}

// The tag of an element after its "<": just after its ">", with `empty` for
// "/>". Quotes count only where the parser reads a quoted value; where it
// would fail, the scan stops at the first ">".
const char* skipStartTag(const char* p, bool* empty)
{
    *empty = false;
    while (isNameChar(*p)) ++p;
    for (;;) {
        p = skipSpace(p);
        if (!*p) return p;
        if (*p == '/') {
            *empty = p[1] == '>';
            return skipPast(p, ">");
        }
        if (*p == '>') return p + 1;
        const char* next = skipAttribute(p);
        if (!next) return skipPast(p, ">");
        p = next;
    }
}

// Whether the first node is the declaration of a legacy (not UTF-8)
// encoding, written plainly: version, encoding and standalone with quoted
// values, nothing else.
bool declaresLegacyEncoding(const char* text)
{
    const char* p = skipSpace(text);
    if (!startsWithNoCase(p, "<?xml") || !isSpace(p[5])) return false;
    p += 5;
    bool legacy = false;
    for (;;) {
        p = skipSpace(p);
        if (strncmp(p, "?>", 2) == 0) return legacy;
        const bool isEncoding = strncmp(p, "encoding", 8) == 0 && !isNameChar(p[8]);
        if (!isEncoding && !(strncmp(p, "version", 7) == 0 && !isNameChar(p[7])) &&
            !(strncmp(p, "standalone", 10) == 0 && !isNameChar(p[10])))
            return false;
        const char* value = nullptr;
        size_t length = 0;
        p = skipAttribute(p, &value, &length);
        if (!p || !value) return false;
        if (isEncoding) {
            if (length == 0 || memchr(value, '&', length)) return false;
            legacy = !startsWithNoCase(value, "utf-8") && !startsWithNoCase(value, "utf8");
        }
    }
}

} // namespace

XmlScan scanXmlNesting(const char* text, uint32_t maxDepth, uint32_t* deepest)
{
    if (deepest) *deepest = 0;
    if (!text) return XmlScan::Within;
    if (!declaresLegacyEncoding(text) && hidesMarkup(text)) return XmlScan::HiddenMarkup;

    uint32_t depth = 0;
    uint32_t maximum = 0;
    for (const char* p = text; (p = strchr(p, '<')) != nullptr;) {
        if (strncmp(p, "<!--", 4) == 0) {
            p = skipPast(p + 4, "-->");
        } else if (strncmp(p, "<![CDATA[", 9) == 0) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWithNoCase(p, "<?xml")) {
            p = skipXmlDeclaration(p);
            if (!p) break; // the parser stops here
        } else if (p[1] == '/') {
            if (depth > 0) --depth;
            p = skipPast(p + 2, ">");
        } else if (isNameStart(p[1])) {
            bool empty = false;
            p = skipStartTag(p + 1, &empty);
            if (depth + 1 > maximum) maximum = depth + 1;
            if (maximum > maxDepth) break;
            if (!empty) ++depth;
        } else {
            p = skipPast(p + 1, ">"); // "<!...>", "<?...>" and other unknown forms
        }
    }
    if (deepest) *deepest = maximum;
    return maximum > maxDepth ? XmlScan::TooDeep : XmlScan::Within;
}
