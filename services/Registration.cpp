/*
 * Builds the command that registers or unregisters a COM server file and starts it hidden by its
 * full path, waiting up to 5000 ms. An .exe registers itself with /regserver or /unregserver.
 * Anything else goes to the system's regsvr32, picked by the target's bitness and by whether this
 * process runs under WOW64.
 */
#include "services/Registration.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/SystemLibrary.h"
#include "platform/SystemFacts.h"
#include "platform/TextFunctions.h"
#include "services/FileSystem.h"
#include "services/ProcessServices.h"

#include <windows.h>
#include <cwchar>

namespace {

constexpr DWORD RegistrationWaitMs = 5000;

// Appends the whole of `piece` or nothing: a command line cut short could name
// another file than the one meant.
bool appendWhole(wchar_t* dest, size_t capacity, const wchar_t* piece)
{
    // The check comes before appending, so a piece that would not fit leaves dest unchanged.
    if (wcslen(dest) + wcslen(piece) >= capacity) return false;
    return appendWideText(dest, capacity, piece) != 0;
}

uint32_t launchRegistration(const wchar_t* path, bool registering, int is64)
{
    wchar_t program[RegistrationCommandCapacity];
    wchar_t parameters[RegistrationCommandCapacity];
    uint32_t result = FormatRegistrationCommand(path, registering, is64, IsProcessWow64(), program, parameters,
                                                RegistrationCommandCapacity);
    if (result != rc::Ok) return result;
    // The tool may go on after the wait; its exit code says nothing we act on.
    return StartProgramByPath(program, parameters, true, RegistrationWaitMs);
}

} // namespace

bool IsProcessWow64()
{
    // Resolved once at run time; a system without IsWow64Process counts as not WOW64.
    static const auto isWow64Process = SYSTEM_FUNCTION(kernel32, IsWow64Process);
    if (!isWow64Process) return false;
    BOOL wow = FALSE;
    if (!isWow64Process(GetCurrentProcess(), &wow)) return false;
    return wow != FALSE;
}

uint32_t FormatRegistrationCommand(const wchar_t* path, bool registering, int is64, bool wow64,
                                   wchar_t* program, wchar_t* parameters, size_t capacity)
{
    if (!path || !*path || !program || !parameters || capacity == 0) return rc::MissingArgument;
    program[0] = 0;
    parameters[0] = 0;

    if (compareWideTextNoCase(FileExtensionOf(path), L".exe") == 0) {
        // The final sum adds 3 for the two quotes and the blank StartProgramByPath adds around and
        // after the program: a program of 100 and parameters of 417 characters give 100 + 417 + 3
        // = 520, which is not below 520, so they are refused.
        bool fits = appendWhole(program, capacity, path) &&
                    appendWhole(parameters, capacity, registering ? L"/regserver" : L"/unregserver") &&
                    wcslen(program) + wcslen(parameters) + 3 < capacity;
        return fits ? rc::Ok : ERROR_FILENAME_EXCED_RANGE;
    }

    wchar_t windows[MAX_PATH];
    if (uint32_t result = windowsDirectory(windows, MAX_PATH)) return result;
    // A 32-bit system has no 64-bit tool to run.
    if (!wow64 && is64) return ERROR_NOT_SUPPORTED;

    // A 32-bit library on a 64-bit system goes to SysWow64's tool, every other case to System32's.
    // Unregistering C:\x.dll yields the parameters /u /s "C:\x.dll".
    bool fits = appendWhole(program, capacity, windows) &&
                appendWhole(program, capacity,
                            wow64 && !is64 ? L"\\SysWow64\\regsvr32.exe" : L"\\System32\\regsvr32.exe") &&
                (registering || appendWhole(parameters, capacity, L"/u ")) &&
                appendWhole(parameters, capacity, L"/s \"") && appendWhole(parameters, capacity, path) &&
                appendWhole(parameters, capacity, L"\"") &&
                // The command line started: the quoted program, a blank, the parameters.
                wcslen(program) + wcslen(parameters) + 3 < capacity;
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
