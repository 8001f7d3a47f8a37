#pragma once
// What the running list lends its actions beyond their element: someone to
// ask, the script's texts, and work kept for the list's end. The run (app/)
// supplies it for the length of a list; actions reach it through actionHost()
// and must do without it where there is none (tests, tools).
#include "platform/TextValue.h"

#include <functional>
#include <vector>

class ActionHost {
public:
    virtual ~ActionHost() = default;

    // Puts `text` to the user with one button per choice and waits: the index
    // of the choice taken, or -1 when the run has nobody to ask (/S, /QUIET).
    // Closing the question counts as the last choice.
    virtual int ask(const TextValue& text, const std::vector<TextValue>& choices) = 0;
    // The script's string `key` in the run language, or `fallback` when the
    // script has none.
    virtual TextValue text(const char* key, const wchar_t* fallback) = 0;
    virtual TextValue productName() = 0;
    // Stops the run before its next action, as the Cancel button does.
    virtual void requestCancel() = 0;
    // Runs `work` after the last action of the current list, when the list
    // has reached its end; `what` names it in the log with the work's
    // result, which fails nothing.
    virtual void atListEnd(const TextValue& what, std::function<uint32_t()> work) = 0;
};

// The host of the list that runs now, or null.
ActionHost* actionHost();
// Set by the run around a list; null takes it away again.
void setActionHost(ActionHost* host);
