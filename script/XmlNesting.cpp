#include "script/XmlNesting.h"

#include <cstring>

namespace {

// The position just after the first `terminator` at or after `p`, or the end.
const char* skipPast(const char* p, const char* terminator)
{
    const char* found = strstr(p, terminator);
    return found ? found + strlen(terminator) : p + strlen(p);
}

// The end of a tag that starts at `p` (after "<"): just after its ">", with
// quoted attribute values skipped whole. `empty` tells "/>" endings.
const char* skipTag(const char* p, bool* empty)
{
    char quote = 0;
    char last = 0;
    for (; *p; ++p) {
        if (quote) {
            if (*p == quote) quote = 0;
            continue;
        }
        if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (*p == '>') {
            *empty = last == '/';
            return p + 1;
        }
        last = *p;
    }
    *empty = true; // cut off: it opens nothing the parser would keep
    return p;
}

// A declaration such as <!DOCTYPE ...> with its bracketed internal subset.
const char* skipDeclaration(const char* p)
{
    int brackets = 0;
    for (; *p; ++p) {
        if (*p == '[') ++brackets;
        if (*p == ']' && brackets > 0) --brackets;
        if (*p == '>' && brackets == 0) return p + 1;
    }
    return p;
}

} // namespace

bool xmlNestingWithin(const char* text, uint32_t maxDepth)
{
    if (!text) return true;
    uint32_t depth = 0;
    for (const char* p = text; (p = strchr(p, '<')) != nullptr;) {
        if (strncmp(p, "<!--", 4) == 0) {
            p = skipPast(p + 4, "-->");
        } else if (strncmp(p, "<![CDATA[", 9) == 0) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '?') {
            p = skipPast(p + 2, "?>");
        } else if (p[1] == '!') {
            p = skipDeclaration(p + 2);
        } else if (p[1] == '/') {
            if (depth > 0) --depth;
            p = skipPast(p + 2, ">");
        } else {
            bool empty = false;
            p = skipTag(p + 1, &empty);
            if (!empty && ++depth > maxDepth) return false;
        }
    }
    return true;
}
