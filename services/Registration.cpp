#include "services/Registration.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"
#include "platform/TextFunctions.h"
#include "services/FileSystem.h"

#include <windows.h>
#include <cwchar>

namespace {

constexpr DWORD RegistrationWaitMs = 5000;

// Appends the whole of `piece` or nothing: a command line cut short could name
// another file than the one meant.
bool appendWhole(wchar_t* dest, size_t capacity, const wchar_t* piece)
{
    if (wcslen(dest) + wcslen(piece) >= capacity) return false;
    return appendWideText(dest, capacity, piece) != 0;
}

uint32_t launchRegistration(const wchar_t* path, bool registering, int is64)
{
    wchar_t commandLine[RegistrationCommandCapacity];
    uint32_t result = FormatRegistrationCommand(path, registering, is64, IsProcessWow64(), commandLine,
                                                RegistrationCommandCapacity);
    if (result != rc::Ok) return result;

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return GetLastError();
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);

    // The tool may go on after the wait; its exit code says nothing we act on.
    WaitForSingleObject(process.get(), RegistrationWaitMs);
    return rc::Ok;
}

} // namespace

bool IsProcessWow64()
{
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    static const IsWow64ProcessFn isWow64Process = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32");
        FARPROC proc = kernel ? GetProcAddress(kernel, "IsWow64Process") : nullptr;
        return reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void (*)(void)>(proc));
    }();
    if (!isWow64Process) return false;
    BOOL wow = FALSE;
    if (!isWow64Process(GetCurrentProcess(), &wow)) return false;
    return wow != FALSE;
}

uint32_t FormatRegistrationCommand(const wchar_t* path, bool registering, int is64, bool wow64,
                                   wchar_t* commandLine, size_t capacity)
{
    if (!path || !*path || !commandLine || capacity == 0) return rc::MissingArgument;
    commandLine[0] = 0;

    if (compareWideTextNoCase(FileExtensionOf(path), L".exe") == 0) {
        bool fits = appendWhole(commandLine, capacity, L"\"") && appendWhole(commandLine, capacity, path) &&
                    appendWhole(commandLine, capacity, L"\"") &&
                    appendWhole(commandLine, capacity, registering ? L" /regserver" : L" /unregserver");
        return fits ? rc::Ok : ERROR_FILENAME_EXCED_RANGE;
    }

    wchar_t windows[MAX_PATH];
    if (uint32_t result = windowsDirectory(windows, MAX_PATH)) return result;
    // A 32-bit system has no 64-bit tool to run.
    if (!wow64 && is64) return ERROR_NOT_SUPPORTED;

    bool fits = appendWhole(commandLine, capacity, windows) &&
                appendWhole(commandLine, capacity,
                            wow64 && !is64 ? L"\\SysWow64\\regsvr32.exe" : L"\\System32\\regsvr32.exe") &&
                (registering || appendWhole(commandLine, capacity, L" /u ")) &&
                appendWhole(commandLine, capacity, L" /s \"") && appendWhole(commandLine, capacity, path) &&
                appendWhole(commandLine, capacity, L"\"");
    return fits ? rc::Ok : ERROR_FILENAME_EXCED_RANGE;
}

uint32_t RegisterComponent(const wchar_t* path, int is64)
{
    return launchRegistration(path, true, is64);
}

uint32_t UnregisterComponent(const wchar_t* path, int is64)
{
    return launchRegistration(path, false, is64);
}
