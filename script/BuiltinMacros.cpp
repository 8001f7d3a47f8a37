/*
 * Computes the 18 built-in macro values from a MacroSystem and hands each to a MacroSink, in the
 * order of kBuiltinMacroNames. MacroRun works in two steps. systemFolders fills the program-files
 * and system folders, inside a scope that turns file-system redirection off on a 64-bit system.
 * otherFolders then adds the shell folders, source root, program path, language and package size.
 * The first failed lookup or store ends the run with false.
 */
#include "script/BuiltinMacros.h"

#include "platform/SystemFacts.h"
#include "platform/TextFunctions.h"
#include "platform/CodePages.h"
#include "platform/TextValue.h"

#include <cwchar>

const char* const kBuiltinMacroNames[kBuiltinMacroCount] = {
    "pf32",    "pf",          "pf64",          "sys32",      "sys",          "sys64",
    "win",     "userappdata", "commonappdata", "usercommon", "userprograms", "commonprograms",
    "srcroot", "userdesktop", "commondesktop", "srcexe",     "language",     "PackageSizeKB",
};

namespace {

// Redirection off for the first six lookups on a 64-bit system, on again
// whichever way the scope is left.
class RedirectionOffScope {
public:
    explicit RedirectionOffScope(MacroSystem& system) : system_(system), active_(system.is64Bit())
    {
        // setFsRedirection(1) disables redirection, and the destructor enables it again on every
        // return from systemFolders.
        if (active_) system_.setFsRedirection(1);
    }
    ~RedirectionOffScope()
    {
        if (active_) system_.setFsRedirection(0);
    }
    RedirectionOffScope(const RedirectionOffScope&) = delete;
    RedirectionOffScope& operator=(const RedirectionOffScope&) = delete;

private:
    MacroSystem& system_;
    bool active_;
};

// The program-files and system folders (macros 1 to 6) by the column of the system.
class MacroRun {
public:
    MacroRun(MacroSystem& system, MacroSink& sink) : system_(system), sink_(sink) {}

    // Only S_OK counts as found.
    bool folder(int csidl, wchar_t* path) { return system_.folderPath(csidl, path) == S_OK; }
    bool store(const char* name, const wchar_t* value) { return sink_.store(name, value); }
    // Stores a folder's path under `name`, keeping it in `path` for the caller.
    bool storeFolder(const char* name, int csidl, wchar_t* path)
    {
        return folder(csidl, path) && store(name, path);
    }

    bool systemFolders()
    {
        RedirectionOffScope redirection(system_);
        wchar_t pf32[MAX_PATH] = {}, sys32[MAX_PATH] = {};
        if (!system_.is64Bit()) {
            // On a 32-bit system one folder fills all three program-files names and one fills all
            // three system names.
            return storeFolder("pf32", CSIDL_PROGRAM_FILES, pf32) && store("pf", pf32) &&
                   store("pf64", pf32) && storeFolder("sys32", CSIDL_SYSTEM, sys32) && store("sys", sys32) &&
                   store("sys64", sys32);
        }
        wchar_t path[MAX_PATH] = {};
        // On a 64-bit system, pf32 and pf both take the x86 program-files folder.
        if (!storeFolder("pf32", CSIDL_PROGRAM_FILESX86, pf32) || !store("pf", pf32)) return false;
        if (!folder(CSIDL_PROGRAM_FILES, path)) return false;
        TextValue pf64(path);
        // For example, "C:\Program Files (x86)" becomes "C:\Program Files"; a path without that
        // text stays as it is.
        pf64.replaceAll(L"Program Files (x86)", L"Program Files");
        if (!store("pf64", pf64.wide())) return false;

        if (!folder(CSIDL_SYSTEMX86, path)) return false;
        TextValue sys(path);
        // Only the two spellings System32 and system32 are replaced; other case variants stay.
        sys.replaceAll(L"System32", L"SysWow64");
        sys.replaceAll(L"system32", L"SysWow64");
        if (!store("sys32", sys.wide()) || !store("sys", sys.wide())) return false;
        if (!folder(CSIDL_SYSTEM, path)) return false;
        TextValue sys64(path);
        // sys64 takes the native system folder with any SysWow64 turned back into System32.
        sys64.replaceAll(L"SysWow64", L"System32");
        return store("sys64", sys64.wide());
    }

