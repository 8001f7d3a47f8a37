#pragma once
#include <cstdio>

// Opens a file by its wide path (as _wfopen does), so a path that the ANSI
// code page cannot spell still opens; none on failure.
FILE* openWideFile(const wchar_t* path, const wchar_t* mode);
