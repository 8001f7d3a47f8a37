#pragma once
#include <windows.h>
#include <string>

// The worker's latest word on the run (the running action's description and
// the bar's position) for the window's thread. However many actions the
// worker starts, one message at a time is on the window's queue: the worker
// posts only when the last news was taken, and the window shows only the
// latest.
class StatusMailbox {
public:
    StatusMailbox();
    ~StatusMailbox();
    StatusMailbox(const StatusMailbox&) = delete;
    StatusMailbox& operator=(const StatusMailbox&) = delete;

    // Worker: replaces the news; true when the caller is to post the
    // message that makes the window take it (no such message is pending).
    bool put(const wchar_t* description, int position);
    // Window's thread: the latest news; the next put asks for a message again.
    void take(std::wstring& description, int& position);

private:
    CRITICAL_SECTION lock_;
    std::wstring description_;
    int position_ = 0;
    bool pending_ = false;
};
