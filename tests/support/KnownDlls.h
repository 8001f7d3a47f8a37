#pragma once
#include <algorithm>
#include <cctype>
#include <string>

// The DLLs setup.exe may import statically. Windows takes a KnownDLL from its
// own list (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs,
// here as Windows 10 and 11 list it; every name the program imports is on
// Windows 7's list too) and never looks for it beside the program. ntdll is
// mapped into every process by the system. comctl32 comes from the
// side-by-side store through the manifest's dependency on Common-Controls
// version 6. Any other imported DLL is looked for in the program's own folder
// first, where a downloaded setup.exe lies beside whatever else was downloaded.
namespace knowndlls {

inline const char* const kNames[] = {
    "advapi32", "clbcatq",  "combase", "comdlg32", "coml2",    "difxapi", "gdi32",   "gdiplus",
    "imagehlp", "imm32",    "kernel32", "msctf",   "msvcrt",   "normaliz", "nsi",    "ole32",
    "oleaut32", "psapi",    "rpcrt4",  "sechost",  "setupapi", "shcore",  "shell32", "shlwapi",
    "user32",   "wldap32",  "ws2_32",  "ntdll",    "comctl32",
};

// "SHELL32.dll" and "shell32" are the same name.
inline bool isAllowedImport(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

} // namespace knowndlls
