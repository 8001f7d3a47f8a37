#pragma once
#include "platform/Handles.h"

// Folders of one run in the user's temporary folder, "<temp path><prefix>_XXXXXXXX\"
// with eight hexadecimal digits from the system's random source: the setup's
// workspace and the folder the uninstaller's copy runs from.

// "<temp path><prefix>_%08X\" for a number; false when it does not fit.
bool formatPrivateFolderPath(const wchar_t* tempPath, const wchar_t* prefix, unsigned number, wchar_t* out,
                             int capacity);

// Creates a new folder of this process alone and opens `hold` on it. The
// hold does not share deletion, so while it is open no one can rename,
// remove or replace the folder, and later runs know it is in use. The folder
// is created and opened in one step, so the hold is on the folder this call
// made, never on a link planted at its name. An elevated administrator's
// folder gets a protected DACL for SYSTEM and Administrators only (nothing
// inherited from the temporary folder), which what is made inside inherits.
// Stale folders of the same prefix from earlier runs are removed first.
bool createPrivateFolder(const wchar_t* prefix, wchar_t* out, int capacity, UniqueFile* hold);

// Removes every "<prefix>_XXXXXXXX" folder in `tempPath` that no running
// process holds. Links and anything not named so are left alone.
void removeStalePrivateFolders(const wchar_t* tempPath, const wchar_t* prefix);
