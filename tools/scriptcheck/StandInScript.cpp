/*
 * Prepares a script for the engine's own loader. withStandInMacros splices a CustomInfo element of
 * kStandInMacros values into the text just after the opening Config tag. loadAndExpand then writes
 * the text to a temporary file and has SetupScript load and expand it. TemporaryFile removes that
 * file when it goes out of scope, and failedStep tells the caller which of the three steps
 * returned the code.
 */
#include "tools/scriptcheck/StandInScript.h"

#include "platform/TextFunctions.h"
#include "tools/scriptcheck/MacroScan.h"

#include <cstring>
#ifdef _WIN32
#include "platform/Handles.h"
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#endif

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
        // The declaration and comments are skipped by finding their end marker; i lands on or just
        // past that marker, and the next memchr finds the following '<'.
        if (std::strncmp(text + i, "<!--", 4) == 0 || std::strncmp(text + i, "<?", 2) == 0) {
            const char* end = std::strstr(text + i, text[i + 1] == '!' ? "-->" : "?>");
            if (!end) return 0;
            i = end - text + 2;
            continue;
        }
        // Any other element first means there is no Config root. The character after "<Config"
        // must end the name, so "<Configuration" is refused. A real content position is never 0,
        // so 0 can mean "not found".
        if (std::strncmp(text + i, "<Config", 7) != 0 || !std::strchr(" \t\r\n>", text[i + 7])) return 0;
        const char* close = static_cast<const char*>(std::memchr(text + i, '>', length - i));
        if (!close || close[-1] == '/') return 0;
        // Example: for "<?xml?>\n<Config>", the declaration ends at index 6, the tag starts at 8,
        // its '>' is at 15, and 16 is returned.
        return close - text + 1;
    }
    return 0;
}

#ifdef _WIN32
struct TemporaryFile {
    wchar_t path[MAX_PATH] = {};
    ~TemporaryFile()
    {
        // Runs on every return path of loadAndExpand, including failures after the file exists; an
        // empty path means nothing was created.
        if (path[0]) DeleteFileW(path);
    }
};
#else
struct TemporaryFile {
    std::string path;
    ~TemporaryFile()
    {
        if (!path.empty()) unlink(path.c_str());
    }
};

// The text in a new file of the temporary folder, named in `file`: 0 or an errno.
uint32_t writeTemporary(const std::string& text, TemporaryFile& file)
{
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/chkXXXXXX";
    // mkstemp creates the file exclusively and rewrites the six X's in place, so pattern then
    // holds the real name.
    int descriptor = mkstemp(&pattern[0]);
    if (descriptor < 0) return static_cast<uint32_t>(errno);
    file.path = pattern;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
        // A zero return need not set errno; EIO keeps the result nonzero so the caller still sees
        // a failure.
        if (wrote <= 0) {
            close(descriptor);
            return static_cast<uint32_t>(errno ? errno : EIO);
        }
        done += static_cast<size_t>(wrote);
    }
    return close(descriptor) == 0 ? 0 : static_cast<uint32_t>(errno);
}
#endif

} // namespace

std::string withStandInMacros(const char* text, size_t length)
{
    size_t at = findConfigContent(text, length);
    // An empty result tells the caller that there is no Config element to insert into.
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
#ifdef _WIN32
    wchar_t directory[MAX_PATH];
    DWORD got = GetTempPathW(MAX_PATH, directory);
    // A value of MAX_PATH or more is the size the path would need, so the buffer was too small.
    if (got == 0 || got >= MAX_PATH) return GetLastError();
    TemporaryFile file;
    // With 0 as the unique number, GetTempFileNameW creates the empty file itself, so later
    // failures still leave a file for TemporaryFile to delete.
    if (!GetTempFileNameW(directory, L"chk", 0, file.path)) return GetLastError();
    {
        // The inner scope closes this handle, opened with no sharing, before load opens the file
        // by name.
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
    // SetupScript::load takes a narrow path, so the wide temporary name is converted; capacity
    // gives the buffer size in bytes.
    uint32_t code = wideToAnsi(file.path, ansiPath, &capacity);
    if (code != 0) return code;
#else
    TemporaryFile file;
    uint32_t code = writeTemporary(text, file);
    if (code != 0) return code;
    const char* ansiPath = file.path.c_str(); // a native build names files in UTF-8
#endif

    *failedStep = StepLoad;
    // failedStep is set before each step, so on a nonzero return it names the step that produced
    // the code.
    code = script.load(ansiPath);
    if (code != 0) return code;
    *failedStep = StepExpand;
    return script.expand();
}
