/*
 * Finds processes by their main program file and ends them, first with WM_CLOSE to a top-level
 * window and then by termination, and starts programs either by an exact path through
 * CreateProcessW or through the shell. FindProcessesByPath lists process ids, skips this process
 * and its launcher through IsOwnProcessOrLauncher, and compares each main module path with the one
 * asked for. KillProcessByPath then ends the matches one by one. Both listing and ending enable
 * the debug privilege first, so processes of other users can be opened where the token allows it.
 */
#include "services/ProcessServices.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"

#include <psapi.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <tlhelp32.h>
#include <string>

namespace {

// At most this many process ids are read in one enumeration.
constexpr DWORD kMaxProcesses = 1024;
// At most this many module handles are read per process, though only the first is used.
constexpr DWORD kMaxModules = 1024;
// How long a process gets to react to WM_CLOSE, and in KillProcessById also how long each wait for
// its end lasts.
constexpr DWORD kCloseGraceMs = 500;
// Used only by endMatchedProcess, after termination.
constexpr DWORD kTerminateWaitMs = 1000;

// The last path component, without one trailing backslash.
void fileNameOf(const wchar_t* path, wchar_t* name, size_t capacity)
{
    copyWideText(name, capacity, path);
    // PathStripPathW keeps the last component; a folder path such as "C:\a\b\" leaves "b\", whose
    // backslash the next lines drop.
    PathStripPathW(name);
    size_t n = wcslen(name);
    if (n > 0 && name[n - 1] == L'\\') name[n - 1] = 0;
}

// Path of the process's main module; empty when it cannot be read.
void mainModulePath(DWORD processId, wchar_t* path, DWORD capacity)
{
    path[0] = 0;
    // Reading another process's module list needs both query and memory-read rights; a process
    // that denies them, or has ended, yields an empty path.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process) return;
    HMODULE modules[kMaxModules];
    DWORD needed = 0;
    // The first module EnumProcessModules lists is the program file; `needed` below one handle
    // size means the list was empty.
    if (!EnumProcessModules(process.get(), modules, sizeof modules, &needed) || needed < sizeof(HMODULE))
        return;
    if (!GetModuleFileNameExW(process.get(), modules[0], path, capacity)) path[0] = 0;
}

bool matches(DWORD processId, const wchar_t* path, const wchar_t* fileName, bool fullPath)
{
    wchar_t modulePath[MAX_PATH];
    mainModulePath(processId, modulePath, MAX_PATH);
    if (!modulePath[0]) return false;
    // Exact full-path match first. A bare name such as "app.exe" (fullPath false) then also
    // matches "C:\X\App.exe" by its last component, while a full path accepts only the exact file.
    if (compareWideTextNoCase(modulePath, path) == 0) return true;
    if (fullPath) return false;
    wchar_t moduleName[MAX_PATH];
    fileNameOf(modulePath, moduleName, MAX_PATH);
    return compareWideTextNoCase(moduleName, fileName) == 0;
}

// The process that started this one (its launcher), 0 when none is found.
DWORD parentProcessId()
{
    // Walks a snapshot of all processes to find this process's own entry and reads its parent id
    // from it.
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    }
    return 0;
}

// WM_CLOSE first, then termination. 0 when the process is gone afterwards.
uint32_t endMatchedProcess(DWORD processId, uint32_t result)
{
    UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
    if (!process) return result;
    // The window is only asked to close; termination follows whether or not it did so within the
    // grace time.
    if (HWND window = FindProcessWindow(processId)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        Sleep(kCloseGraceMs);
    }
    // The incoming result survives when the process cannot be opened; when the wait ends signalled
    // or fails it becomes 0, otherwise it keeps TerminateProcess's error or the earlier value.
    if (!TerminateProcess(process.get(), 0)) result = GetLastError();
    DWORD wait = WaitForSingleObject(process.get(), kTerminateWaitMs);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_FAILED) result = 0;
    return result;
}

} // namespace

bool EnableDebugPrivilege()
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put())) return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) return false;
    if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) return false;
    // AdjustTokenPrivileges reports success even when the token lacks the privilege; only the last
    // error tells ERROR_NOT_ALL_ASSIGNED apart.
    return GetLastError() != ERROR_NOT_ALL_ASSIGNED;
}

HWND FindProcessWindow(uint32_t processId)
{
    // Top-level windows in Z order from the topmost; the first one owned by the process is
    // returned, visible or not.
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        DWORD owner = 0;
        if (GetWindowThreadProcessId(window, &owner) && owner == processId) return window;
    }
    return nullptr;
}

