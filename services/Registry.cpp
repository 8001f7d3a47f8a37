/*
 * Reads, writes and deletes registry values and keys in a chosen 32- or 64-bit view, returning
 * Win32 errors or the program's own result codes. Every access goes through RegAccessMask, which
 * adds the view flag only on a 64-bit system. Writes create missing key levels one at a time
 * through ensureLevel. Tree deletion removes subkeys depth first by recursion, with one
 * heap-allocated TreeLevel per level, and then deletes the key itself.
 */
#include "services/Registry.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/SystemLibrary.h"
#include "platform/SystemFacts.h"
#include "platform/TextFunctions.h"

#include <cwchar>
#include <memory>
#include <new>

namespace {

const wchar_t* orEmpty(const wchar_t* text)
{
    return text ? text : L"";
}

// Opens root\subkey with the read or the full mask of the location's view.
uint32_t openKey(HKEY root, const wchar_t* subkey, bool fullAccess, int key64, UniqueRegKey& key)
{
    return static_cast<uint32_t>(RegOpenKeyExW(root, subkey, 0, RegAccessMask(fullAccess, key64), key.put()));
}

// Raw bytes of the value, whatever its type; `size` is in/out in bytes.
uint32_t queryValue(const RegLocation* location, void* data, DWORD* size)
{
    // A value larger than the buffer fails with the registry's ERROR_MORE_DATA, and `size` then
    // holds the bytes needed.
    UniqueRegKey key;
    uint32_t result = openKey(location->root, location->subkey, false, location->key64, key);
    if (result != ERROR_SUCCESS) return result;
    return static_cast<uint32_t>(
        RegQueryValueExW(key.get(), location->valueName, nullptr, nullptr, static_cast<BYTE*>(data), size));
}

// The key level subkey[0..length), opened to see that it exists or else created.
uint32_t ensureLevel(HKEY root, const wchar_t* subkey, size_t length, int key64)
{
    wchar_t level[RegLevelCapacity];
    // Capacity length + 1 keeps only the first `length` characters: length 1 of "A\B" gives "A".
    copyWideText(level, length + 1, subkey);
    UniqueRegKey key;
    // An existing level is left as it is; only a failed open leads to creation, whose error is
    // returned.
    if (openKey(root, level, true, key64, key) == ERROR_SUCCESS) return rc::Ok;
    return static_cast<uint32_t>(RegCreateKeyExW(root, level, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 RegAccessMask(true, key64), nullptr, key.put(), nullptr));
}

// Windows Vista and later.
uint32_t deleteKeyInView(HKEY root, const wchar_t* subkey, int key64)
{
    const auto deleteKeyEx = SYSTEM_FUNCTION(advapi32, RegDeleteKeyExW);
    // When the function cannot be found, its lookup's last error is returned.
    if (!deleteKeyEx) return GetLastError();
    REGSAM access = KEY_ALL_ACCESS | (key64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY);
    return static_cast<uint32_t>(deleteKeyEx(root, subkey, access, 0));
}

// Working buffers of one tree level, kept off the stack: a tree may be as deep
// as the registry allows.
struct TreeLevel {
    // Key path of this level, with a trailing backslash added before children are named.
    wchar_t path[RegTreePathCapacity];
    wchar_t name[RegNameCapacity];
    // Full path of the child being deleted: path followed by name.
    wchar_t child[RegTreePathCapacity];
};

} // namespace

REGSAM RegAccessMask(bool fullAccess, int key64)
{
    REGSAM mask = fullAccess ? KEY_ALL_ACCESS : KEY_READ;
    // On a 32-bit system key64 has no effect, since there is only one view.
    if (is64BitSystem()) mask |= key64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    return mask;
}

uint32_t ReadRegString(const RegLocation* location, wchar_t* buffer, uint32_t* count)
{
    if (!location || !count) return rc::MissingArgument;
    BYTE data[RegReadBytes];
    DWORD size = sizeof data;
    uint32_t result = queryValue(location, data, &size);
    if (result != ERROR_SUCCESS) return result;

    // An odd byte count ends with half a character: that half takes a whole
    // unit, and the terminator one more, or the text would end unterminated.
    uint32_t needed = size ? (size + 1) / 2 + 1 : 0;
    // 7 bytes need (7 + 1) / 2 + 1 = 5 characters, 10 bytes need 6, and an empty value needs 0.
    if (!buffer) {
        *count = needed;
        return rc::Ok;
    }
    if (*count < needed) {
        *count = needed;
        return rc::BufferTooSmall;
    }
    // Zeroing the whole buffer first supplies the terminator, since the value's bytes need not end
    // in one.
    fillBytes(buffer, 0, *count * sizeof(wchar_t));
    copyBytes(buffer, *count * sizeof(wchar_t), data, size);
    *count = needed;
    return rc::Ok;
}

uint32_t ReadRegDword(const RegLocation* location, uint32_t* value)
{
    if (!location || !value) return rc::MissingArgument;
    // Read into a zeroed word so that a shorter value never leaves stale bytes
    // of the caller's variable behind.
    uint32_t word = 0;
    DWORD size = sizeof word;
    uint32_t result = queryValue(location, &word, &size);
    // A value longer than four bytes fails with ERROR_MORE_DATA and leaves *value untouched.
    if (result == ERROR_SUCCESS) *value = word;
    return result;
}

