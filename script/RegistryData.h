#pragma once
// ValueData of the registry value types whose text is not stored as it
// stands: the engine writes by these rules and the checker judges by them.
#include <cstdint>
#include <string>
#include <vector>

// Separates the strings of a REG_MULTI_SZ value in ValueData ("a[~]b"), as
// WiX writes multi-string values.
constexpr char kMultiStringSeparator[] = "[~]";

// The strings of a REG_MULTI_SZ ValueData, in order; "a[~][~]b" holds an
// empty one, which would end the list for every reader.
std::vector<std::string> splitMultiString(const std::string& data);

// REG_QWORD ValueData: decimal digits only, at most 18446744073709551615.
bool parseRegistryQword(const char* text, uint64_t* value);
