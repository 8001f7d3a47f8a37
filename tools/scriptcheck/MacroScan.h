#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A "$(name)" reference in the script text, found as the engine's expansion
// finds it: the name runs to the first ")" after "$(", taken literally.
struct MacroReference {
    std::string name;
    int line = 0;       // 1-based line of the "$("
    bool closed = true; // false: no ")" follows
};

std::vector<MacroReference> scanMacroReferences(const char* text, size_t length);

// Names the engine defines itself before it expands a script.
bool isBuiltinMacro(const std::string& name);
// Stand-in values for the built-in macros, as a 64-bit Windows would give them.
struct StandInMacro {
    const char* name;
    const char* value;
};
extern const StandInMacro kStandInMacros[17];
