#pragma once
#include <cstddef>
#include <cstdint>

// Registration of COM server files through the system's tools: regsvr32 for a
// library (the 32-bit tool under SysWow64 or the native one under System32,
// chosen by is64), the server's own "/regserver" / "/unregserver" for an .exe.
// The tool runs hidden and is given 5000 ms; only a failed start is an error.
//
// Results: 0 once the tool was started; 0xE0600007 for a null or empty path;
// ERROR_NOT_SUPPORTED (50) for is64 on a 32-bit system; ERROR_FILENAME_EXCED_RANGE
// (206) when the command line would not fit its 520 characters; otherwise the
// error of the failed start. On a 64-bit system the caller has WOW64
// file-system redirection off, so that System32 names the native tool.
uint32_t RegisterComponent(const wchar_t* path, int is64);
uint32_t UnregisterComponent(const wchar_t* path, int is64);

// True for a 32-bit process on a 64-bit system.
bool IsProcessWow64();

constexpr size_t RegistrationCommandCapacity = 520;

// The command line the two operations start, for the given WOW64 state.
uint32_t FormatRegistrationCommand(const wchar_t* path, bool registering, int is64, bool wow64,
                                   wchar_t* commandLine, size_t capacity);
