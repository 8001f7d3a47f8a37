#pragma once
// The queue of renames and deletions Windows carries out at the next restart
// (PendingFileRenameOperations): strings in pairs, source then target, each
// path with "\??\" before it and an empty target for a deletion.
#include "platform/Handles.h"

#include <windows.h>
#include <string>
#include <vector>

namespace testsupport {

// Paths in the queue differ from the caller's only in case.
inline std::wstring lowerText(std::wstring text)
{
    if (!text.empty()) CharLowerBuffW(&text[0], DWORD(text.size()));
    return text;
}

// The queue's strings in order, lower-cased; empty when there is no queue.
inline std::vector<std::wstring> pendingOperations()
{
    UniqueRegKey key;
    std::vector<std::wstring> out;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return out;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return out;
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, 0);
    if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return out;
    for (const wchar_t* p = data.data(); p < data.data() + size / sizeof(wchar_t);) {
        std::wstring item = p;
        out.push_back(lowerText(item));
        p += item.size() + 1;
    }
    return out;
}

// True when `ops` deletes `path` (given without "\??\") at the restart.
inline bool pendingDeletionOf(const std::vector<std::wstring>& ops, const std::wstring& path)
{
    std::wstring wanted = lowerText(L"\\??\\" + path);
    for (size_t i = 0; i + 1 < ops.size(); i += 2) {
        if (ops[i] == wanted && ops[i + 1].empty()) return true;
    }
    return false;
}

} // namespace testsupport
