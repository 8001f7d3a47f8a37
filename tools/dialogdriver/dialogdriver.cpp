// dialogdriver: drives and observes the setup wizard from outside, for the
// demo and the end-to-end tests (which run it under Wine next to the setup).
//   dialogdriver click <title> <control id> [timeout ms]
//       waits until a dialog with that caption is visible on screen (shown,
//       non-zero size) with the control shown and enabled, then clicks it
//   dialogdriver wait-window <title> [timeout ms]     a visible window appears
//   dialogdriver wait-no-window <title> [timeout ms]  no such window is left
//   dialogdriver wait-no-process <name> [timeout ms]  no process whose file
//                                                     name contains <name>
//   dialogdriver processes                            full paths of processes
//   dialogdriver version <file>                       file version a.b.c.d
//   dialogdriver text <title> <control id>            the control's text
//   dialogdriver texts <title>                        the texts of all its controls,
//                                                     one after the other (task dialogs)
//   dialogdriver wait-text <title> <text> [timeout ms] a visible window of that
//                                                     caption shows the text
//   dialogdriver close <title>                        posts WM_CLOSE to it
//   dialogdriver answer <title> <text> <id> [timeout]  clicks button <id> of the
//                                                     visible window of that
//                                                     caption showing the text
//   dialogdriver count <title>                        visible windows of that caption
//   dialogdriver type <title> <control id> <text>     replaces an edit box's text,
//                                                     as typing would (EN_CHANGE)
//   dialogdriver enabled <title> <control id>         prints 1 or 0
//   dialogdriver shot <title> <file.png>              saves what the screen shows
//                                                     of the window (documentation)
//   dialogdriver kill <name>                          ends every process whose
//                                                     file name contains <name>
//   dialogdriver window-time <program> [arguments...] starts it, prints "window
//                                                     <ms>" once a window of it
//                                                     can be seen, and ends it
//   dialogdriver run <program> [arguments...]         runs it, waits, prints
//                                                     "exit <code>" with the whole
//                                                     32-bit code (a Unix shell
//                                                     sees only its low 8 bits)
// Exit codes: 0 done, 1 timed out / not found, 2 usage, 3 the dialog exists
// but nobody can see it.
#include "platform/Handles.h"
#include "platform/TextValue.h"
#include "tests/integration/Screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>
#include <psapi.h>

namespace {

const DWORD kDefaultTimeout = 60000;
const DWORD kPoll = 100;

bool visibleOnScreen(HWND window)
{
    RECT area;
    return IsWindowVisible(window) && !IsIconic(window) && GetWindowRect(window, &area) &&
           area.right - area.left > 0 && area.bottom - area.top > 0;
}

bool showsChildText(HWND window, const wchar_t* text);

struct Search {
    const wchar_t* title;
    const wchar_t* text; // null: any
    HWND found;
    int visible;
};

BOOL CALLBACK matchTitle(HWND window, LPARAM param)
{
    Search* search = reinterpret_cast<Search*>(param);
    wchar_t caption[512];
    if (GetWindowTextW(window, caption, 512) > 0 && std::wcscmp(caption, search->title) == 0 &&
        (!search->text || showsChildText(window, search->text))) {
        // A visible match wins over a hidden one of the same caption.
        if (visibleOnScreen(window)) ++search->visible;
        if (!search->found || visibleOnScreen(window)) search->found = window;
    }
    return TRUE;
}

HWND findWindow(const wchar_t* title, const wchar_t* text = nullptr, int* visible = nullptr)
{
    Search search = {title, text, nullptr, 0};
    EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&search));
    if (visible) *visible = search.visible;
    return search.found;
}

DWORD timeoutArg(int argc, wchar_t** argv, int index)
{
    return argc > index ? static_cast<DWORD>(std::wcstoul(argv[index], nullptr, 10)) : kDefaultTimeout;
}

template <class Done> bool waitFor(DWORD timeout, Done done)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start >= timeout) return false;
        Sleep(kPoll);
    }
}

int click(const wchar_t* title, int id, DWORD timeout, const wchar_t* text = nullptr)
{
    HWND seen = nullptr;
    bool ready = waitFor(timeout, [&] {
        HWND dialog = findWindow(title, text);
        if (dialog) seen = dialog;
        if (!dialog || !visibleOnScreen(dialog)) return false;
        HWND control = GetDlgItem(dialog, id);
        return control && IsWindowVisible(control) && IsWindowEnabled(control);
    });
    if (!ready) {
        std::fprintf(stderr, "dialogdriver: %s\n",
                     seen ? "the dialog exists but is not visible, or the control is not ready"
                          : "no such dialog");
        return seen ? 3 : 1;
    }
    HWND dialog = findWindow(title, text);
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    return 0;
}

