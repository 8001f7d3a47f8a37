/*
 * Splits REG_MULTI_SZ ValueData into its strings and reads REG_QWORD ValueData as a number; both
 * functions keep no state and work on the caller's input alone.
 */
#include "script/RegistryData.h"

#include <cstring>

std::vector<std::string> splitMultiString(const std::string& data)
{
    std::vector<std::string> strings;
    const size_t separatorLength = std::strlen(kMultiStringSeparator);
    size_t start = 0;
    for (;;) {
        const size_t found = data.find(kMultiStringSeparator, start);
        // The piece after the last separator is always pushed, so the result is never empty: ""
        // gives {""} and "a[~]" gives {"a", ""}.
        strings.push_back(data.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos) return strings;
        start = found + separatorLength;
    }
}

bool parseRegistryQword(const char* text, uint64_t* value)
{
    if (!text || !*text || !value) return false;
    uint64_t result = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        const uint64_t digit = uint64_t(*p - '0');
        // The overflow test runs before the multiply. For "18446744073709551616" the last step has
        // result 1844674407370955161, which is above (UINT64_MAX - 6) / 10 = 1844674407370955160,
        // so it fails. *value is written only on success.
        if (result > (UINT64_MAX - digit) / 10) return false;
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}
