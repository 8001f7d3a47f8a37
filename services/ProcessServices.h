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
// Starts `program`, a full path, by that path alone: it is the application
// name, and the command line is the quoted path followed by `parameters`, so
// no search path or blank in a folder name can make another program run.
// `flags` are CreateProcess's creation flags. The process and thread handles
// go to `started` when given (the caller closes them), else they are closed;
// waitMs 0 returns at once. 0, or the error of the start.
uint32_t StartProgramByPath(const wchar_t* program, const wchar_t* parameters, bool hidden, uint32_t waitMs,
                            DWORD flags = 0, PROCESS_INFORMATION* started = nullptr);
// A program of the system folder by its full path ("cmd.exe": C:\Windows\System32\cmd.exe,
// or SysWOW64 while this 32-bit program's file-system redirection is on); false when it does not fit.
bool SystemProgramPath(const wchar_t* fileName, wchar_t* out, size_t capacity);
bool EnableDebugPrivilege();
// First top-level window in Z order (hidden and owned ones included) of the process.
HWND FindProcessWindow(uint32_t processId);
