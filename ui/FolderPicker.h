#pragma once
#include <windows.h>
#include <string>

// Asks the user for a folder: the system's folder picker (IFileOpenDialog
// with FOS_PICKFOLDERS, Windows Vista and later), else the older folder
// browser. `start` is shown first where it exists. False when cancelled.
bool pickFolder(HWND owner, const std::wstring& start, std::wstring* chosen);
