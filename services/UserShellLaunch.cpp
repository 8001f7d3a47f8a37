/*
 * Starts a program for the signed-in user by one of three routes, tried in order by
 * launchAsSignedInUser: the desktop shell's dispatch object, then a primary copy of the shell
 * process's token, then a plain ShellExecuteExW that is allowed only when this process is not
 * elevated. The helpers in the unnamed namespace find the desktop's IShellDispatch2 through a
 * fixed chain of COM queries, or find the shell's process ID for the token route. OwnedBstr and
 * OwnedVariant free the strings handed to the shell when they leave scope.
 */
#include "services/UserShellLaunch.h"
#include "platform/Handles.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <servprov.h>
#include <shellapi.h>
#include <cwchar>
#include <string>

namespace {

// A BSTR owned for its scope.
class OwnedBstr {
public:
    // A null text becomes an empty BSTR rather than a null one.
    explicit OwnedBstr(const wchar_t* text) : value_(SysAllocString(text ? text : L"")) {}
    ~OwnedBstr() { SysFreeString(value_); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    BSTR get() const { return value_; }

private:
    BSTR value_;
};

// A VARIANT cleared at the end of its scope.
class OwnedVariant {
public:
    OwnedVariant() { VariantInit(&value_); }
    // The VARIANT owns this BSTR, so VariantClear in the destructor frees it.
    explicit OwnedVariant(const wchar_t* text)
    {
        VariantInit(&value_);
        value_.vt = VT_BSTR;
        value_.bstrVal = SysAllocString(text ? text : L"");
    }
    explicit OwnedVariant(int number)
    {
        VariantInit(&value_);
        value_.vt = VT_I4;
        value_.lVal = number;
    }
    ~OwnedVariant() { VariantClear(&value_); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    VARIANT* get() { return &value_; }

private:
    VARIANT value_;
};

// Walks from the shell windows object, served by the shell's own process, to the desktop window,
// its top-level browser, its active view, the view's background object and that object's
// Application. Each step returns its own failure, and `out` is set only by the last step.
HRESULT desktopShellDispatch(ComPtr<IShellDispatch2>& out)
{
    ComPtr<IShellWindows> windows;
    HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                  windows.putVoid());
    if (FAILED(hr)) return hr;
    OwnedVariant location(static_cast<int>(CSIDL_DESKTOP));
    OwnedVariant root;
    long window = 0;
    ComPtr<IDispatch> desktop;
    hr = windows->FindWindowSW(location.get(), root.get(), SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                               desktop.put());
    if (hr != S_OK) return FAILED(hr) ? hr : E_NOINTERFACE; // S_FALSE: no desktop window
    ComPtr<IServiceProvider> services;
    if (FAILED(hr = desktop.queryInterface(IID_IServiceProvider, services))) return hr;
    ComPtr<IShellBrowser> browser;
    if (FAILED(hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.putVoid())))
        return hr;
    ComPtr<IShellView> view;
    if (FAILED(hr = browser->QueryActiveShellView(view.put()))) return hr;
    // The call can succeed without giving a view, for example when the desktop shows none, so a
    // null view also counts as failure.
    if (!view) return E_NOINTERFACE;
    ComPtr<IDispatch> background;
    if (FAILED(hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.putVoid()))) return hr;
    ComPtr<IShellFolderViewDual> folderView;
    if (FAILED(hr = background.queryInterface(IID_IShellFolderViewDual, folderView))) return hr;
    ComPtr<IDispatch> application;
    if (FAILED(hr = folderView->get_Application(application.put()))) return hr;
    return application.queryInterface(IID_IShellDispatch2, out);
}

// Compares only the file-name part, case-insensitively: "C:\Windows\EXPLORER.EXE" matches. A
// process that cannot be opened or queried, or whose path needs more than MAX_PATH characters, is
// not taken.
bool isExplorer(DWORD processId)
{
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    wchar_t path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &length)) return false;
    const wchar_t* name = wcsrchr(path, L'\\');
    return _wcsicmp(name ? name + 1 : path, L"explorer.exe") == 0;
}

// The process of the user's shell: the one that registered the shell window,
// else Explorer by one of its windows (Wine's explorer registers none and
// owns the desktop window itself; on Windows that window is the system's,
// which is not Explorer, so it is never taken).
DWORD shellProcessId()
{
    DWORD id = 0;
    HWND shell = GetShellWindow();
    // The shell window's owner is taken without the Explorer check, whatever its image name.
    if (shell && GetWindowThreadProcessId(shell, &id) && id) return id;
    // The taskbar, then Program Manager, then the desktop window; the first one owned by
    // explorer.exe wins.
    for (HWND window :
         {FindWindowW(L"Shell_TrayWnd", nullptr), FindWindowW(L"Progman", nullptr), GetDesktopWindow()}) {
        id = 0;
        if (window && GetWindowThreadProcessId(window, &id) && id && isExplorer(id)) return id;
    }
    return 0;
}

} // namespace

