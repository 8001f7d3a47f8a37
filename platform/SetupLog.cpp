/*
 * Routes every log line through one process-wide sink pointer. logLine formats into a fixed stack
 * buffer and hands the text to the sink, doing nothing when no sink is installed. resultMessage
 * turns a result code into text independently of the sink, first from the engine's own table and
 * then from the system's message tables, in English first.
 */
#include "platform/SetupLog.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"

#include <windows.h>
#include <cstdarg>

namespace {

// Characters of one formatted line, its terminator included.
constexpr int LineCapacity = 2048;

// Written once at start-up (and by tests); read by every thread.
LogSink* volatile g_sink = nullptr;

struct EngineMessage {
    uint32_t code;
    const wchar_t* text;
};

// The engine's own family, in the words of its result-code table.
const EngineMessage kEngineMessages[] = {
    {rc::OutOfMemory, L"out of memory, or no room left in a fixed container"},
    {rc::MalformedData, L"malformed data"},
    {rc::BufferTooSmall, L"a buffer is too small"},
    {rc::MissingArgument, L"a missing, null or empty argument"},
    {rc::NotFound, L"not found"},
    {rc::CannotOpen, L"a file or a named kernel object cannot be opened"},
    {rc::RunAborted, L"the run was aborted"},
    {rc::AttributeAbsent, L"an attribute that the action requires is absent"},
    {rc::XmlNotWellFormed, L"the script text is not well-formed XML"},
    {rc::NoDescription, L"no description template, or KillProcess without Name and Pid"},
    {rc::NotAdministrator, L"administrator rights missing, or a registry path whose first level is empty"},
    {rc::ShortRead, L"a file shorter than its reported length"},
    {static_cast<uint32_t>(-1), L"no action kind for the element"},
};

bool systemText(uint32_t code, DWORD language, wchar_t* buffer, int capacity)
{
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                   language, buffer, static_cast<DWORD>(capacity), nullptr);
    return n > 0;
}

} // namespace

void setLogSink(LogSink* sink)
{
    g_sink = sink;
}

bool logEnabled()
{
    return g_sink != nullptr;
}

void logLine(const wchar_t* format, ...)
{
    // Read once, so that a sink swapped by another thread between the test and the call cannot
    // split the two.
    LogSink* sink = g_sink;
    if (!sink || !format) return;
    wchar_t line[LineCapacity];
    va_list args;
    va_start(args, format);
    formatWideTextV(line, LineCapacity, format, args);
    va_end(args);
    sink->writeLine(line);
}

const wchar_t* resultMessage(uint32_t code, wchar_t* buffer, int capacity)
{
    // With no usable buffer, a literal empty string is returned instead of the buffer.
    if (!buffer || capacity <= 0) return L"";
    buffer[0] = 0;
    // Linear search; the first matching entry wins, and no system lookup follows it.
    for (const EngineMessage& m : kEngineMessages) {
        if (m.code != code) continue;
        copyWideText(buffer, capacity, m.text);
        return buffer;
    }
    // English first, so logs read alike on every system; else the system's language.
    if (!systemText(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buffer, capacity) &&
        !systemText(code, 0, buffer, capacity))
        buffer[0] = 0;
    // FormatMessage ends its texts with a line break (and sometimes a period and spaces).
    size_t n = wcslen(buffer);
    // Example: "Access is denied.\r\n" ends as "Access is denied."; a text made only of spaces and
    // breaks ends empty.
    while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' '))
        buffer[--n] = 0;
    return buffer;
}
