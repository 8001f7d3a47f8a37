// A native build names files in UTF-8.
#include "platform/WideFiles.h"
#include "platform/CodePages.h"

#include <cstdlib>
#include <string>

FILE* openWideFile(const wchar_t* path, const wchar_t* mode)
{
    if (!path || !mode) return nullptr;
    std::string narrowMode;
    // Each mode unit is cut to a char, which keeps ASCII mode letters such as L"rb".
    for (const wchar_t* m = mode; *m; ++m) narrowMode += static_cast<char>(*m);
    // A null result from the UTF-8 conversion opens nothing.
    char* narrow = encodeTextExactly(path, kUtf8CodePage);
    if (!narrow) return nullptr;
    FILE* file = fopen(narrow, narrowMode.c_str());
    free(narrow);
    return file;
}
