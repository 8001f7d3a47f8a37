#pragma once
#include <windows.h>

// Starting a program for the signed-in user from an elevated setup. A
// program started directly by the setup would inherit its elevated token:
// the user's own program would then run as administrator. The desktop's
// shell (Explorer) runs with the user's own token, so the program is handed
// to it: IShellWindows finds the desktop's view, whose shell dispatch object
// starts the program as Explorer would on a double-click.
enum class LaunchRoute {
    DesktopShell, // started by the desktop's shell, as the signed-in user
    ShellToken,   // started with a copy of the desktop shell's own token
    Direct,       // this process is not elevated: started directly, with the same token
    Failed,       // not started: no desktop shell, and a direct start would be elevated
};

// `arguments` and `directory` may be null. `error` receives the failure of
// the desktop route (and, for Direct or Failed, of the direct start).
LaunchRoute launchAsSignedInUser(const wchar_t* program, const wchar_t* arguments, const wchar_t* directory,
                                 HRESULT* error);

// The desktop route alone (tests).
HRESULT launchThroughDesktopShell(const wchar_t* program, const wchar_t* arguments, const wchar_t* directory);
// The second route, where the shell offers no dispatch object: the shell
// window's process (Explorer) lends its token to CreateProcessWithTokenW
// (Windows Vista and later; an administrator holds the privilege it needs).
HRESULT launchWithShellToken(const wchar_t* program, const wchar_t* arguments, const wchar_t* directory);

// True when this process's token is elevated (an administrator's full token).
bool processIsElevated();
