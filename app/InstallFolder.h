#pragma once
#include <cstdint>
#include <string>

// Whether a folder can take an installation, decided before anything is
// changed: from "/DIR=", the record of an earlier installation, or the
// wizard's folder page.
enum class FolderProblem {
    None,
    Empty,
    Relative,      // no drive letter or server share at its start
    BadCharacters, // < > " | ? * control characters, a misplaced ':',
                   // a reserved device name or a name ending in '.' or ' '
    TooLong,       // longer than the file functions take
    FileInPlace,   // the path, or a folder above it, is a file
    DriveMissing,  // no such drive
};

FolderProblem checkInstallFolder(const wchar_t* folder);
// One line for the log, the message box and the wizard's reason line.
const wchar_t* folderProblemText(FolderProblem problem);

// The folder as the engine stores and expands it: separators as '\\', no
// trailing separator except after a drive ("C:\\").
std::wstring normalizedInstallFolder(const wchar_t* folder);

// Bytes free for the caller on the drive that would hold the folder (the
// nearest existing folder above it is asked); false when unknown.
bool freeSpaceForFolder(const wchar_t* folder, uint64_t* bytes);

// "12.3 MB" and the like, for the wizard.
std::wstring formatByteCount(uint64_t bytes);
