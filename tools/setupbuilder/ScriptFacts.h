#pragma once
#include <string>
#include <vector>

// What the builder takes from a product's setup script, read and expanded by
// the engine's own script code (built-in macros get the checker's stand-in
// folders).
struct ScriptFacts {
    std::string productCode; // UTF-8, expanded
    std::string productName;
    std::string version;
    std::string publisher;
    std::string copyright; // the optional Copyright variable
    // The action lists the engine runs that the script holds, in the
    // vocabulary's order ("Insall", "Uninstall", ..., "Repair").
    std::vector<std::string> lists;
    // Every package path ("PackageFiles\...", possibly followed by the rest
    // of a command line) that an action of the Uninstall or Uninstall Finish
    // list names through $(srcroot).
    std::vector<std::string> uninstallReferences;
    // True when some list takes PackageFiles\Uninstall.exe from the package:
    // the builder then makes that slim uninstaller.
    bool takesBuiltUninstaller = false;
};

// 0, or the code of the step that failed with `error` set.
uint32_t readScriptFacts(const std::string& scriptText, ScriptFacts* facts, std::string* error);

// The package file the builder makes itself, as a script names it below $(srcroot).
extern const char kBuiltUninstallerPath[]; // "PackageFiles\\Uninstall.exe"
