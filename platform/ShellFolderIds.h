#pragma once
// The shell's folder ids (CSIDL), HRESULT and MAX_PATH for code that names
// system folders without calling the shell itself, so that it also builds
// natively (the parsers' tests, fuzzing and build tools). On Windows these are
// the SDK's own.
#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#else
using HRESULT = long;
constexpr HRESULT S_OK = 0;
constexpr int MAX_PATH = 260;
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_SYSTEM = 0x0025;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_SYSTEMX86 = 0x0029;
constexpr int CSIDL_PROGRAM_FILESX86 = 0x002A;
#endif
