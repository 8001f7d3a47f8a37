#pragma once
#include "services/ChangeRecorder.h"

#include <windows.h>
#include <cstdint>

// The action kinds' side of the undo journal. Each call is a no-op (0) while
// no journal runs, so the kinds behave as they always did.

// A file the action is about to write as a whole (a shortcut, a task file):
// an existing one is moved aside, a new one noted for deletion.
inline uint32_t recordFileWrite(const wchar_t* path)
{
    ChangeRecorder* recorder = activeChangeRecorder();
    if (!recorder) return 0;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return recorder->willCreateFile(path);
    return recorder->moveAside(path);
}

inline uint32_t recordNotUndoable(const wchar_t* what)
{
    ChangeRecorder* recorder = activeChangeRecorder();
    return recorder ? recorder->cannotUndo(what) : 0;
}
