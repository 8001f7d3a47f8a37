#include "tools/scriptcheck/StandInScript.h"

#include "platform/Handles.h"
#include "platform/TextFunctions.h"
#include "tools/scriptcheck/MacroScan.h"

#include <cstring>
#include <windows.h>

namespace {

// Position just after the opening tag of the first top-level element named
// Config, skipping the declaration, comments and processing instructions.
size_t findConfigContent(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length) {
        const char* open = static_cast<const char*>(std::memchr(text + i, '<', length - i));
        if (!open) return 0;
        i = open - text;
        if (std::strncmp(text + i, "<!--", 4) == 0 || std::strncmp(text + i, "<?", 2) == 0) {
            const char* end = std::strstr(text + i, text[i + 1] == '!' ? "-->" : "?>");
            if (!end) return 0;
            i = end - text + 2;
            continue;
        }
        if (std::strncmp(text + i, "<Config", 7) != 0 || !std::strchr(" \t\r\n>", text[i + 7])) return 0;
        const char* close = static_cast<const char*>(std::memchr(text + i, '>', length - i));
        if (!close || close[-1] == '/') return 0;
        return close - text + 1;
    }
    return 0;
}

struct TemporaryFile {
    wchar_t path[MAX_PATH] = {};
    ~TemporaryFile()
    {
        if (path[0]) DeleteFileW(path);
    }
};

} // namespace

std::string withStandInMacros(const char* text, size_t length)
{
    size_t at = findConfigContent(text, length);
    if (at == 0) return std::string();
    std::string standIns = "<CustomInfo>";
    for (const StandInMacro& macro : kStandInMacros)
        standIns += std::string("<") + macro.name + ">" + macro.value + "</" + macro.name + ">";
    standIns += "</CustomInfo>";
    std::string result(text, at);
    result += standIns;
    result.append(text + at, length - at);
    return result;
}

uint32_t loadAndExpand(SetupScript& script, const std::string& text, uint32_t* failedStep)
{
    *failedStep = StepWrite;
    wchar_t directory[MAX_PATH];
    DWORD got = GetTempPathW(MAX_PATH, directory);
    if (got == 0 || got >= MAX_PATH) return GetLastError();
    TemporaryFile file;
    if (!GetTempFileNameW(directory, L"chk", 0, file.path)) return GetLastError();
    {
        UniqueFile out(CreateFileW(file.path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (!out) return GetLastError();
        DWORD written = 0;
        if (!WriteFile(out.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size())
            return GetLastError();
    }
    char ansiPath[MAX_PATH * 2];
    int capacity = sizeof ansiPath;
    uint32_t code = wideToAnsi(file.path, ansiPath, &capacity);
    if (code != 0) return code;

    *failedStep = StepLoad;
    code = script.load(ansiPath);
    if (code != 0) return code;
    *failedStep = StepExpand;
    return script.expand();
}
