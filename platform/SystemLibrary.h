#pragma once
#include <windows.h>

// A library of the Windows system folder, loaded from there at the first use
// of one of its functions and kept until the process ends. The program
// imports statically only KnownDLLs, which Windows takes from its own list;
// any other library is never looked for beside the program, in the current
// folder or along PATH, where another process may have put one of that name.
class SystemLibrary {
public:
    // `imported`: a KnownDLL the program imports, which the loader mapped at
    // the start; it is only looked up, never loaded.
    explicit constexpr SystemLibrary(const wchar_t* fileName, bool imported = false)
        : fileName_(fileName), imported_(imported)
    {
    }
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // Null, with the error in GetLastError, when the library is not in the
    // system folder or cannot be loaded.
    HMODULE module();

    // The function `name`, or null (ERROR_PROC_NOT_FOUND or the load's error).
    template <class Fn> Fn function(const char* name)
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(address(name)));
    }

private:
    FARPROC address(const char* name);

    const wchar_t* fileName_;
    bool imported_;
    HMODULE volatile module_ = nullptr;
};

// The system libraries the program uses; the statically imported ones are
// already loaded, the others load at their first use.
namespace systemlib {
extern SystemLibrary kernel32;
extern SystemLibrary ntdll;
extern SystemLibrary advapi32;
extern SystemLibrary user32;
extern SystemLibrary version;
extern SystemLibrary crypt32;
} // namespace systemlib

// The function `name` of systemlib::`library`, typed as its declaration in
// the system headers (which the program therefore never imports); null when
// it cannot be found.
#define SYSTEM_FUNCTION(library, name) (systemlib::library.function<decltype(&::name)>(#name))

// The first step of start-up: later loads of libraries named without a path,
// by this program or by the system's own libraries on its behalf, search only
// the system folder. Where the system lacks that (Windows 7 without its
// update), the current folder at least leaves the search.
void restrictLibrarySearchToSystem();
