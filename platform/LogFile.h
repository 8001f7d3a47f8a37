#pragma once
#include "platform/Handles.h"
#include "platform/SetupLog.h"

// The log sink of "/LOG=": a UTF-8 text file, appended to when it exists.
// Each line reaches the file before writeLine returns, so a run that is
// killed leaves every line up to the kill. Lines begin with the local time
// and the process id (the uninstaller and its temporary copy share one file).
class LogFile : public LogSink {
public:
    LogFile();
    ~LogFile() override;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // 0, or the system's error when the file cannot be opened or created.
    uint32_t open(const wchar_t* path);
    bool isOpen() const { return static_cast<bool>(file_); }
    void writeLine(const wchar_t* text) override;

private:
    UniqueFile file_;
    CRITICAL_SECTION lock_;
};
