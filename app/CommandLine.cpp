/*
 * Turns the process's command line into a CommandLineChoice. applySwitches walks the argv words,
 * setting flags, the first mode and "/DIR=" or "/D=" folders. decideCommandLine then rescans the
 * raw line for the last " /D=", whose folder may contain spaces that argv splitting broke apart.
 * If no mode switch was seen, the program's file name chooses Install or UninstallLauncher.
 * processCommandLine feeds this chain with the process's own line and executable path.
 */
#include "app/CommandLine.h"
#include "app/InstallContext.h"
#include "platform/Handles.h"
#include "platform/TextFunctions.h"

#include <windows.h>
#include <shellapi.h>
#include <cwchar>

namespace {

bool isSilentSwitch(const wchar_t* arg)
{
    // Whole-argument matches ignoring case, so "/SILENTX" is not a silent switch.
    return compareWideTextNoCase(arg, L"/SILENT") == 0 || compareWideTextNoCase(arg, L"/S") == 0 ||
           compareWideTextNoCase(arg, L"-S") == 0;
}

constexpr wchar_t LogSwitch[] = L"/LOG=";
// The array's length minus its terminator, i.e. 5 for "/LOG=", so the path starts right after the
// prefix.
constexpr size_t LogSwitchLength = sizeof(LogSwitch) / sizeof(LogSwitch[0]) - 1;

bool isLogSwitch(const wchar_t* arg)
{
    return _wcsnicmp(arg, LogSwitch, LogSwitchLength) == 0;
}

constexpr wchar_t DirSwitch[] = L"/DIR=";
constexpr size_t DirSwitchLength = sizeof(DirSwitch) / sizeof(DirSwitch[0]) - 1;
// NSIS's form: the last switch, and its folder runs to the end of the line.
constexpr wchar_t NsisDirSwitch[] = L"/D=";
constexpr size_t NsisDirSwitchLength = sizeof(NsisDirSwitch) / sizeof(NsisDirSwitch[0]) - 1;

bool isNsisDirSwitch(const wchar_t* arg)
{
    return _wcsnicmp(arg, NsisDirSwitch, NsisDirSwitchLength) == 0;
}

bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The text after the program's name: a quoted name runs to its closing
// quote, an unquoted one to the first blank.
const wchar_t* skipProgramName(const wchar_t* line)
{
    if (*line == L'"') {
        const wchar_t* close = wcschr(line + 1, L'"');
        // A quote that is never closed takes the whole line as the program name, leaving nothing
        // to scan.
        return close ? close + 1 : line + wcslen(line);
    }
    while (*line && !isBlank(*line)) ++line;
    return line;
}

// E.g. ` "C:\My App" ` becomes `C:\My App`. Blanks are trimmed first, then one pair of quotes is
// removed, and only when both ends carry one.
std::wstring trimmedFolder(std::wstring folder)
{
    while (!folder.empty() && isBlank(folder.back())) folder.pop_back();
    size_t first = 0;
    while (first < folder.size() && isBlank(folder[first])) ++first;
    folder.erase(0, first);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
        folder = folder.substr(1, folder.size() - 2);
    return folder;
}

std::wstring joinedArguments(int argc, const wchar_t* const* argv)
{
    // "setup" stands in the program-name position so skipProgramName drops it. Quoting from argv
    // is lost, e.g. {x, "/D=C:\A B"} gives "setup /D=C:\A B".
    std::wstring line = L"setup";
    for (int i = 1; argv && i < argc; ++i) {
        line += L' ';
        line += argv[i] ? argv[i] : L"";
    }
    return line;
}

bool isModeSwitch(const wchar_t* arg, int32_t* mode, int32_t* launchedAsCopy)
{
    static const struct {
        const wchar_t* text;
        int32_t mode;
        int32_t copy;
    } switches[] = {{L"/UNINSTALL", Uninstall, 0},
                    {L"/UNINSTALL_COPY", Uninstall, 1},
                    {L"/REPAIR", Repair, 0},
                    {L"/UPGRADE", Upgrade, 0}};
    // Whole-text matches, so "/UNINSTALL_COPY" matches only its own entry and sets launchedAsCopy
    // to 1.
    for (const auto& entry : switches)
        if (compareWideTextNoCase(arg, entry.text) == 0) {
            *mode = entry.mode;
            *launchedAsCopy = entry.copy;
            return true;
        }
    return false;
}

} // namespace

