#include "app/CommandLine.h"
#include "app/RestartQueue.h"
#include "app/SelfDelete.h"
#include "app/SetupController.h"
#include "platform/Handles.h"
#include "platform/SetupLog.h"
#include "platform/SystemRandom.h"
#include "platform/TextFunctions.h"
#include "services/ProcessServices.h"

namespace {

constexpr int ParametersCapacity = MAX_PATH + 100;
constexpr int NameAttempts = 32;

// Reserves "%sUninstallation_%08X.exe" in the temporary directory under a
// name drawn from the system's random source, created exclusively: two
// launches in the same second, or a file someone placed there beforehand,
// never share a name.
bool reserveCopyPath(wchar_t* copy, int capacity)
{
    wchar_t temp[MAX_PATH] = {};
    DWORD tempLength = GetTempPathW(MAX_PATH, temp);
    if (tempLength == 0 || tempLength >= MAX_PATH) return false;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        unsigned number = 0;
        if (!systemRandom(&number, sizeof number)) {
            // Without the random source, the clock and the process id at least
            // differ between launches.
            number = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ static_cast<unsigned>(attempt * 7919);
        }
        if (!formatWideText(copy, capacity, L"%sUninstallation_%08X.exe", temp, number)) return false;
        UniqueFile file(
            CreateFileW(copy, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return true;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

} // namespace

int SetupController::handleCommandLine(const CommandLineChoice& choice, int* launcherDone)
{
    if (launcherDone) *launcherDone = 0;
    setRunMode(choice.mode, choice.silent);
    launchedAsCopy_ = choice.launchedAsCopy;
    selfDeleteAllowed_ = choice.selfDeleteAllowed;
    quiet_ = choice.quiet;
    if (choice.mode != UninstallLauncher) return 1;
    if (launcherDone) *launcherDone = 1;
    return launchUninstallCopy();
}

int SetupController::launchUninstallCopy()
{
    wchar_t copy[MAX_PATH] = {};
    if (!reserveCopyPath(copy, MAX_PATH)) {
        logLine(L"Uninstaller copy: no file can be created in the temporary directory (%lu)", GetLastError());
        return 0;
    }
    wchar_t program[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The reserved file is this launcher's own: overwrite it in place.
    if (length == 0 || length >= MAX_PATH || !CopyFileW(program, copy, FALSE)) {
        logLine(L"Uninstaller copy %ls cannot be written (%lu)", copy, GetLastError());
        DeleteFileW(copy);
        return 0;
    }

    wchar_t parameters[ParametersCapacity] = L"/UNINSTALL_COPY";
    if (silent_ == 1) appendWideText(parameters, ParametersCapacity, L" /S");
    if (quiet_ == 1) appendWideText(parameters, ParametersCapacity, L" /QUIET");
    if (!logPath_.empty()) {
        wchar_t logSwitch[MAX_PATH + 10];
        if (formatWideText(logSwitch, MAX_PATH + 10, L" /LOG=\"%ls\"", logPath_.c_str()))
            appendWideText(parameters, ParametersCapacity, logSwitch);
    }
    logLine(L"Uninstaller copy %ls starts with: %ls", copy, parameters);

    if (quiet_ != 1) {
        // The copy shows its own pages and ends by itself; nobody waits for it.
        if (RunProgram(copy, parameters, silent_ == 1, 0) == 0) return 1;
        DeleteFileW(copy);
        return 0;
    }

    // Unattended: the caller (a deployment tool) waits for this process, so
    // this process waits for the copy and ends with its status.
    wchar_t commandLine[MAX_PATH + ParametersCapacity + 4];
    if (!formatWideText(commandLine, MAX_PATH + ParametersCapacity + 4, L"\"%ls\" %ls", copy, parameters)) {
        DeleteFileW(copy);
        return 0;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(copy, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        logLine(L"Uninstaller copy cannot be started (%lu)", GetLastError());
        DeleteFileW(copy);
        return 0;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    launcherExitCode_ = waitForUninstallCopy(process.get(), copy);
    return 1;
}

int SetupController::waitForUninstallCopy(HANDLE copy, const wchar_t* copyPath)
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // Held open while the copy runs, so this file can be found again when the
    // uninstall moves it aside: a running program cannot be deleted, only moved.
    UniqueFile self(CreateFileW(program, FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    FileIdentity identity;
    const bool identified = fileIdentityOf(self.get(), &identity);
    WaitForSingleObject(copy, INFINITE);
    DWORD status = static_cast<DWORD>(-1);
    if (!GetExitCodeProcess(copy, &status)) status = 1603;
    logLine(L"Uninstaller copy %ls ended with %lu", copyPath, static_cast<unsigned long>(status));

    // The uninstall moved this program aside for deletion at the next
    // restart; delete it once this process has ended instead.
    const std::wstring parked = identified ? pendingPathOf(identity) : std::wstring();
    self.reset();
    if (!parked.empty()) {
        const bool started = startDeleteAfterExit(parked.c_str());
        logLine(L"The uninstaller, moved aside to %ls, is deleted after exit: %ls", parked.c_str(),
                started ? L"started" : L"failed");
    }
    return static_cast<int>(status);
}
