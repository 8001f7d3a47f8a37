#pragma once
// Drives another process's dialog from a test: start it, find its window,
// read controls, click, wait for its end.
#include "platform/Handles.h"
#include <commctrl.h>
#include <tlhelp32.h>
#include <functional>
#include <initializer_list>
#include <string>

namespace gui {

struct Started {
    UniqueHandle process;
    DWORD pid = 0;
};

inline std::wstring binDirectory()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path);
    return s.substr(0, s.find_last_of(L'\\') + 1);
}

// Starts a program with the given show command and, when given, its own
// environment block (NUL-separated, ending with two NULs).
inline Started startPath(const std::wstring& path, const std::wstring& arguments, WORD show = SW_SHOWNORMAL,
                         const std::wstring* environment = nullptr)
{
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = show;
    PROCESS_INFORMATION pi{};
    Started s;
    std::wstring block = environment ? *environment : std::wstring();
    if (CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                       environment ? CREATE_UNICODE_ENVIRONMENT : 0, environment ? &block[0] : nullptr,
                       nullptr, &si, &pi)) {
        UniqueHandle thread(pi.hThread);
        s.process.reset(pi.hProcess);
        s.pid = pi.dwProcessId;
    }
    return s;
}

// This process's environment with the variables given replaced.
inline std::wstring environmentWith(std::initializer_list<std::pair<std::wstring, std::wstring>> changes)
{
    std::wstring block;
    wchar_t* env = GetEnvironmentStringsW();
    for (const wchar_t* p = env; *p; p += lstrlenW(p) + 1) {
        const std::wstring entry(p);
        bool replaced = false;
        for (const auto& c : changes)
            replaced =
                replaced || _wcsnicmp(entry.c_str(), (c.first + L"=").c_str(), c.first.size() + 1) == 0;
        if (replaced) continue;
        block += entry;
        block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(env);
    for (const auto& c : changes) {
        block += c.first + L"=" + c.second;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// Starts a program of the build's bin directory.
inline Started start(const std::wstring& program, const std::wstring& arguments, WORD show = SW_SHOWNORMAL)
{
    return startPath(binDirectory() + program, arguments, show);
}

inline bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 15000)
{
    const DWORD begin = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - begin > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

// The dialog (#32770) of that process with that title, waiting for it.
inline HWND findDialog(DWORD pid, const std::wstring& title, DWORD timeoutMs = 15000)
{
    HWND found = nullptr;
    waitUntil(
        [&] {
            HWND w = nullptr;
            while ((w = FindWindowExW(nullptr, w, L"#32770", title.c_str())) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                if (owner == pid) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

inline std::wstring text(HWND window)
{
    wchar_t buffer[1024] = L"";
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return buffer;
}

inline std::wstring itemText(HWND dialog, int id)
{
    return text(GetDlgItem(dialog, id));
}

inline bool visible(HWND dialog, int id)
{
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

inline bool enabled(HWND dialog, int id)
{
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_DISABLED) == 0;
}

inline int progress(HWND dialog, int id)
{
    return static_cast<int>(SendMessageW(GetDlgItem(dialog, id), PBM_GETPOS, 0, 0));
}

// BM_CLICK posted: a click that opens a modal loop in the other process must
// not block the test.
inline void click(HWND dialog, int id)
{
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// The exit code, or STILL_ACTIVE after the timeout.
inline DWORD exitCode(const Started& s, DWORD timeoutMs = 20000)
{
    WaitForSingleObject(s.process.get(), timeoutMs);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(s.process.get(), &code);
    return code;
}

struct WindowSearch {
    DWORD pid;
    int count;
};

inline BOOL CALLBACK countSeenWindow(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<WindowSearch*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    RECT r{};
    GetWindowRect(w, &r);
    if (owner == s->pid && IsWindowVisible(w) && r.right > r.left && r.bottom > r.top) ++s->count;
    return TRUE;
}

// Top-level windows of a process that can be seen: visible and not empty.
inline int seenWindows(DWORD pid)
{
    WindowSearch search{pid, 0};
    EnumWindows(countSeenWindow, reinterpret_cast<LPARAM>(&search));
    return search.count;
}

// The window with the keyboard focus in the thread that owns `dialog`.
inline HWND focusOf(HWND dialog)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// A key pressed while `target` has the focus, as the modal loop sees it.
inline void pressKey(HWND target, WPARAM key)
{
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

// Alt and a letter, as the dialog manager sees a mnemonic typed.
inline void pressAltKey(HWND target, wchar_t letter)
{
    PostMessageW(target, WM_SYSCHAR, letter, 0x20000001);
}

// Calls `visit` with the id of every running program named `exeName` that
// `parent` started.
inline void forChildren(DWORD parent, const wchar_t* exeName, const std::function<void(DWORD)>& visit)
{
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    if (!snapshot || !Process32FirstW(snapshot.get(), &entry)) return;
    do {
        if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, exeName) == 0)
            visit(entry.th32ProcessID);
    } while (Process32NextW(snapshot.get(), &entry));
}

inline int countChildren(DWORD parent, const wchar_t* exeName)
{
    int n = 0;
    forChildren(parent, exeName, [&](DWORD) { ++n; });
    return n;
}

inline void endChildren(DWORD parent, const wchar_t* exeName)
{
    forChildren(parent, exeName, [](DWORD pid) {
        UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
        if (process) TerminateProcess(process.get(), 0);
    });
}

// Ends a process that a failed test left running.
inline void kill(const Started& s)
{
    if (s.process && WaitForSingleObject(s.process.get(), 0) == WAIT_TIMEOUT)
        TerminateProcess(s.process.get(), 9);
}

} // namespace gui
