#pragma once
// A folder's tree as the package tests compare it: every file with its
// content and every empty folder (its path ending in "\"), below a root.
#include "platform/Handles.h"
#include "tests/support/FileBytes.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

using FileTree = std::map<std::wstring, std::vector<unsigned char>>;

// Adds what lies below `dir` + `relative` (relative is "" or ends in "\").
inline void scanTree(const std::wstring& dir, const std::wstring& relative, FileTree* tree)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((dir + relative + L"*").c_str(), &data));
    bool empty = true;
    if (find) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            empty = false;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                scanTree(dir, relative + name + L"\\", tree);
            } else {
                std::vector<unsigned char> content;
                readFileBytes(dir + relative + name, &content);
                (*tree)[relative + name] = content;
            }
        } while (FindNextFileW(find.get(), &data));
    }
    if (empty && !relative.empty()) (*tree)[relative] = std::vector<unsigned char>();
}

} // namespace testsupport
