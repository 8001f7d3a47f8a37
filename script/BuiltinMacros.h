#pragma once
#include "platform/ShellFolderIds.h"

#include <cstddef>
#include <cstdint>

// What the built-in macros read from the system; the Windows one serves the
// program, tests hand in another to reach the 32-bit column and the failures.
class MacroSystem {
public:
    virtual ~MacroSystem() = default;
    virtual bool is64Bit() = 0;
    virtual void setFsRedirection(int disable) = 0;
    // Folder of `csidl` into `path` (260 units); 0 or the lookup's error.
    virtual HRESULT folderPath(int csidl, wchar_t* path) = 0;
    // Full path of the running program into `path` (260 units).
    virtual bool programPath(wchar_t* path) = 0;
    // The total size of the files below `root` (the extracted package).
    virtual uint64_t treeBytes(const wchar_t* root) = 0;
};

// SHGetFolderPathW with CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_UNEXPAND and
// SHGFP_TYPE_DEFAULT, the real WOW64 switch and the main module's path.
MacroSystem& windowsMacroSystem();

constexpr uint32_t kBuiltinMacroCount = 18;
// Names of the built-in macros in the order they are computed.
extern const char* const kBuiltinMacroNames[kBuiltinMacroCount];

// Receives each computed macro with its UTF-16 value; false stops the run.
class MacroSink {
public:
    virtual ~MacroSink() = default;
    virtual bool store(const char* name, const wchar_t* value) = 0;
};

// Computes the built-in macros in order and hands each to `sink`. Stops at
// the first lookup or store that fails: false, later macros are not stored.
// On a 64-bit system redirection is off around the first six lookups, and
// switched on again on every path.
bool computeBuiltinMacros(MacroSystem& system, const wchar_t* sourceRoot, int32_t languageIndex,
                          MacroSink& sink);
// The same with the root as an ANSI path.
bool computeBuiltinMacros(MacroSystem& system, const char* sourceRoot, int32_t languageIndex,
                          MacroSink& sink);

// The `usercommon` cut: "...\A\B" or "...\A\B\" gives "...\A\"; false when the
// path is empty, has no backslash left, or would not fit `capacity`.
bool parentDirectoryOf(const wchar_t* path, wchar_t* parent, size_t capacity);
