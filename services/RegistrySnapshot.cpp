/*
 * Captures registry state into RecordWriter records for undo and puts it back from a RecordReader:
 * one value, a whole key tree, or a key's values alone. A value record is a present flag, then
 * type and bytes. A key record is a value count with each value's name, type and bytes, then a
 * subkey count with each name followed by that child's own key record. saveKey and restoreKey
 * write and read that shape recursively, so a record must be restored by the function that matches
 * the one that saved it.
 */
#include "services/RegistrySnapshot.h"
#include "platform/Handles.h"
#include "services/Registry.h"

#include <vector>

namespace {

bool keyExists(HKEY root, const std::wstring& subkey, int key64)
{
    UniqueRegKey key;
    return RegOpenKeyExW(root, subkey.c_str(), 0, RegAccessMask(false, key64), key.put()) == ERROR_SUCCESS;
}

uint32_t saveKey(HKEY key, RecordWriter& out, int key64, int depth, bool withSubkeys = true)
{
    // The longest name and data sizes from the key's info size the buffers once; +2 leaves room
    // for a terminator beyond the reported length.
    DWORD subkeys = 0, values = 0, longestSubkey = 0, longestName = 0, longestData = 0;
    LONG result = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values,
                                   &longestName, &longestData, nullptr, nullptr);
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    std::vector<wchar_t> name(longestName + 2);
    std::vector<BYTE> data(longestData + 2);
    out.number(values);
    for (DWORD i = 0; i < values; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        // A key that changes while it is walked can make an index fail; the error ends the save.
        result = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
        name[nameLength] = 0;
        out.text(name.data());
        out.number(type);
        out.bytes(data.data(), size);
    }
    // Depth over 512 fails after the values but before the subkey count; restoreKey stops at the
    // matching place.
    if (depth > 512) return ERROR_INVALID_DATA;
    // Without subkeys the count is still written, as 0, so the record keeps the shape restoreKey
    // reads.
    if (!withSubkeys) subkeys = 0;
    std::vector<wchar_t> subkey(longestSubkey + 2);
    out.number(subkeys);
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD length = static_cast<DWORD>(subkey.size());
        result = RegEnumKeyExW(key, i, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
        subkey[length] = 0;
        out.text(subkey.data());
        UniqueRegKey child;
        result = RegOpenKeyExW(key, subkey.data(), 0, RegAccessMask(false, key64), child.put());
        if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
        if (uint32_t saved = saveKey(child.get(), out, key64, depth + 1)) return saved;
    }
    return 0;
}

uint32_t restoreKey(HKEY key, RecordReader& in, int key64, int depth)
{
    const uint32_t values = in.number();
    // Stops once the reader has failed; the final check below turns that into ERROR_INVALID_DATA.
    for (uint32_t i = 0; i < values && in.ok(); ++i) {
        const std::wstring name = in.text();
        const DWORD type = in.number();
        const std::vector<uint8_t> data = in.bytes();
        if (!in.ok()) break;
        // An empty value is written with a null pointer and size 0.
        LONG result = RegSetValueExW(key, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                                     static_cast<DWORD>(data.size()));
        if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    }
    const uint32_t subkeys = in.number();
    if (depth > 512) return ERROR_INVALID_DATA;
    for (uint32_t i = 0; i < subkeys && in.ok(); ++i) {
        const std::wstring name = in.text();
        UniqueRegKey child;
        // Children are created or opened as needed; existing values that are not in the record are
        // left alone.
        LONG result = RegCreateKeyExW(key, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      RegAccessMask(true, key64), nullptr, child.put(), nullptr);
        if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
        if (uint32_t restored = restoreKey(child.get(), in, key64, depth + 1)) return restored;
    }
    return in.ok() ? 0 : ERROR_INVALID_DATA;
}

} // namespace

std::wstring firstMissingRegistryLevel(HKEY root, const wchar_t* subkey, int key64)
{
    const std::wstring path = subkey ? subkey : L"";
    // Each backslash and the end close a prefix. Empty prefixes and those ending in a backslash,
    // from doubled separators, are skipped. With "A\B\C" where only A exists, the result is "A\B";
    // it is empty when every level exists.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != L'\\') continue;
        const std::wstring level = path.substr(0, i);
        if (level.empty() || level.back() == L'\\') continue;
        if (!keyExists(root, level, key64)) return level;
    }
    return std::wstring();
}

