/*
 * Answers three questions about the running system: whether it is 64-bit, which language index its
 * default language maps to, and where its Windows directory lies. The language index comes from
 * splitting a LANGID into primary language and sub-language. The primary language is looked up in
 * a fixed table, Chinese is split further by sub-language, and any other language gets the
 * fallback index.
 */
#include "platform/SystemFacts.h"
#include "platform/SystemLibrary.h"
#include "platform/ResultCodes.h"

#include <windows.h>

namespace {

// Primary language (low 10 bits) and sub-language (bits 10 and up) of a LANGID.
constexpr uint32_t kPrimaryMask = 0x3FF;
constexpr uint32_t kChineseIndex = 0;
constexpr uint32_t kFallbackIndex = 1;
constexpr uint32_t kTraditionalIndex = 2;

struct LanguageRow {
    uint32_t primary;
    uint32_t index;
};

// Languages whose every sub-language maps to one index.
constexpr LanguageRow kLanguages[] = {
    {LANG_FRENCH, 3}, {LANG_RUSSIAN, 4}, {LANG_JAPANESE, 5}, {LANG_INDONESIAN, 6},
    {LANG_GERMAN, 7}, {LANG_ARABIC, 8},  {LANG_KOREAN, 9},   {LANG_KAZAK, 10},
};

uint32_t chineseIndex(uint32_t sub)
{
    if (sub == SUBLANG_CHINESE_SIMPLIFIED) return kChineseIndex;
    // Traditional, Hong Kong, Singapore, Macau.
    if (sub >= 1 && sub <= 5) return kTraditionalIndex;
    return kFallbackIndex;
}

} // namespace

bool is64BitSystem()
{
    // The function is looked up at run time, and a system without it counts as 32-bit.
    const auto getNative = SYSTEM_FUNCTION(kernel32, GetNativeSystemInfo);
    if (!getNative) return false;
    SYSTEM_INFO info = {};
    getNative(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

uint32_t languageIndexFromLangId(uint16_t langId)
{
    uint32_t primary = langId & kPrimaryMask;
    uint32_t sub = static_cast<uint32_t>(langId) >> 10;
    if (primary == LANG_CHINESE) return chineseIndex(sub);
    for (const LanguageRow& row : kLanguages) {
        if (row.primary == primary) return row.index;
    }
    return kFallbackIndex;
}

uint32_t systemLanguageIndex(uint32_t* index)
{
    if (!index) return rc::MissingArgument;
    *index = languageIndexFromLangId(GetSystemDefaultLangID());
    return rc::Ok;
}

uint32_t windowsDirectory(wchar_t* out, uint32_t capacity)
{
    // On success the count excludes the NUL. When the buffer is short the count is the size needed
    // including the NUL, so a path of 10 characters needs a capacity of 11.
    const UINT length = GetSystemWindowsDirectoryW(out, capacity);
    if (length == 0) return GetLastError();
    if (length >= capacity) return ERROR_FILENAME_EXCED_RANGE;
    return 0;
}
