#pragma once
#include <cstdint>

// The run's diagnostic log. Every layer writes through the free functions
// below; where the lines go is decided once, at start-up, by installing a
// sink. Without a sink the calls cost a test and do nothing, so code may log
// freely: the log is diagnostics, never part of the job.

class LogSink {
public:
    virtual ~LogSink() = default;
    // One complete line, without its line break. Called from any thread.
    virtual void writeLine(const wchar_t* text) = 0;
};

// Installs the sink (null: lines go nowhere). The caller keeps it alive until
// it installs another one.
void setLogSink(LogSink* sink);
bool logEnabled();

// Formats (swprintf conventions, %ls for wide text) and writes one line; a
// line longer than the log's line buffer is cut.
void logLine(const wchar_t* format, ...);

// The system's own text for a result code (Windows error, HRESULT or the
// engine's family), without its trailing line break; "" when none is known.
const wchar_t* resultMessage(uint32_t code, wchar_t* buffer, int capacity);
