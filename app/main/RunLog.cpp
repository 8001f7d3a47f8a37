/*
 * Writes the log lines about the run as a whole. start finds the /LOG= switch, opens the file
 * (making its missing folders), makes it the sink that logLine writes to, and records the program,
 * the command line and the system. logChoice records the decided mode and switches, and finish
 * records the exit status and the time since start. The destructor detaches the sink, so logLine
 * no longer points at the file once the RunLog is gone.
 */
#include "app/main/RunLog.h"
#include "app/ExitStatus.h"
#include "app/InstallContext.h"
#include "app/ProcessTokens.h"
#include "platform/SystemFacts.h"
#include "services/FileSystem.h"

#include <windows.h>

namespace {

// The engine's own version, as the log names it.
constexpr const wchar_t* EngineVersion = L"1.1.0";

// Any value not listed, including a mode not yet decided, is logged as "undecided".
const wchar_t* modeName(int32_t mode)
{
    switch (mode) {
    case Install:
        return L"Install";
    case Repair:
        return L"Repair";
    case Upgrade:
        return L"Upgrade";
    case UninstallLauncher:
        return L"UninstallLauncher";
    case Uninstall:
        return L"Uninstall";
    default:
        return L"undecided";
    }
}

void logSystem()
{
    DWORD major = 0, minor = 0, build = 0;
    using VersionNumbersFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    // RtlGetNtVersionNumbers is looked up at run time; without it the version is logged as 0.0.0.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto numbers = ntdll ? reinterpret_cast<VersionNumbersFn>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers")))
                         : nullptr;
    if (numbers) {
        numbers(&major, &minor, &build);
        // Only the low 16 bits are the build number; for example, 0xF0004A64 becomes 0x4A64, which
        // is 19044.
        build &= 0xFFFF;
    }
    BOOL wow64 = FALSE;
    // If the call fails, wow64 stays FALSE and the process is logged as native.
    IsWow64Process(GetCurrentProcess(), &wow64);
    logLine(L"System: Windows %lu.%lu.%lu, %ls system, %ls process; administrator: %ls",
            static_cast<unsigned long>(major), static_cast<unsigned long>(minor),
            static_cast<unsigned long>(build), is64BitSystem() ? L"64-bit" : L"32-bit",
            wow64 ? L"32-bit (WOW64)" : L"native", tokenIsAdministrator() ? L"yes" : L"no");
}

} // namespace

RunLog::RunLog() = default;

RunLog::~RunLog()
{
    setLogSink(nullptr);
}

void RunLog::start(int argc, const wchar_t* const* argv)
{
    // Taken before the log switch is looked at, so finish times the whole run even when there is
    // no log.
    started_ = GetTickCount();
    const wchar_t* requested = findLogSwitch(argc, argv);
    // Without the switch, or with an empty value, no file is opened and path_ stays empty.
    if (!requested || !*requested) return;
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(requested, MAX_PATH, full, nullptr);
    // GetFullPathNameW returns the needed size when the buffer is too short, so a length of
    // MAX_PATH or more keeps the requested text as given.
    path_ = length > 0 && length < MAX_PATH ? full : requested;
    // "/LOG=%ProgramData%\Product\install.log" on a fresh machine: the
    // folders are made first, as deployment tools expect.
    if (file_.open(path_.c_str()) == ERROR_PATH_NOT_FOUND && CreateParentDirectories(path_.c_str()) == 0)
        file_.open(path_.c_str());
    if (!file_.isOpen()) return; // the run goes on without its log
    // The sink is set only once the file is open.
    setLogSink(&file_);

    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    logLine(L"==== Orvikta setup engine %ls started %04u-%02u-%02u %02u:%02u:%02u", EngineVersion, now.wYear,
            now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    logLine(L"Program: %ls", program);
    logLine(L"Command line: %ls", GetCommandLineW());
    logSystem();
}

void RunLog::logChoice(const CommandLineChoice& choice)
{
    logLine(L"Mode: %ls; silent %d, quiet %d, launched as copy %d, help %d; log %ls", modeName(choice.mode),
            choice.silent, choice.quiet, choice.launchedAsCopy, choice.help,
            path_.empty() ? L"-" : path_.c_str());
    if (choice.installDirGiven) logLine(L"Install folder requested: \"%ls\"", choice.installDir.c_str());
    for (const std::wstring& argument : choice.ignored) logLine(L"Ignored argument: %ls", argument.c_str());
}

void RunLog::finish(int exitStatus)
{
    // The unsigned subtraction stays correct across GetTickCount wrapping; for example, 83456 ms
    // prints as 83.456 s.
    const unsigned long elapsed = GetTickCount() - started_;
    logLine(L"==== Exit code %d (%ls); total time %lu.%03lu s", exitStatus, ExitStatus::meaning(exitStatus),
            elapsed / 1000, elapsed % 1000);
}
