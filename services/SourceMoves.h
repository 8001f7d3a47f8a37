#pragma once
#include <cstdint>
#include <string>

// One write per byte: a copy out of the run's private workspace may move the
// file instead, when nothing reads it there afterwards. Two parts decide:
//  - here: the file lies in the workspace, and the engine itself does not
//    read it again (the names of WorkspaceFiles.h, and what keepInWorkspace
//    adds);
//  - the File action asks the script whether a later action names it
//    (script/LaterReads.h).
// The controller names the workspace once it exists; until then, and in
// every program that never names one, nothing moves.

// The workspace root, ending with a backslash; null or empty: none.
void setPrivateWorkspace(const wchar_t* root);
// The root as given, "" when there is none.
const wchar_t* privateWorkspace();
// A further file of the workspace that the engine reads again (full path).
void keepInWorkspace(const wchar_t* file);

// A path in comparable form: "/" as "\", runs of separators as one, letters
// in upper case (as the file system compares names).
std::wstring comparablePath(const wchar_t* path);
// True when `file` lies below the workspace and the engine does not read it
// again; `below` then gets its comparable path below the root, without a
// leading separator ("PACKAGEFILES\BIN\A.DLL").
bool movableWorkspaceFile(const wchar_t* file, std::wstring* below);

// Decides, for each source file of a copy, whether the copy may move it.
class SourceMoveChoice {
public:
    virtual ~SourceMoveChoice() = default;
    virtual bool mayMove(const wchar_t* source) const = 0;
};

// Moves `source` to `target` (which does not exist) so that the target ends
// as CopyFileW would have made it: the same bytes, attributes and last write
// time, created now, with the security its new folder hands down (a moved
// file would otherwise keep the workspace's restricted DACL). The source is
// gone afterwards. Across volumes, or when the move fails, it copies instead.
uint32_t MoveFileAsCopy(const wchar_t* source, const wchar_t* target);

// A whole folder out of the workspace in one rename, for a tree copy into a
// folder that does not exist yet, when `moves` lets every file and folder
// below `source` move. The folder then takes the security its new parent
// hands down, which the system passes on to everything below it; what it
// holds keeps its bytes, attributes and times (created when unpacked, a
// moment before). False, with nothing changed but the target's parent
// folders, when it cannot: the caller then copies file by file.
bool MoveTreeAsCopy(const wchar_t* source, const wchar_t* target, const SourceMoveChoice& moves);