bool applySwitches(int argc, const wchar_t* const* argv, CommandLineChoice* choice)
{
    if (!argv) return false;
    for (int i = 1; i < argc; ++i) {
        const wchar_t* arg = argv[i];
        if (!arg) continue;
        if (isSilentSwitch(arg)) {
            choice->silent = 1;
            continue;
        }
        if (compareWideTextNoCase(arg, L"/QUIET") == 0) {
            choice->quiet = 1;
            choice->silent = 1;
            continue;
        }
        if (compareWideTextNoCase(arg, L"/?") == 0 || compareWideTextNoCase(arg, L"/HELP") == 0) {
            choice->help = 1;
            continue;
        }
        // "/LOG=" is accepted here without effect; findLogSwitch reads its path separately.
        if (isLogSwitch(arg)) continue;
        if (_wcsnicmp(arg, DirSwitch, DirSwitchLength) == 0) {
            choice->installDir = trimmedFolder(arg + DirSwitchLength);
            choice->installDirGiven = 1;
            continue;
        }
        // "/D=" takes the rest of the line: what follows is its folder.
        if (isNsisDirSwitch(arg)) {
            // E.g. the arguments "/D=C:\Program" and "Files\App" are rejoined with one blank as
            // "C:\Program Files\App". The loop then stops, so nothing after "/D=" is taken as a
            // switch.
            std::wstring folder = arg + NsisDirSwitchLength;
            for (int j = i + 1; j < argc; ++j) folder += std::wstring(L" ") + (argv[j] ? argv[j] : L"");
            choice->installDir = trimmedFolder(folder);
            choice->installDirGiven = 1;
            break;
        }
        int32_t mode = ModeUndecided;
        int32_t copy = 0;
        if (!isModeSwitch(arg, &mode, &copy)) {
            // Any argument that is not a recognised switch is kept for the log, as given.
            choice->ignored.push_back(arg);
            continue;
        }
        // A later mode switch is neither applied nor listed as ignored.
        if (choice->mode != ModeUndecided) continue;
        choice->mode = mode;
        choice->launchedAsCopy = copy;
    }
    return choice->mode != ModeUndecided;
}

std::wstring findNsisFolderSwitch(const wchar_t* commandLine)
{
    if (!commandLine) return std::wstring();
    const wchar_t* rest = skipProgramName(commandLine);
    const wchar_t* found = nullptr;
    for (const wchar_t* p = rest; *p; ++p)
        if (isBlank(*p) && isNsisDirSwitch(p + 1)) found = p + 1;
    // E.g. `setup.exe /S /D=C:\My App` gives `C:\My App`.
    return found ? trimmedFolder(found + NsisDirSwitchLength) : std::wstring();
}

const wchar_t* findLogSwitch(int argc, const wchar_t* const* argv)
{
    const wchar_t* path = nullptr;
    for (int i = 1; argv && i < argc; ++i)
        if (argv[i] && isLogSwitch(argv[i])) path = argv[i] + LogSwitchLength;
    return path;
}

bool isUninstallerName(const wchar_t* programPath)
{
    if (!programPath) return false;
    const wchar_t* slash = wcsrchr(programPath, L'\\');
    // The name is copied into a fixed MAX_PATH buffer and lower-cased there. The match is a
    // substring test, so "MyUninstall.exe" also counts.
    wchar_t name[MAX_PATH] = {};
    copyWideText(name, MAX_PATH, slash ? slash + 1 : programPath);
    lowerAsciiWide(name, wcslen(name));
    return wcsstr(name, L"uninstall.exe") != nullptr;
}

CommandLineChoice decideCommandLine(int argc, const wchar_t* const* argv, const wchar_t* programPath,
                                    const wchar_t* commandLine)
{
    CommandLineChoice choice;
    // With fewer than two arguments, applySwitches is never called and the file name decides the
    // mode.
    const bool modeSwitch = argc >= 2 && applySwitches(argc, argv, &choice);
    // "/D=" is the last switch, so it wins over an earlier "/DIR=".
    std::wstring nsisFolder =
        findNsisFolderSwitch(commandLine ? commandLine : joinedArguments(argc, argv).c_str());
    if (!nsisFolder.empty()) {
        choice.installDir = nsisFolder;
        choice.installDirGiven = 1;
    }
    // A mode switch outranks the program's file name.
    if (modeSwitch) return choice;
    if (isUninstallerName(programPath)) {
        choice.mode = UninstallLauncher;
        choice.selfDeleteAllowed = 0;
    } else {
        choice.mode = Install;
    }
    return choice;
}

CommandLineChoice decideOwnCommandLine(int argc, const wchar_t* const* argv, const wchar_t* commandLine)
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // A null argv is passed on with argc forced to 0, so no switch is read.
    return decideCommandLine(argv ? argc : 0, argv, program, commandLine);
}

CommandLineChoice processCommandLine()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // CommandLineToArgvW's array is freed through argvOwner at return. This is fine because the
    // choice copies into its own strings whatever it keeps from argv.
    UniqueLocal argvOwner(argv);
    return decideOwnCommandLine(argc, argv, GetCommandLineW());
}
