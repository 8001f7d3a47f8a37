#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the command line and the program's file name decide.
struct CommandLineChoice {
    int32_t mode = -1; // SetupMode; -1 while undecided
    int32_t silent = 0;
    int32_t launchedAsCopy = 0;
    int32_t selfDeleteAllowed = 1;
    // "/QUIET": unattended, no window at all; implies silent.
    int32_t quiet = 0;
    // "/?" or "/HELP".
    int32_t help = 0;
    // The install folder of "/DIR=<folder>" or NSIS's "/D=<folder>" (the rest
    // of the command line, spaces included); empty without either.
    std::wstring installDir;
    int32_t installDirGiven = 0; // 1 even when the switch names no folder
    // Arguments that are no switch of the engine's, as given (for the log).
    std::vector<std::wstring> ignored;
};

// Applies the switches of arguments 1..argc-1 (argument 0 is the program).
// Each argument is compared whole, ignoring case; the first mode switch wins.
// True when a mode switch was seen.
bool applySwitches(int argc, const wchar_t* const* argv, CommandLineChoice* choice);

// The folder of "/D=": everything after the last " /D=" of the raw command
// line (the program's own name skipped), outer quotes and trailing blanks
// taken off. Empty when there is none.
std::wstring findNsisFolderSwitch(const wchar_t* commandLine);

// The text after the last "/LOG=" switch (ignoring case), or null when there is none.
const wchar_t* findLogSwitch(int argc, const wchar_t* const* argv);

// True when the file-name part of the path, ASCII lower-cased, contains "uninstall.exe".
bool isUninstallerName(const wchar_t* programPath);

// The whole decision: the switches, else the file name (Install or UninstallLauncher).
// `commandLine` is the raw line for "/D=" (null: argv's words, joined by one blank).
CommandLineChoice decideCommandLine(int argc, const wchar_t* const* argv, const wchar_t* programPath,
                                    const wchar_t* commandLine = nullptr);

// The decision with this program's own file name; argv may be null.
CommandLineChoice decideOwnCommandLine(int argc, const wchar_t* const* argv, const wchar_t* commandLine = nullptr);
// The decision for this process: its own command line and file name.
CommandLineChoice processCommandLine();
