#pragma once
#include <windows.h>
#include <cstdint>

// Registry services; every call names its view through Key64.
//
// Results: 0, the registry's own error (2 for a missing key or value), or
// 0xE0600007 (missing or empty argument), 0xE0600005 (caller's buffer too
// small), 0xE0FFFFFF (key path whose first level is empty). A key path that
// does not fit the working buffers below is refused with
// ERROR_FILENAME_EXCED_RANGE (206) before anything is opened or changed.
struct RegLocation {
    HKEY root = nullptr;
    const wchar_t* subkey = nullptr;
    const wchar_t* valueName = nullptr; // empty or null: the key's default value
    int key64 = 0;                      // nonzero: 64-bit view; zero: 32-bit view
};

constexpr uint32_t RegLevelCapacity = 260;     // key path while creating level by level
constexpr uint32_t RegTreePathCapacity = 1024; // key path while deleting a tree
constexpr uint32_t RegNameCapacity = 260;      // one subkey name while deleting a tree
constexpr uint32_t RegReadBytes = 8192;        // largest string value ReadRegString reads
constexpr uint32_t RegPathTooLong = ERROR_FILENAME_EXCED_RANGE;

// KEY_ALL_ACCESS or KEY_READ, plus the view flag on a 64-bit system.
REGSAM RegAccessMask(bool fullAccess, int key64);

// count: in, the buffer's capacity in characters; out, the characters needed
// (value bytes / 2 + 1, or 0 for an empty value). A null buffer asks for the size.
uint32_t ReadRegString(const RegLocation* location, wchar_t* buffer, uint32_t* count);
uint32_t ReadRegDword(const RegLocation* location, uint32_t* value);
// REG_SZ without the terminating zero.
uint32_t WriteRegString(const RegLocation* location, const wchar_t* text);
uint32_t WriteRegDword(const RegLocation* location, uint32_t value);
uint32_t WriteRegBinary(const RegLocation* location, const void* bytes, uint32_t count);
// Creates every missing level of subkey, then sets the value.
uint32_t WriteRegValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, DWORD type,
                       const void* data, uint32_t byteCount, int key64);
uint32_t DeleteRegValue(const RegLocation* location);
// The key with its values and all its subkeys; the value name is ignored.
uint32_t DeleteRegKeyTree(const RegLocation* location);
// One key without subkeys (a key that has some is refused by the system).
uint32_t DeleteRegKey(HKEY root, const wchar_t* subkey, int key64);
// The key only when it holds neither values (the default value counts) nor
// subkeys: 0 deleted, ERROR_DIR_NOT_EMPTY (145) kept, 2 no such key.
uint32_t DeleteRegKeyIfEmpty(HKEY root, const wchar_t* subkey, int key64);
