#pragma once
#include <windows.h>
#include <cstdint>

// Named kernel objects (mutexes) in the program's private namespace on Vista
// and later, in "Global" before. Names are ANSI text; results are 0, a Windows
// error or one of the rc:: codes. The namespace's handles are this process's
// own and live in it alone: nothing another process could have made first
// decides what this one opens, closes or waits for.
namespace NamedObjects {

constexpr const char* Guid = "D1F14A9F-D7A0-4a22-9EE9-19DC2078C280";
constexpr const char* BoundaryName = "BOUNDARY_D1F14A9F-D7A0-4a22-9EE9-19DC2078C280";
constexpr const char* NamespaceAlias = "NAMESPACE_D1F14A9F-D7A0-4a22-9EE9-19DC2078C280";
constexpr const char* MutexKind = "\\Mutex";
constexpr uint32_t FirstNamespaceVersion = 0x225; // codes from here on use the private namespace

// Reference-counted start and stop: the first start opens (or creates) the
// private namespace, the last stop closes it. 0, or -1 from shutdown without a start.
int startup();
int shutdown();

// Creates the mutex `name` in one step and only for the caller: 0 and the
// handle when this call made it; ERROR_ALREADY_EXISTS when it existed already,
// ERROR_ACCESS_DENIED when another user's exists (no handle either way). It
// lives in the private namespace where one can be made, else under "Global"
// with a DACL for SYSTEM, Administrators and this token's owner alone: never
// without a name, so two callers of one name always exclude each other.
uint32_t createExclusiveMutex(const char* name, HANDLE* out);
uint32_t releaseMutexHandle(HANDLE handle);

// 0x121 XP ... 0x229 Windows 7, 0x408 8, 0x603 8.1, 0x1000 10; 0xFFFFFFFF unknown.
uint32_t osVersionCode();
// The code of the kernel's own numbers (10.0, 6.3, 6.2), or 0 for any other version.
uint32_t kernelVersionCode(uint32_t major, uint32_t minor);
// The code of what GetVersionExW reports.
uint32_t reportedVersionCode(uint32_t major, uint32_t minor, uint32_t platformId, uint32_t productType);
uint32_t ntVersionNumbers(uint32_t* major, uint32_t* minor, uint32_t* build);

} // namespace NamedObjects
