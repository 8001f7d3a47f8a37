#include "platform/SystemLibrary.h"

#include <cwchar>

namespace systemlib {
SystemLibrary kernel32(L"kernel32.dll", true);
SystemLibrary ntdll(L"ntdll.dll", true);
SystemLibrary advapi32(L"advapi32.dll", true);
SystemLibrary user32(L"user32.dll", true);
SystemLibrary version(L"version.dll");
SystemLibrary crypt32(L"crypt32.dll");
} // namespace systemlib

namespace {

constexpr DWORD kSearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32

// The full path in the folder of this program's own system libraries: SysWOW64
// for a 32-bit program on 64-bit Windows, which is its real name and so holds
// while the thread has WOW64 file-system redirection switched off.
HMODULE loadByFullPath(const wchar_t* fileName)
{
    wchar_t path[MAX_PATH];
    UINT length = GetSystemWow64DirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + wcslen(fileName) >= MAX_PATH) return nullptr;
    path[length] = L'\\';
    wcscpy(path + length + 1, fileName);
    // Its own imports are looked for in its folder first.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace

HMODULE SystemLibrary::module()
{
    if (HMODULE loaded = module_) return loaded;
    if (imported_) return module_ = GetModuleHandleW(fileName_);
    // The system folder alone. Systems without that search (Windows 7 before
    // its update) refuse the flag; a thread with WOW64 redirection off would
    // find the 64-bit library there: both take the full path instead.
    HMODULE loaded = LoadLibraryExW(fileName_, nullptr, kSearchSystem32);
    if (!loaded) loaded = loadByFullPath(fileName_);
    if (!loaded) return nullptr;
    // Two threads may both have loaded it: one reference is kept, the other given back.
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&module_), loaded, nullptr))
        FreeLibrary(loaded);
    return module_;
}

FARPROC SystemLibrary::address(const char* name)
{
    HMODULE loaded = module();
    return loaded ? GetProcAddress(loaded, name) : nullptr;
}

void restrictLibrarySearchToSystem()
{
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDirectories = systemlib::kernel32.function<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories");
    if (!setDirectories || !setDirectories(kSearchSystem32)) SetDllDirectoryW(L"");
}
