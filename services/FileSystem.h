#pragma once
#include "platform/ProductVersion.h"
#include <cstdint>
#include <string>

// File and directory services over wide paths. Busy targets never stop a run:
// what cannot be replaced or removed now is handed to delete-at-restart.

bool IsDirectory(const wchar_t* path);
// The extension as _wsplitpath splits it: from the last "." after the last
// separator ("\\", "/" or ":"), dot included; "" when there is none.
const wchar_t* FileExtensionOf(const wchar_t* path);
uint32_t ReadFileVersion(const wchar_t* path, ProductVersion* out);
// Creates a directory and every missing directory above it: exactly the path
// given, whatever its names look like. The levels created before a failure stay.
uint32_t CreateDirectoryChain(const wchar_t* directory);
// Creates the directories that hold a file (everything before its last
// backslash), never the file's own name.
uint32_t CreateParentDirectories(const wchar_t* file);
// The files below a directory (ending with a backslash) and their total size;
// folders reached through reparse points are not counted.
struct TreeFigures {
    unsigned long files = 0;
    unsigned long long bytes = 0;
};
TreeFigures MeasureDirectoryTree(const wchar_t* directory);
// Visits every entry below a directory, each folder before what it holds;
// `path` has no final backslash. Folders reached through reparse points are
// visited but not entered, and so are folders deeper than 64 levels. False
// when a visit returned false (which ends the walk) or a level was too deep.
class TreeVisitor {
public:
    virtual ~TreeVisitor() = default;
    virtual bool visit(const std::wstring& path, uint32_t attributes, uint64_t size) = 0;
};
bool WalkDirectoryTree(const wchar_t* directory, TreeVisitor& visitor);
std::wstring NormalizeDirPath(const wchar_t* path);
class SourceMoveChoice;
// `moveSource`: a target written anew takes the source's place by a move
// (MoveFileAsCopy, services/SourceMoves.h) instead of a copy; a busy target
// is still replaced by a copy.
uint32_t CopyFileReplacing(const wchar_t* source, const wchar_t* target, int compareVersions,
                           bool moveSource = false);
// `moves` (optional) chooses, file by file, which sources may move.
uint32_t CopyDirectoryTree(const wchar_t* source, const wchar_t* target,
                           const SourceMoveChoice* moves = nullptr);
uint32_t DeleteFileOrSchedule(const wchar_t* file);
uint32_t DeleteDirectoryTree(const wchar_t* directory);

// The first "<target>_Discard_<n>" (n = 1, 2, ...) that does not exist. Fails with
// ERROR_FILENAME_EXCED_RANGE once the name no longer fits in `capacity`.
uint32_t FindDiscardName(const wchar_t* target, wchar_t* discard, int capacity);
// Sets a target that cannot be removed aside under its discard name and puts
// the source in its place, now or (when not even a rename works) at restart.
uint32_t ReplaceBusyFile(const wchar_t* source, const wchar_t* target);