    bool otherFolders(const wchar_t* sourceRoot, int32_t languageIndex)
    {
        wchar_t path[MAX_PATH] = {};
        if (!storeFolder("win", CSIDL_WINDOWS, path) || !storeFolder("userappdata", CSIDL_APPDATA, path) ||
            !storeFolder("commonappdata", CSIDL_COMMON_APPDATA, path))
            return false;

        wchar_t parent[MAX_PATH] = {};
        // usercommon is the parent of the common desktop, so "C:\Users\Public\Desktop" gives
        // "C:\Users\Public\".
        if (!folder(CSIDL_COMMON_DESKTOPDIRECTORY, path) || !parentDirectoryOf(path, parent, MAX_PATH) ||
            !store("usercommon", parent))
            return false;

        if (!storeFolder("userprograms", CSIDL_PROGRAMS, path) ||
            !storeFolder("commonprograms", CSIDL_COMMON_PROGRAMS, path))
            return false;

        // The root is stored exactly as passed in.
        if (!store("srcroot", sourceRoot)) return false;

        if (!storeFolder("userdesktop", CSIDL_DESKTOP, path) ||
            !storeFolder("commondesktop", CSIDL_COMMON_DESKTOPDIRECTORY, path))
            return false;

        if (!system_.programPath(path) || !store("srcexe", path)) return false;

        wchar_t language[16];
        // The index is written in decimal, so a negative index keeps its minus sign.
        formatWideText(language, 16, L"%d", languageIndex);
        if (!store("language", language)) return false;

        // The package's unpacked size in KB, rounded up, for the uninstall
        // record's EstimatedSize.
        const uint64_t bytes = system_.treeBytes(sourceRoot);
        wchar_t kilobytes[24];
        // Rounds up to whole kilobytes: 1025 bytes give (1025 + 1023) / 1024 = 2, and 0 bytes give
        // 0.
        formatWideText(kilobytes, 24, L"%llu", static_cast<unsigned long long>((bytes + 1023) / 1024));
        return store("PackageSizeKB", kilobytes);
    }

private:
    MacroSystem& system_;
    MacroSink& sink_;
};

} // namespace

bool computeBuiltinMacros(MacroSystem& system, const wchar_t* sourceRoot, int32_t languageIndex,
                          MacroSink& sink)
{
    // A null or empty root fails before any lookup or store.
    if (!sourceRoot || !*sourceRoot) return false;
    MacroRun run(system, sink);
    return run.systemFolders() && run.otherFolders(sourceRoot, languageIndex);
}

bool computeBuiltinMacros(MacroSystem& system, const char* sourceRoot, int32_t languageIndex, MacroSink& sink)
{
    if (!sourceRoot || !*sourceRoot) return false;
    // Converted from the ANSI code page; an empty conversion fails.
    TextValue root(sourceRoot, kAnsiCodePage);
    return !root.empty() && computeBuiltinMacros(system, root.wide(), languageIndex, sink);
}

bool parentDirectoryOf(const wchar_t* path, wchar_t* parent, size_t capacity)
{
    if (!path || !parent || capacity == 0) return false;
    size_t length = wcslen(path);
    // length < capacity guarantees that keep + 1 characters fit in parent.
    if (length == 0 || length >= MAX_PATH || length >= capacity) return false;
    // One trailing backslash is dropped, so "C:\A\B\" is cut like "C:\A\B".
    if (path[length - 1] == L'\\') --length;
    size_t keep = length;
    while (keep > 0 && path[keep - 1] != L'\\') --keep;
    // A path with no backslash left has no parent.
    if (keep == 0) return false;
    // For "C:\A\B", length is 6 and keep stops at 5, giving "C:\A\".
    copyWideText(parent, keep + 1, path); // up to and including the backslash
    return true;
}
