#pragma once
#include "services/RecordBytes.h"

#include <windows.h>
#include <cstdint>
#include <string>

// Registry state saved into journal records and written back: one value with
// its type and bytes, or a whole key with its values and subkeys. Any value
// type is kept as it is, so kinds added later need nothing here.

// The first level of `subkey` that does not exist in the view ("" when the
// whole key exists).
std::wstring firstMissingRegistryLevel(HKEY root, const wchar_t* subkey, int key64);

// Appends: u32 present; when present, u32 type and the value's bytes.
uint32_t saveRegistryValueState(HKEY root, const wchar_t* subkey, const wchar_t* valueName, int key64,
                                RecordWriter& out);
// Sets the saved value again, or deletes the value when it was absent.
uint32_t restoreRegistryValueState(HKEY root, const wchar_t* subkey, const wchar_t* valueName, int key64,
                                   RecordReader& in);

// Appends: u32 present; when present the key's values (name, type, bytes) and,
// recursively, its subkeys.
uint32_t saveRegistryTreeState(HKEY root, const wchar_t* subkey, int key64, RecordWriter& out);
// Deletes the key as it is now and, when it was present, builds it again.
uint32_t restoreRegistryTreeState(HKEY root, const wchar_t* subkey, int key64, RecordReader& in);

// The same for the key's own values only (of an existing key): the restore
// replaces the values and leaves the subkeys alone.
uint32_t saveRegistryKeyValuesState(HKEY root, const wchar_t* subkey, int key64, RecordWriter& out);
uint32_t restoreRegistryKeyValuesState(HKEY root, const wchar_t* subkey, int key64, RecordReader& in);
