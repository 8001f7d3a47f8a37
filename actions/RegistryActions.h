#pragma once
#include "platform/TextValue.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <vector>

// Helpers of the registry kinds (AddRegister, DelRegister, RunRegFile).

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
// "HKEY_CURRENT_CONFIG", compared exactly; false for any other name.
bool RegistryRootKey(const wchar_t* name, HKEY* root);

// ValueData of a REG_BINARY value: pairs of digits worth 0-9 ("0"-"9") or
// 10-35 ("A"-"Z", "a"-"z"), one byte (first * 16 + second, low 8 bits) per
// pair. An odd length or any other character gives 0xE0600007. count: in, the
// capacity of `bytes`; out, the bytes the text makes. Null `bytes` asks for
// the count only.
uint32_t DecodeRegistryBinary(const char* digits, uint8_t* bytes, uint32_t* count);

// ValueData of the types written as raw bytes: "REG_EXPAND_SZ" (the UTF-16
// text with its terminating zero), "REG_MULTI_SZ" (each string of the list,
// split at "[~]", with its zero, then one more zero; an empty string in the
// list is refused) and "REG_QWORD" (a decimal number, 8 bytes little-endian).
// 0xE0600007 for another type or data these rules refuse.
uint32_t EncodeRegistryData(const wchar_t* type, const TextValue& data, DWORD* valueType,
                            std::vector<uint8_t>* bytes);

// The registry editor for the system width and view, and its parameters
// " /s " and the source (quoted when it holds a blank and is not quoted yet).
// ERROR_FILENAME_EXCED_RANGE (206) when either does not fit.
uint32_t RegistryEditorCommand(bool system64, bool key64, const wchar_t* source, wchar_t* editor,
                               size_t editorCapacity, wchar_t* parameters, size_t parametersCapacity);
