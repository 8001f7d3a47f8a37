/*
 * A null path or mode gives null; otherwise _wfopen opens the stream.
 */
#include "platform/WideFiles.h"

#include <cstdio>

FILE* openWideFile(const wchar_t* path, const wchar_t* mode)
{
    if (!path || !mode) return nullptr;
    return _wfopen(path, mode);
}
