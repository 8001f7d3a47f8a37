#pragma once
#include <cstdint>

// The shell's COM services the shell actions use: shortcut files, the
// Trusted Sites zone and Task Scheduler 1.0 tasks. Each initializes COM on
// the calling thread for the length of the call.

// A shortcut `name` (".lnk" appended unless present) in root\subFolder,
// creating the folder. 0 or the error of creating the folder; COM failures
// leave no shortcut and still give 0.
// The shortcut's folder (closed with a backslash) and file, MAX_PATH each.
uint32_t ShellLinkPaths(const wchar_t* rootPath, const wchar_t* subFolder, const wchar_t* name, wchar_t* folder,
                        wchar_t* linkFile);

uint32_t CreateShellLink(const wchar_t* rootPath, const wchar_t* subFolder, const wchar_t* name,
                         const wchar_t* target, const wchar_t* icon, int iconIndex, const wchar_t* arguments);

// Maps (or, with deleteMapping, unmaps) `url` in the Trusted Sites zone. The
// zone's server-verification requirement is lifted for the call and put back.
uint32_t MapTrustedSite(const wchar_t* url, bool deleteMapping);

enum TaskOperation : uint32_t {
    TaskCreate = 0,
    TaskDelete = 1,
    TaskRun = 2,
    TaskEnd = 3,
};

// Creates (replacing), deletes, runs or ends the scheduled task `name`. A
// created task starts `programPath parameters` every `intervalMinutes` all day,
// daily, as the current user while logged on. 0 or the failed HRESULT; an
// interval of a day or more is E_INVALIDARG, and the existing task stays.
uint32_t ManageAppTask(const wchar_t* name, const wchar_t* programPath, const wchar_t* parameters,
                       uint32_t intervalMinutes, TaskOperation operation, const wchar_t* comment);
