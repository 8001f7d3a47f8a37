#pragma once
// The temporary folder of the tests (the prefix's), for their scratch files.
#include <windows.h>
#include <string>

namespace testsupport {

// The temporary directory, ending with a backslash.
inline std::wstring tempDirectory()
{
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    return path;
}

// A path directly in the temporary directory.
inline std::wstring tempPath(const std::wstring& name)
{
    return tempDirectory() + name;
}

} // namespace testsupport
