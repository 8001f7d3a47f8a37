#pragma once
#include <cstddef>
#include <string>

// The one rule for names of package files, kept by everything that writes or
// reads a package: the builder refuses such a payload, the readers treat a
// package holding one as damaged. A name must be one Windows creates as
// itself, inside the workspace:
//  - not empty, not "." or "..";
//  - no control characters and none of < > : " / \ | ? * (so no drive, no
//    stream "a.txt:s" and no path syntax);
//  - no trailing dot or space (Windows strips them and would create another name);
//  - no device name, with or without an extension: CON, PRN, AUX, NUL,
//    COM1-COM9, LPT1-LPT9 (also with the digits ¹ ² ³), CONIN$, CONOUT$;
//  - at most MaxNameLength characters, and a whole path below the workspace
//    at most MaxPathLength (MAX_PATH less the terminator; the workspace's own
//    length is checked where it is known).
// Lengths count UTF-16 units, as Windows does.
namespace packagenames {

constexpr size_t MaxNameLength = 255;
constexpr size_t MaxPathLength = 259;

// Empty when `name` (one part) is usable, else why not ("a device name").
std::string nameProblem(const wchar_t* name, size_t length);
// The same for the bytes of a name in an ANSI code page, whose characters
// below 0x80 are ASCII. The byte after one from 0x80 up may be the second
// half of a double-byte character and is not judged: a reader judges the
// name again once converted.
std::string nameProblem(const char* name, size_t length);

// For a path below the workspace: parts joined by single backslashes, no
// leading or trailing one. Empty when every part and the whole are usable.
std::string pathProblem(const wchar_t* path, size_t length);

inline bool usablePath(const wchar_t* path, size_t length)
{
    return pathProblem(path, length).empty();
}

} // namespace packagenames
