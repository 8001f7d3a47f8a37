#pragma once
#include "app/CommandLine.h"
#include "platform/LogFile.h"
#include <string>

// The program's side of the "/LOG=" file: opening it at start-up, the lines
// about the run as a whole (its start, its switches and system, its end).
class RunLog {
public:
    RunLog();
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Opens the file that "/LOG=" names (relative to the current directory,
    // which must still be the one the program started in) and writes the
    // start lines. A file that cannot be opened only costs the log.
    void start(int argc, const wchar_t* const* argv);
    // The log's absolute path, empty without "/LOG=".
    const std::wstring& path() const { return path_; }
    // Mode and switches as the command line decided them.
    void logChoice(const CommandLineChoice& choice);
    // The exit status with its meaning and the run's total time.
    void finish(int exitStatus);

private:
    LogFile file_;
    std::wstring path_;
    unsigned long started_ = 0;
};
