#pragma once
#include <cstdint>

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
};

// Applies the switches of arguments 1..argc-1 (argument 0 is the program).
// Each argument is compared whole, ignoring case; the first mode switch wins.
// True when a mode switch was seen.
bool applySwitches(int argc, const wchar_t* const* argv, CommandLineChoice* choice);

// The text after the last "/LOG=" switch (ignoring case), or null when there is none.
const wchar_t* findLogSwitch(int argc, const wchar_t* const* argv);

// True when the file-name part of the path, ASCII lower-cased, contains "uninstall.exe".
bool isUninstallerName(const wchar_t* programPath);

// The whole decision: the switches, else the file name (Install or UninstallLauncher).
CommandLineChoice decideCommandLine(int argc, const wchar_t* const* argv, const wchar_t* programPath);

// The decision with this program's own file name; argv may be null.
CommandLineChoice decideOwnCommandLine(int argc, const wchar_t* const* argv);
// The decision for this process: its own command line and file name.
CommandLineChoice processCommandLine();
