#pragma once
#include "platform/Handles.h"

#include <windows.h>

// Creates a new directory and opens it in the same step, so the handle is
// the directory this call made and never a link or directory someone put at
// that name: an existing name (a link included) fails with
// ERROR_ALREADY_EXISTS. The handle allows listing and reading the security,
// and shares reading and writing but not deletion: while it is open the
// directory cannot be renamed, removed or replaced. `attributes` may be null.
// Errors are left in GetLastError.
UniqueFile createHeldDirectory(const wchar_t* path, SECURITY_ATTRIBUTES* attributes);

// Opens an existing directory the same way; an empty handle when the path is
// a link or reparse point, not a directory, or cannot be opened so.
UniqueFile openHeldDirectory(const wchar_t* path);
