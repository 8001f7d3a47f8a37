#include "tools/scriptcheck/MacroScan.h"

#include <cstring>

const StandInMacro kStandInMacros[18] = {
    {"pf32", "C:\\Program Files (x86)"},
    {"pf", "C:\\Program Files (x86)"},
    {"pf64", "C:\\Program Files"},
    {"sys32", "C:\\Windows\\SysWow64"},
    {"sys", "C:\\Windows\\SysWow64"},
    {"sys64", "C:\\Windows\\System32"},
    {"win", "C:\\Windows"},
    {"userappdata", "C:\\Users\\Checker\\AppData\\Roaming"},
    {"commonappdata", "C:\\ProgramData"},
    {"usercommon", "C:\\Users\\Public\\"},
    {"userprograms", "C:\\Users\\Checker\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"commonprograms", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"srcroot", "C:\\Users\\Checker\\AppData\\Local\\Temp\\OrviktaPackage_00000000\\"},
    {"userdesktop", "C:\\Users\\Checker\\Desktop"},
    {"commondesktop", "C:\\Users\\Public\\Desktop"},
    {"srcexe", "C:\\Users\\Checker\\Downloads\\setup.exe"},
    {"language", "1"},
    {"PackageSizeKB", "10240"},
};

bool isBuiltinMacro(const std::string& name)
{
    for (const StandInMacro& macro : kStandInMacros)
        if (name == macro.name) return true;
    return false;
}

std::vector<MacroReference> scanMacroReferences(const char* text, size_t length)
{
    std::vector<MacroReference> references;
    int line = 1;
    size_t i = 0;
    while (i < length) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (c != '$' || i + 1 >= length || text[i + 1] != '(') {
            ++i;
            continue;
        }
        MacroReference reference;
        reference.line = line;
        size_t start = i + 2;
        // The engine takes the name up to the next ")" wherever it is, but a
        // name that runs past the end of its line, its attribute value or
        // its element text is a ")" forgotten, not a name: no variable can
        // be called so. It is reported where it starts, and the scan goes on
        // after it, as the author meant the text to read.
        size_t end = start;
        while (end < length && text[end] != ')' && !std::strchr("\r\n\"<>", text[end])) ++end;
        if (end >= length || text[end] != ')') {
            reference.closed = false;
            reference.name.assign(text + start, end - start);
            references.push_back(reference);
            i = end;
            continue;
        }
        reference.name.assign(text + start, end - start);
        references.push_back(reference);
        i = end + 1;
    }
    return references;
}
