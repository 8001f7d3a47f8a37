#pragma once
#include "script/ActionHost.h"

#include <functional>
#include <vector>

class SetupController;

// The run's side of ActionHost for one list: texts and the product's name
// from the controller, questions to whoever watches the run (nobody in a
// silent or quiet run), and the work kept for the list's end. It is the
// actions' host from its construction to its destruction.
class ListActionHost : public ActionHost {
public:
    // Puts a question to the user: the index of the choice, or -1.
    using Asker = std::function<int(const TextValue& text, const std::vector<TextValue>& choices)>;

    ListActionHost(SetupController& controller, Asker asker);
    ~ListActionHost() override;
    ListActionHost(const ListActionHost&) = delete;
    ListActionHost& operator=(const ListActionHost&) = delete;

    int ask(const TextValue& text, const std::vector<TextValue>& choices) override;
    TextValue text(const char* key, const wchar_t* fallback) override;
    TextValue productName() override;
    void requestCancel() override;
    void atListEnd(const TextValue& what, std::function<uint32_t()> work) override;

    // The list has reached its end: the kept work runs, in the order it was
    // kept, each result logged.
    void finishList(const char* listName);

private:
    struct Kept {
        TextValue what;
        std::function<uint32_t()> work;
    };
    SetupController& controller_;
    Asker asker_;
    std::vector<Kept> kept_;
};
