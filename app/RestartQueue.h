#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The system's queue of file operations due at the next restart
// (PendingFileRenameOperations).
struct PendingOperation {
    std::wstring source; // "\??\" taken off
    std::wstring target; // empty for a deletion
};

std::vector<PendingOperation> pendingRestartOperations();

// A file as the file system knows it, whatever its path: volume and file index.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
};
bool fileIdentityOf(HANDLE file, FileIdentity* identity);

// Where the file of that identity waits for the restart: the queued source
// that is the same file, or empty. A busy program file that a deletion moved
// aside is found this way; its old path no longer names it. (Take the
// identity before the move: Wine then reports volume 0 for the old handle.)
std::wstring pendingPathOf(const FileIdentity& identity);

// True when both files exist and hold the same bytes.
bool sameFileContent(const wchar_t* a, const wchar_t* b);
