#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>

// Ending and starting processes: the installer ends the programs that hold the
// files it replaces and starts the product's programs once they are in place.

// Ends every process whose main program file is `path` (a full path), or whose
// main program file name is `path` (a bare file name). 0 when nothing matched.
// The running setup and the process that started it are never ended.
uint32_t KillProcessByPath(const wchar_t* path);
// The processes KillProcessByPath would end: 0, or the error of the enumeration.
uint32_t FindProcessesByPath(const wchar_t* path, std::vector<uint32_t>* found);
// True when the process shows a top-level window: someone may be working in it.
bool HasVisibleWindow(uint32_t processId);
// 0 when the process has ended, else the error that kept it running;
// ERROR_ACCESS_DENIED for the running setup and the process that started it.
uint32_t KillProcessById(uint32_t processId);
// True for this process and for the process that started it.
bool IsOwnProcessOrLauncher(uint32_t processId);
// Starts a program or document through the shell; waitMs 0 returns at once,
// INFINITE waits for the end. Only a failed start is reported.
uint32_t RunProgram(const wchar_t* file, const wchar_t* parameters, bool hidden, uint32_t waitMs);
bool EnableDebugPrivilege();
// First top-level window in Z order (hidden and owned ones included) of the process.
HWND FindProcessWindow(uint32_t processId);
