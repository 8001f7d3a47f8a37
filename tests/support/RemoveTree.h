#pragma once
// Removes a test's scratch directory with everything below it, read-only
// entries included; whatever cannot go stays without complaint.
#include "platform/Handles.h"

#include <windows.h>
#include <string>

namespace testsupport {

inline void removeTree(const std::wstring& dir)
{
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW((dir + L"\\*").c_str(), &entry));
    if (find) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = dir + L"\\" + name;
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(find.get(), &entry));
    }
    RemoveDirectoryW(dir.c_str());
}

} // namespace testsupport