std::vector<std::wstring> processPaths()
{
    std::vector<std::wstring> paths;
    DWORD ids[1024];
    DWORD bytes = 0;
    if (!EnumProcesses(ids, sizeof ids, &bytes)) return paths;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]));
        if (!process) continue;
        wchar_t path[MAX_PATH];
        if (GetModuleFileNameExW(process.get(), nullptr, path, MAX_PATH) > 0) paths.push_back(path);
    }
    return paths;
}

bool processRunning(const wchar_t* name)
{
    std::wstring wanted(name);
    for (wchar_t& c : wanted) c = static_cast<wchar_t>(towlower(c));
    for (std::wstring path : processPaths()) {
        std::wstring file = path.substr(path.find_last_of(L"\\/") + 1);
        for (wchar_t& c : file) c = static_cast<wchar_t>(towlower(c));
        if (file.find(wanted) != std::wstring::npos) return true;
    }
    return false;
}

int printVersion(const wchar_t* file)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(file, &handle);
    if (size == 0) return 1;
    std::vector<unsigned char> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(file, 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info)
        return 1;
    std::printf("%u.%u.%u.%u\n", unsigned(HIWORD(info->dwFileVersionMS)),
                unsigned(LOWORD(info->dwFileVersionMS)), unsigned(HIWORD(info->dwFileVersionLS)),
                unsigned(LOWORD(info->dwFileVersionLS)));
    return 0;
}

int printText(const wchar_t* title, int id)
{
    HWND dialog = findWindow(title);
    if (!dialog) return 1;
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    std::printf("%s\n", TextValue(text).coded());
    return 0;
}

BOOL CALLBACK appendChildText(HWND child, LPARAM param)
{
    std::wstring* all = reinterpret_cast<std::wstring*>(param);
    const int length = GetWindowTextLengthW(child);
    if (length <= 0) return TRUE;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(child, &text[0], length + 1)));
    *all += text + L"\n";
    return TRUE;
}

int printTexts(const wchar_t* title)
{
    HWND dialog = findWindow(title);
    if (!dialog) return 1;
    std::wstring all;
    EnumChildWindows(dialog, appendChildText, reinterpret_cast<LPARAM>(&all));
    std::printf("%s", TextValue(all.c_str()).coded());
    return 0;
}

BOOL CALLBACK matchChildText(HWND child, LPARAM param)
{
    std::pair<const wchar_t*, bool>* search = reinterpret_cast<std::pair<const wchar_t*, bool>*>(param);
    wchar_t text[1024];
    if (GetWindowTextW(child, text, 1024) > 0 && std::wcscmp(text, search->first) == 0) {
        search->second = true;
        return FALSE;
    }
    return TRUE;
}

bool showsChildText(HWND window, const wchar_t* text)
{
    std::pair<const wchar_t*, bool> search(text, false);
    EnumChildWindows(window, matchChildText, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

bool showsText(const wchar_t* title, const wchar_t* text)
{
    HWND window = findWindow(title, text);
    return window && visibleOnScreen(window);
}

int killProcesses(const wchar_t* name)
{
    std::wstring wanted(name);
    for (wchar_t& c : wanted) c = static_cast<wchar_t>(towlower(c));
    DWORD ids[1024];
    DWORD bytes = 0;
    if (!EnumProcesses(ids, sizeof ids, &bytes)) return 1;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        UniqueHandle process(OpenProcess(
            PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ids[i]));
        wchar_t path[MAX_PATH];
        if (!process || GetModuleFileNameExW(process.get(), nullptr, path, MAX_PATH) == 0) continue;
        std::wstring file(path);
        file = file.substr(file.find_last_of(L"\\/") + 1);
        for (wchar_t& c : file) c = static_cast<wchar_t>(towlower(c));
        if (file.find(wanted) == std::wstring::npos) continue;
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
    }
    return 0;
}

std::wstring quoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Starts the program with its arguments; the process, or none (told on stderr).
UniqueHandle startProgram(int argc, wchar_t** argv, DWORD* pid = nullptr)
{
    std::wstring commandLine;
    for (int i = 0; i < argc; ++i) commandLine += (i ? L" " : L"") + quoteArgument(argv[i]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        std::fprintf(stderr, "dialogdriver: cannot start the program (error %lu)\n", GetLastError());
        return UniqueHandle();
    }
    UniqueHandle thread(info.hThread);
    if (pid) *pid = info.dwProcessId;
    return UniqueHandle(info.hProcess);
}

struct OwnWindow {
    DWORD pid;
    bool seen;
};

BOOL CALLBACK matchVisibleOfProcess(HWND window, LPARAM param)
{
    OwnWindow* search = reinterpret_cast<OwnWindow*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid && visibleOnScreen(window)) search->seen = true;
    return !search->seen;
}

