/*
 * Encodes the text, decodes the result back, and keeps the narrow text only if it matches the
 * input exactly. Otherwise it frees both copies and returns null.
 */
#include "platform/CodePages.h"

#include <cstdlib>
#include <cwchar>

char* encodeTextExactly(const wchar_t* text, uint32_t codePage)
{
    char* narrow = encodeText(text, codePage);
    if (!narrow) return nullptr;
    wchar_t* back = decodeText(narrow, codePage);
    const bool same = back && wcscmp(back, text) == 0;
    free(back);
    if (same) return narrow;
    free(narrow);
    return nullptr;
}
