#pragma once
// Reads the test prefix's registry directly, in an explicit view, to check
// what the services and actions left there.
#include "platform/Handles.h"

#include <windows.h>
#include <string>
#include <vector>

namespace testsupport {

struct RawValue {
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

inline RawValue readRaw(REGSAM view, const std::wstring& path, const wchar_t* name)
{
    RawValue value;
    UniqueRegKey key;
    value.result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, key.put());
    if (value.result != ERROR_SUCCESS) return value;
    DWORD size = 0;
    value.result = RegQueryValueExW(key.get(), name, nullptr, &value.type, nullptr, &size);
    if (value.result != ERROR_SUCCESS) return value;
    value.bytes.resize(size);
    value.result = RegQueryValueExW(key.get(), name, nullptr, &value.type, value.bytes.data(), &size);
    value.bytes.resize(size);
    return value;
}

inline bool keyExists(REGSAM view, const std::wstring& path)
{
    UniqueRegKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

// Removes a key and everything below it in one view; nothing when it is absent.
inline void deleteTreeRaw(REGSAM view, const std::wstring& path)
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | view, key.put()) != ERROR_SUCCESS)
        return;
    RegDeleteTreeW(key.get(), nullptr);
    key.reset();
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), view, 0);
}

} // namespace testsupport
