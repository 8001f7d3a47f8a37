#pragma once
#include <cstdint>

// True on AMD64 and IA64 systems (ARM64 counts as not 64-bit).
bool is64BitSystem();

// Per-thread WOW64 file-system redirection; nothing on a 32-bit system.
// The saved redirection value is one per process.
void setWow64FsRedirection(int disable);

// Index of the system default language (0 zh-CN, 1 fallback/English, 2 zh-TW, ...).
uint32_t systemLanguageIndex(uint32_t* index);

// The same index for any language id (primary language in the low 10 bits).
uint32_t languageIndexFromLangId(uint16_t langId);

// The system's Windows directory (GetSystemWindowsDirectoryW) into a buffer of
// `capacity` characters: 0, the system's error, or ERROR_FILENAME_EXCED_RANGE
// (206) when it does not fit.
uint32_t windowsDirectory(wchar_t* out, uint32_t capacity);
