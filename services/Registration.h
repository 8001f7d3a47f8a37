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
// (206) when the program or its parameters would not fit 520 characters; otherwise the
// error of the failed start. On a 64-bit system the caller has WOW64
// file-system redirection off, so that System32 names the native tool.
uint32_t RegisterComponent(const wchar_t* path, int is64);
uint32_t UnregisterComponent(const wchar_t* path, int is64);

// True for a 32-bit process on a 64-bit system.
bool IsProcessWow64();

constexpr size_t RegistrationCommandCapacity = 520;

// The program the two operations start by its full path (regsvr32 of the
// system, or the server itself) and its parameters, for the given WOW64
// state; both buffers hold `capacity` characters.
uint32_t FormatRegistrationCommand(const wchar_t* path, bool registering, int is64, bool wow64,
                                   wchar_t* program, wchar_t* parameters, size_t capacity);
