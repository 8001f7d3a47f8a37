#pragma once
#include "platform/Handles.h"

// The run's workspace: a new directory "<temp path>OrviktaPackage_XXXXXXXX\"
// in the user's temporary folder, the eight hexadecimal digits drawn from the
// system's random source.

// "<temp path>OrviktaPackage_%08X\" for a number; false when it does not fit.
bool formatWorkspacePath(const wchar_t* tempPath, unsigned number, wchar_t* out, int capacity);

// Creates a new workspace of this process alone and opens `hold` on it. The
// hold does not share deletion, so while it is open no one can rename,
// remove or replace the directory, and later runs know it is in use: release
// it before deleting the workspace. The directory is created and opened in
// one step, so the hold is on the directory this call made, never on a link
// planted at its name. An elevated administrator's workspace gets a
// protected DACL for SYSTEM and Administrators only (nothing inherited from
// the temporary folder). Stale workspaces of earlier runs are removed first.
bool createWorkspace(wchar_t* out, int capacity, UniqueFile* hold);

// The same for any private folder of a run: "<temp path><prefix>XXXXXXXX\",
// made new in one step and held, private when elevated; nothing is swept.
bool createPrivateTempFolder(const wchar_t* prefix, wchar_t* out, int capacity, UniqueFile* hold);

// Removes every workspace in `tempPath` that no running setup holds. Links
// and anything not named like a workspace are left alone.
void removeStaleWorkspaces(const wchar_t* tempPath);
