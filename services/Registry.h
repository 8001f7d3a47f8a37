#pragma once
#include <windows.h>
#include <cstdint>

// Registry services; every call names its view through Key64.
struct RegLocation {
    HKEY root = nullptr;
    const wchar_t* subkey = nullptr;
    const wchar_t* valueName = nullptr; // empty or null: the key's default value
    int key64 = 0;                      // nonzero: 64-bit view; zero: 32-bit view
};

REGSAM RegAccessMask(bool fullAccess, int key64);

uint32_t ReadRegString(const RegLocation* location, wchar_t* buffer, uint32_t* count);
uint32_t ReadRegDword(const RegLocation* location, uint32_t* value);
uint32_t WriteRegString(const RegLocation* location, const wchar_t* text);
uint32_t WriteRegDword(const RegLocation* location, uint32_t value);
uint32_t WriteRegBinary(const RegLocation* location, const void* bytes, uint32_t count);
uint32_t WriteRegValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, DWORD type,
                       const void* data, uint32_t byteCount, int key64);
uint32_t DeleteRegValue(const RegLocation* location);
uint32_t DeleteRegKeyTree(const RegLocation* location);
uint32_t DeleteRegKey(HKEY root, const wchar_t* subkey, int key64);