uint32_t WriteRegValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, DWORD type,
                       const void* data, uint32_t byteCount, int key64)
{
    if (!data && byteCount) return rc::MissingArgument;
    subkey = orEmpty(subkey);
    // Refused before any level is created, so a too-long path changes nothing.
    if (wcslen(subkey) >= RegLevelCapacity) return RegPathTooLong;

    // Each backslash and the final terminator end one level: "A\B\C" ensures "A", then "A\B", then
    // "A\B\C".
    for (size_t i = 0;; ++i) {
        if (subkey[i] == L'\\' || subkey[i] == 0) {
            // An empty subkey or a leading backslash ends a level at index 0.
            if (i == 0) return rc::NotAdministrator; // empty first level
            uint32_t result = ensureLevel(root, subkey, i, key64);
            if (result != rc::Ok) return result;
        }
        if (subkey[i] == 0) break;
    }

    UniqueRegKey key;
    uint32_t result = openKey(root, subkey, true, key64, key);
    if (result != ERROR_SUCCESS) return result;
    static const BYTE none = 0;
    // A zero-length write still gets a valid data pointer.
    const BYTE* bytes = data ? static_cast<const BYTE*>(data) : &none;
    return static_cast<uint32_t>(RegSetValueExW(key.get(), valueName, 0, type, bytes, byteCount));
}

uint32_t WriteRegString(const RegLocation* location, const wchar_t* text)
{
    if (!location || !text) return rc::MissingArgument;
    // The byte count leaves out the terminator.
    return WriteRegValue(location->root, location->subkey, location->valueName, REG_SZ, text,
                         static_cast<uint32_t>(wcslen(text) * sizeof(wchar_t)), location->key64);
}

uint32_t WriteRegDword(const RegLocation* location, uint32_t value)
{
    if (!location) return rc::MissingArgument;
    DWORD data = value;
    return WriteRegValue(location->root, location->subkey, location->valueName, REG_DWORD, &data, sizeof data,
                         location->key64);
}

uint32_t WriteRegBinary(const RegLocation* location, const void* bytes, uint32_t count)
{
    if (!location) return rc::MissingArgument;
    return WriteRegValue(location->root, location->subkey, location->valueName, REG_BINARY, bytes, count,
                         location->key64);
}

uint32_t DeleteRegValue(const RegLocation* location)
{
    // A null or empty name is refused, so the default value cannot be deleted through this call.
    if (!location || !location->valueName || !*location->valueName) return rc::MissingArgument;
    UniqueRegKey key;
    uint32_t result = openKey(location->root, location->subkey, true, location->key64, key);
    if (result != ERROR_SUCCESS) return result;
    return static_cast<uint32_t>(RegDeleteValueW(key.get(), location->valueName));
}

uint32_t DeleteRegKey(HKEY root, const wchar_t* subkey, int key64)
{
    // An empty name would address the root itself.
    if (!subkey || !*subkey) return rc::MissingArgument;
    // A 32-bit system has a single view and needs no view-aware delete.
    if (!is64BitSystem()) return static_cast<uint32_t>(RegDeleteKeyW(root, subkey));
    return deleteKeyInView(root, subkey, key64);
}

uint32_t DeleteRegKeyIfEmpty(HKEY root, const wchar_t* subkey, int key64)
{
    if (!subkey || !*subkey) return rc::MissingArgument;
    UniqueRegKey key;
    uint32_t result = openKey(root, subkey, false, key64, key);
    if (result != ERROR_SUCCESS) return result;
    DWORD subkeys = 0, values = 0;
    result = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                              nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS) return result;
    if (subkeys != 0 || values != 0) return ERROR_DIR_NOT_EMPTY;
    // The handle opened for the check is closed before the key is deleted.
    key.reset();
    return DeleteRegKey(root, subkey, key64);
}

uint32_t DeleteRegKeyTree(const RegLocation* location)
{
    if (!location || !location->subkey || !*location->subkey) return rc::MissingArgument;
    const wchar_t* subkey = location->subkey;
    size_t length = wcslen(subkey);
    // Room is needed for the separator appended below when the path lacks one.
    bool endsWithSeparator = subkey[length - 1] == L'\\';
    if (length + (endsWithSeparator ? 0 : 1) >= RegTreePathCapacity) return RegPathTooLong;

    // A key without subkeys goes in one call; only otherwise are the children walked.
    if (DeleteRegKey(location->root, subkey, location->key64) == ERROR_SUCCESS) return rc::Ok;

    std::unique_ptr<TreeLevel> level(new (std::nothrow) TreeLevel);
    if (!level) return rc::OutOfMemory;
    copyWideText(level->path, RegTreePathCapacity, subkey);
    UniqueRegKey key;
    uint32_t result = openKey(location->root, level->path, true, location->key64, key);
    if (result != ERROR_SUCCESS) return result;
    if (!endsWithSeparator) appendWideText(level->path, RegTreePathCapacity, L"\\");

    for (;;) {
        // Index 0 every round, because deleting a child shifts the next one to the front. The loop
        // ends when no subkey is left or a child cannot be deleted.
        DWORD nameLength = RegNameCapacity;
        if (RegEnumKeyExW(key.get(), 0, level->name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        if (!formatWideText(level->child, RegTreePathCapacity, L"%s%s", level->path, level->name))
            return RegPathTooLong;
        RegLocation child{location->root, level->child, nullptr, location->key64};
        result = DeleteRegKeyTree(&child);
        // A too-long path stops the whole walk at once; other child failures end the loop and
        // leave the final delete to report on the parent.
        if (result == RegPathTooLong) return result;
        if (result != rc::Ok) break;
        // Reopened after each child; a failure to reopen ends the loop the same way.
        if (openKey(location->root, subkey, true, location->key64, key) != ERROR_SUCCESS) break;
    }
    key.reset();
    // This delete's result is the call's result, so a child that remained makes it fail.
    return DeleteRegKey(location->root, subkey, location->key64);
}
