/*
 * A critical section that lives as long as the object guards every read and write of the news.
 */
#include "ui/StatusMailbox.h"

StatusMailbox::StatusMailbox()
{
    InitializeCriticalSection(&lock_);
}

StatusMailbox::~StatusMailbox()
{
    DeleteCriticalSection(&lock_);
}

bool StatusMailbox::put(const wchar_t* description, int position)
{
    EnterCriticalSection(&lock_);
    description_ = description ? description : L"";
    position_ = position;
    // Only a put that finds nothing pending asks to post, so three puts before one take post once
    // and deliver the third.
    const bool post = !pending_;
    pending_ = true;
    LeaveCriticalSection(&lock_);
    return post;
}

void StatusMailbox::take(std::wstring& description, int& position)
{
    EnterCriticalSection(&lock_);
    description = description_;
    position = position_;
    pending_ = false;
    LeaveCriticalSection(&lock_);
}
