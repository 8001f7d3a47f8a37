#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A "$(name)" reference in the script text: the name runs to the first ")"
// after "$(", taken literally, as the engine's expansion finds it.
struct MacroReference {
    std::string name;   // unclosed: the text from "$(" to where the value ends
    int line = 0;       // 1-based line of the "$("
    bool closed = true; // false: no ")" before the end of the line, value or text
};

std::vector<MacroReference> scanMacroReferences(const char* text, size_t length);

// Names the engine defines itself before it expands a script.
bool isBuiltinMacro(const std::string& name);
// Stand-in values for the built-in macros, as a 64-bit Windows would give them.
struct StandInMacro {
    const char* name;
    const char* value;
};
extern const StandInMacro kStandInMacros[18];
