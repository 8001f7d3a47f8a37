#include "tools/scriptcheck/MacroScan.h"

#include <cstring>

const StandInMacro kStandInMacros[17] = {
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
        const void* close = std::memchr(text + start, ')', length - start);
        if (!close) {
            reference.closed = false;
            references.push_back(reference);
            break;
        }
        size_t end = static_cast<const char*>(close) - text;
        reference.name.assign(text + start, end - start);
        references.push_back(reference);
        for (size_t k = start; k < end; ++k)
            if (text[k] == '\n') ++line;
        i = end + 1;
    }
    return references;
}