uint32_t FindProcessesByPath(const wchar_t* path, std::vector<uint32_t>* found)
{
    // Cleared first, so on any error the caller sees no ids.
    found->clear();
    if (!path || !path[0]) return rc::MissingArgument;
    wchar_t fileName[MAX_PATH];
    fileNameOf(path, fileName, MAX_PATH);
    // fullPath is true when `path` has a folder part, that is when it differs from its own last
    // component.
    bool fullPath = compareWideTextNoCase(path, fileName) != 0;

    // Its result is not checked: without the privilege, processes that cannot be opened simply do
    // not match.
    EnableDebugPrivilege();
    DWORD ids[kMaxProcesses];
    DWORD bytes = 0;
    if (!EnumProcesses(ids, sizeof ids, &bytes)) return GetLastError();
    // `bytes` covers the filled part of the array, so this counts only the ids actually returned.
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        if (IsOwnProcessOrLauncher(ids[i])) continue;
        if (matches(ids[i], path, fileName, fullPath)) found->push_back(ids[i]);
    }
    return 0;
}

uint32_t KillProcessByPath(const wchar_t* path)
{
    std::vector<uint32_t> matched;
    if (uint32_t result = FindProcessesByPath(path, &matched)) return result;
    uint32_t result = 0;
    // Each call takes the running result and returns it reset to 0 when its process ended. The
    // value returned therefore comes from the last process that could be opened, and an earlier
    // failure is overwritten by a later success.
    for (uint32_t id : matched) result = endMatchedProcess(id, result);
    return result;
}

bool HasVisibleWindow(uint32_t processId)
{
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        DWORD owner = 0;
        if (GetWindowThreadProcessId(window, &owner) && owner == processId && IsWindowVisible(window))
            return true;
    }
    return false;
}

bool IsOwnProcessOrLauncher(uint32_t processId)
{
    if (processId == GetCurrentProcessId()) return true;
    // Looked up on every call, through a fresh process snapshot.
    const DWORD parent = parentProcessId();
    return parent != 0 && processId == parent;
}

uint32_t KillProcessById(uint32_t processId)
{
    // Ending the setup (or what waits for it) would end the run half done.
    if (IsOwnProcessOrLauncher(processId)) return ERROR_ACCESS_DENIED;
    EnableDebugPrivilege();
    UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
    if (!process) {
        uint32_t error = GetLastError();
        // OpenProcess on a vanished id may leave no error code; ERROR_INVALID_PARAMETER is
        // returned then.
        return error ? error : ERROR_INVALID_PARAMETER;
    }
    if (HWND window = FindProcessWindow(processId)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        // A process that closes within the grace time counts as ended without being terminated.
        if (WaitForSingleObject(process.get(), kCloseGraceMs) == WAIT_OBJECT_0) return 0;
    }
    // WAIT_TIMEOUT is the result when termination was accepted but the process still runs after
    // the second wait.
    uint32_t error = WAIT_TIMEOUT;
    if (!TerminateProcess(process.get(), 0)) error = GetLastError();
    if (WaitForSingleObject(process.get(), kCloseGraceMs) == WAIT_OBJECT_0) return 0;
    return error ? error : WAIT_TIMEOUT;
}

uint32_t StartProgramByPath(const wchar_t* program, const wchar_t* parameters, bool hidden, uint32_t waitMs,
                            DWORD flags, PROCESS_INFORMATION* started)
{
    if (!program || !*program) return rc::MissingArgument;
    // Program C:\P\a.exe with parameters "/x" gives the quoted path, a blank, then /x; parameters
    // that already begin with a blank get no second one.
    std::wstring commandLine = L"\"";
    commandLine += program;
    commandLine += L"\"";
    if (parameters && *parameters) {
        if (parameters[0] != L' ') commandLine += L' ';
        commandLine += parameters;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                        &info))
        return GetLastError();
    // The wait's outcome is ignored; a timeout still returns 0.
    if (waitMs != 0) WaitForSingleObject(info.hProcess, waitMs);
    if (started) {
        *started = info;
    } else {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    return 0;
}

bool SystemProgramPath(const wchar_t* fileName, wchar_t* out, size_t capacity)
{
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // A return of MAX_PATH or more is the size the directory would need, so it did not fit.
    if (length == 0 || length >= MAX_PATH) return false;
    return formatWideText(out, static_cast<int>(capacity), L"%s\\%s", system, fileName) == 1;
}

uint32_t RunProgram(const wchar_t* file, const wchar_t* parameters, bool hidden, uint32_t waitMs)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS asks for the process handle needed to wait; FLAG_NO_UI keeps the shell from
    // showing error dialogs.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file;
    info.lpParameters = parameters ? parameters : L"";
    info.nShow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return GetLastError();
    // A document handed to an already running program yields no process handle.
    UniqueHandle process(info.hProcess);
    if (waitMs != 0 && process) WaitForSingleObject(process.get(), waitMs);
    return 0;
}
