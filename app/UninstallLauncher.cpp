#include "app/CommandLine.h"
#include "app/RestartQueue.h"
#include "app/SelfDelete.h"
#include "app/SetupController.h"
#include "platform/Handles.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"
#include "services/PrivateFolder.h"
#include "services/ProcessServices.h"

namespace {

constexpr int ParametersCapacity = MAX_PATH + 100;

// "<folder>Uninstallation_XXXXXXXX.exe" in the copy's folder "<temp>Uninstallation_XXXXXXXX\".
bool copyPathIn(const wchar_t* folder, wchar_t* copy, int capacity)
{
    const size_t length = wcslen(folder);
    if (length < 2) return false;
    const wchar_t* name = folder + length - 1;
    while (name > folder && name[-1] != L'\\') --name;
    return formatWideText(copy, capacity, L"%s%.*s.exe", folder, static_cast<int>(folder + length - 1 - name),
                          name) == 1;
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
    // The copy runs from a folder of its own, made as the workspace is: new,
    // held, and closed to the user's other processes when elevated. Nothing
    // can be put beside the copy or in its place before it runs.
    wchar_t folder[MAX_PATH] = {};
    UniqueFile hold;
    if (!createPrivateFolder(UninstallCopyPrefix, folder, MAX_PATH, &hold)) {
        logLine(L"Uninstaller copy: no folder can be created in the temporary directory (%lu)", GetLastError());
        return 0;
    }
    wchar_t copy[MAX_PATH] = {};
    wchar_t program[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (!copyPathIn(folder, copy, MAX_PATH) || length == 0 || length >= MAX_PATH ||
        !CopyFileW(program, copy, TRUE)) {
        logLine(L"Uninstaller copy in %ls cannot be written (%lu)", folder, GetLastError());
        DeleteFileW(copy);
        hold.reset();
        RemoveDirectoryW(folder);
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

    // Detached: the copy keeps none of this launcher's standard handles, so a
    // caller that reads the launcher's output is not held until the copy ends.
    PROCESS_INFORMATION info = {};
    const uint32_t started = StartProgramByPath(copy, parameters, silent_ == 1 || quiet_ == 1, 0,
                                                CREATE_SUSPENDED | DETACHED_PROCESS, &info);
    if (started != 0) {
        logLine(L"Uninstaller copy cannot be started (%lu)", static_cast<unsigned long>(started));
        DeleteFileW(copy);
        hold.reset();
        RemoveDirectoryW(folder);
        return 0;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    // The hold passes to the copy before it runs: its folder stays held for
    // as long as it runs, and goes with it.
    HANDLE heldByCopy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), hold.get(), process.get(), &heldByCopy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        logLine(L"Uninstaller copy: its folder's hold cannot be handed on (%lu)", GetLastError());
    ResumeThread(thread.get());
    hold.reset();

    // Unattended: the caller (a deployment tool) waits for this process, so
    // this process waits for the copy and ends with its status. Otherwise the
    // copy shows its own pages and ends by itself; nobody waits for it.
    if (quiet_ == 1) launcherExitCode_ = waitForUninstallCopy(process.get(), copy);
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
