/*
 * Fills a signing command's "{}" placeholders with a shell-quoted file path and runs it through
 * the host shell, capturing everything it prints. signCommandFor builds the exact line, so a
 * caller can show or log what runSignCommand will run.
 */
#include "tools/setupbuilder/SignCommand.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace {

std::string quotedPath(const std::filesystem::path& file)
{
    std::string path = file.u8string();
#ifdef _WIN32
    return "\"" + path + "\"";
#else
    std::string quoted = "'";
    // Inside single quotes sh has no escapes, so each quote closes the string, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

} // namespace

std::string signCommandFor(const std::string& command, const std::filesystem::path& file)
{
    std::string result;
    std::string quoted = quotedPath(file);
    for (size_t i = 0; i < command.size(); ++i) {
        if (command.compare(i, 2, "{}") == 0) {
            result += quoted;
            // Skips the closing brace. A lone "{" or "}" is copied as it is.
            ++i;
        } else {
            result += command[i];
        }
    }
    return result;
}

bool runSignCommand(const std::string& command, const std::filesystem::path& file, std::string* output)
{
    output->clear();
    // Flushes every C stream so the builder's buffered output comes before anything the child
    // prints.
    std::fflush(nullptr);
#ifdef _WIN32
    // cmd strips one pair of quotes around the whole line; the outer pair keeps the command's own.
    std::wstring line =
        L"\"" + std::filesystem::u8path(signCommandFor(command, file) + " 2>&1").wstring() + L"\"";
    FILE* pipe = _wpopen(line.c_str(), L"rb");
#else
    // The braces make 2>&1 cover the whole command, even a compound one. The newline before "}"
    // ends the command, including a trailing # comment, so the brace still closes the group.
    std::string line = "{ " + signCommandFor(command, file) + "\n} 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
#endif
    if (!pipe) {
        *output = "the shell cannot be started";
        return false;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
#ifdef _WIN32
    int status = _pclose(pipe);
    return status == 0;
#else
    int status = pclose(pipe);
    // A command killed by a signal did not exit normally, so it counts as failed.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}