// The time from the program's start until a window of it can be seen; the
// program is ended then (a benchmark of how soon a user sees a setup).
int timeToWindow(int argc, wchar_t** argv)
{
    const DWORD started = GetTickCount();
    DWORD pid = 0;
    UniqueHandle process = startProgram(argc, argv, &pid);
    if (!process) return 1;
    OwnWindow search = {pid, false};
    while (WaitForSingleObject(process.get(), 5) == WAIT_TIMEOUT) {
        EnumWindows(matchVisibleOfProcess, reinterpret_cast<LPARAM>(&search));
        if (!search.seen) continue;
        std::printf("window %lu ms\n", GetTickCount() - started);
        TerminateProcess(process.get(), 1);
        return 0;
    }
    std::printf("no window; ended after %lu ms\n", GetTickCount() - started);
    return 1;
}

int runProgram(int argc, wchar_t** argv)
{
    UniqueHandle process = startProgram(argc, argv);
    if (!process) return 1;
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    std::printf("exit %lu\n", code);
    return static_cast<int>(code);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) return 2;
    std::wstring command = argv[1];
    if (command == L"click" && argc >= 4) return click(argv[2], _wtoi(argv[3]), timeoutArg(argc, argv, 4));
    if (command == L"wait-window" && argc >= 3)
        return waitFor(timeoutArg(argc, argv, 3),
                       [&] {
                           HWND window = findWindow(argv[2]);
                           return window && visibleOnScreen(window);
                       })
                   ? 0
                   : 1;
    if (command == L"wait-no-window" && argc >= 3)
        return waitFor(timeoutArg(argc, argv, 3), [&] { return findWindow(argv[2]) == nullptr; }) ? 0 : 1;
    if (command == L"wait-no-process" && argc >= 3)
        return waitFor(timeoutArg(argc, argv, 3), [&] { return !processRunning(argv[2]); }) ? 0 : 1;
    if (command == L"processes") {
        for (const std::wstring& path : processPaths()) std::printf("%s\n", TextValue(path.c_str()).coded());
        return 0;
    }
    if (command == L"version" && argc >= 3) return printVersion(argv[2]);
    if (command == L"text" && argc >= 4) return printText(argv[2], _wtoi(argv[3]));
    if (command == L"texts" && argc >= 3) return printTexts(argv[2]);
    if (command == L"wait-text" && argc >= 4)
        return waitFor(timeoutArg(argc, argv, 4), [&] { return showsText(argv[2], argv[3]); }) ? 0 : 1;
    if (command == L"close" && argc >= 3) {
        HWND window = findWindow(argv[2]);
        return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (command == L"kill" && argc >= 3) return killProcesses(argv[2]);
    if (command == L"run" && argc >= 3) return runProgram(argc - 2, argv + 2);
    if (command == L"window-time" && argc >= 3) return timeToWindow(argc - 2, argv + 2);
    if (command == L"answer" && argc >= 5)
        return click(argv[2], _wtoi(argv[4]), timeoutArg(argc, argv, 5), argv[3]);
    if ((command == L"type" && argc >= 5) || (command == L"enabled" && argc >= 4)) {
        HWND window = findWindow(argv[2]);
        HWND control = window ? GetDlgItem(window, _wtoi(argv[3])) : nullptr;
        if (!control) return 1;
        if (command == L"enabled") {
            std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
            return 0;
        }
        return SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4])) ? 0 : 1;
    }
    if (command == L"shot" && argc >= 4) {
        // The window's own pixels at any scale: a per-monitor aware thread
        // gets no coordinate scaling (Windows 10 1607, Wine).
        using SetContext = void*(WINAPI*)(void*);
        const auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
        if (set) set(reinterpret_cast<void*>(static_cast<INT_PTR>(-3)));
        HWND window = findWindow(argv[2]);
        return window && gui::saveScreenshot(window, argv[3]) ? 0 : 1;
    }
    if (command == L"count" && argc >= 3) {
        int visible = 0;
        findWindow(argv[2], nullptr, &visible);
        std::printf("%d\n", visible);
        return 0;
    }
    std::fputs("dialogdriver: unknown command or missing argument\n", stderr);
    return 2;
}