HRESULT launchThroughDesktopShell(const wchar_t* program, const wchar_t* arguments, const wchar_t* directory)
{
    if (!program || !*program) return E_INVALIDARG;
    // COM stays initialised only while `com` lives, which covers every call on `shell` below.
    ComScope com;
    if (!com.usable()) return com.result();
    ComPtr<IShellDispatch2> shell;
    HRESULT hr = desktopShellDispatch(shell);
    if (FAILED(hr)) return hr;
    OwnedBstr file(program);
    OwnedVariant args(arguments ? arguments : L"");
    OwnedVariant dir(directory ? directory : L"");
    // An empty verb asks the shell for the item's default action, as a double-click would.
    OwnedVariant verb(L"");
    OwnedVariant show(static_cast<int>(SW_SHOWNORMAL));
    // The shell's process performs the start, so the program gets the shell's token rather than
    // this process's token.
    return shell->ShellExecute(file.get(), *args.get(), *dir.get(), *verb.get(), *show.get());
}

HRESULT launchWithShellToken(const wchar_t* program, const wchar_t* arguments, const wchar_t* directory)
{
    if (!program || !*program) return E_INVALIDARG;
    using CreateWithToken = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                          LPSTARTUPINFOW, LPPROCESS_INFORMATION);
    // Looked up at run time, so a system without this function gets ERROR_PROC_NOT_FOUND instead
    // of failing to load.
    const auto createWithToken = reinterpret_cast<CreateWithToken>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "CreateProcessWithTokenW")));
    if (!createWithToken) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    const DWORD shellProcess = shellProcessId();
    if (!shellProcess) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcess));
    UniqueHandle token;
    if (!process || !OpenProcessToken(process.get(), TOKEN_DUPLICATE, token.put()))
        return HRESULT_FROM_WIN32(GetLastError());
    UniqueHandle primary;
    // A primary token carrying these rights is what CreateProcessWithTokenW needs. The source
    // token was opened only for duplication.
    if (!DuplicateTokenEx(token.get(),
                          TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT |
                              TOKEN_ADJUST_SESSIONID,
                          nullptr, SecurityImpersonation, TokenPrimary, primary.put()))
        return HRESULT_FROM_WIN32(GetLastError());
    // Quoting keeps a path with spaces as one argument: "C:\Program Files\A\a.exe" with "-x" gives
    // "\"C:\Program Files\A\a.exe\" -x". The buffer is passed writable because the call may change
    // it.
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
    if (arguments && *arguments) commandLine += L" " + std::wstring(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!createWithToken(primary.get(), 0, program, &commandLine[0], 0, nullptr, directory, &startup,
                         &started))
        return HRESULT_FROM_WIN32(GetLastError());
    // The handles are only closed; the started program is not waited for.
    UniqueHandle startedProcess(started.hProcess);
    UniqueHandle startedThread(started.hThread);
    return S_OK;
}

bool processIsElevated()
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return true; // assume the worst
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
        return false; // before Vista: no elevation at all
    return elevation.TokenIsElevated != 0;
}

// `error` keeps the desktop route's result: a failure of the token route is never stored. It is
// overwritten only when the direct start also fails.
LaunchRoute launchAsSignedInUser(const wchar_t* program, const wchar_t* arguments, const wchar_t* directory,
                                 HRESULT* error)
{
    HRESULT hr = launchThroughDesktopShell(program, arguments, directory);
    if (error) *error = hr;
    if (SUCCEEDED(hr)) return LaunchRoute::DesktopShell;
    if (SUCCEEDED(launchWithShellToken(program, arguments, directory))) return LaunchRoute::ShellToken;
    // Without the desktop's shell, a process that is not elevated starts the
    // program with the user's token all the same; an elevated one must not.
    if (processIsElevated()) return LaunchRoute::Failed;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC makes the call finish the start before it returns, and FLAG_NO_UI keeps error
    // dialogs from appearing, so failure is reported only through GetLastError.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = program;
    info.lpParameters = arguments;
    info.lpDirectory = directory;
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return LaunchRoute::Direct;
    if (error) *error = HRESULT_FROM_WIN32(GetLastError());
    return LaunchRoute::Failed;
}