uint32_t saveRegistryValueState(HKEY root, const wchar_t* subkey, const wchar_t* valueName, int key64,
                                RecordWriter& out)
{
    UniqueRegKey key;
    LONG result = RegOpenKeyExW(root, subkey, 0, RegAccessMask(false, key64), key.put());
    DWORD type = 0, size = 0;
    if (result == ERROR_SUCCESS)
        result = RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &size);
    // A missing key and a missing value both record 0, absent.
    if (result == ERROR_FILE_NOT_FOUND) {
        out.number(0);
        return 0;
    }
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    // Queried twice, first for the size and then for the data; a value that grew between the two
    // calls fails with the registry's error.
    std::vector<BYTE> data(size + 2);
    result = RegQueryValueExW(key.get(), valueName, nullptr, &type, data.data(), &size);
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    out.number(1);
    out.number(type);
    out.bytes(data.data(), size);
    return 0;
}

uint32_t restoreRegistryValueState(HKEY root, const wchar_t* subkey, const wchar_t* valueName, int key64,
                                   RecordReader& in)
{
    const uint32_t present = in.number();
    if (!in.ok()) return ERROR_INVALID_DATA;
    if (!present) {
        RegLocation location{root, subkey, valueName, key64};
        const uint32_t deleted = DeleteRegValue(&location);
        // A value that was absent before is deleted now, and finding it already gone counts as
        // done.
        return deleted == ERROR_FILE_NOT_FOUND ? 0 : deleted;
    }
    const DWORD type = in.number();
    const std::vector<uint8_t> data = in.bytes();
    if (!in.ok()) return ERROR_INVALID_DATA;
    // WriteRegValue recreates any missing key levels on the way.
    return WriteRegValue(root, subkey, valueName, type, data.empty() ? nullptr : data.data(),
                         static_cast<uint32_t>(data.size()), key64);
}

uint32_t saveRegistryTreeState(HKEY root, const wchar_t* subkey, int key64, RecordWriter& out)
{
    UniqueRegKey key;
    LONG result = RegOpenKeyExW(root, subkey, 0, RegAccessMask(false, key64), key.put());
    // Only a missing key records absent; other open errors fail the save.
    if (result == ERROR_FILE_NOT_FOUND) {
        out.number(0);
        return 0;
    }
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    out.number(1);
    return saveKey(key.get(), out, key64, 0);
}

uint32_t restoreRegistryTreeState(HKEY root, const wchar_t* subkey, int key64, RecordReader& in)
{
    const uint32_t present = in.number();
    // The flag is read before anything is deleted, so a record that cannot even supply it changes
    // nothing.
    if (!in.ok()) return ERROR_INVALID_DATA;
    RegLocation location{root, subkey, nullptr, key64};
    // The current tree goes first, so the restore replaces rather than merges; with present 0 the
    // deletion alone restores the absence.
    const uint32_t deleted = DeleteRegKeyTree(&location);
    if (deleted != 0 && deleted != ERROR_FILE_NOT_FOUND) return deleted;
    if (!present) return 0;
    UniqueRegKey key;
    LONG result = RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  RegAccessMask(true, key64), nullptr, key.put(), nullptr);
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    return restoreKey(key.get(), in, key64, 0);
}

uint32_t saveRegistryKeyValuesState(HKEY root, const wchar_t* subkey, int key64, RecordWriter& out)
{
    UniqueRegKey key;
    LONG result = RegOpenKeyExW(root, subkey, 0, RegAccessMask(false, key64), key.put());
    // No present flag here: a missing key is an error, not a state to record.
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    // Values only; the subkey count is written as 0, so restoring touches no subkey.
    return saveKey(key.get(), out, key64, 0, false);
}

uint32_t restoreRegistryKeyValuesState(HKEY root, const wchar_t* subkey, int key64, RecordReader& in)
{
    UniqueRegKey key;
    LONG result = RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  RegAccessMask(true, key64), nullptr, key.put(), nullptr);
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    // Every value as it is now goes; the saved ones come back.
    for (;;) {
        // 16384 characters hold the longest value name the registry allows plus its terminator.
        wchar_t name[16384];
        DWORD length = 16384;
        if (RegEnumValueW(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (RegDeleteValueW(key.get(), name) != ERROR_SUCCESS) break;
    }
    return restoreKey(key.get(), in, key64, 0);
}
