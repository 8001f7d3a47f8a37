/*
 * Makes one list run the global action host. The constructor registers the object, and the
 * destructor clears the registration only if it still points here, so an older host's end never
 * clears a newer one. Work handed to atListEnd is queued and runs only when finishList is called.
 */
#include "app/ListActionHost.h"
#include "app/SetupController.h"
#include "platform/SetupLog.h"

ListActionHost::ListActionHost(SetupController& controller, Asker asker)
    : controller_(controller), asker_(std::move(asker))
{
    setActionHost(this);
}

ListActionHost::~ListActionHost()
{
    if (actionHost() == this) setActionHost(nullptr);
}

int ListActionHost::ask(const TextValue& text, const std::vector<TextValue>& choices)
{
    // Unattended runs answer nothing: the action does what it did before it could ask.
    if (controller_.silent() || controller_.quiet() || !asker_) return -1;
    return asker_(text, choices);
}

TextValue ListActionHost::text(const char* key, const wchar_t* fallback)
{
    TextValue found;
    // An empty string in the script counts as missing, so the fallback is used.
    if (controller_.lookupString(key, found) && !found.empty()) return found;
    return TextValue(fallback);
}

TextValue ListActionHost::productName()
{
    return controller_.context().productName;
}

void ListActionHost::requestCancel()
{
    controller_.cancelFromAction();
}

void ListActionHost::atListEnd(const TextValue& what, std::function<uint32_t()> work)
{
    kept_.push_back({what, std::move(work)});
}

void ListActionHost::finishList(const char* listName)
{
    for (Kept& kept : kept_) {
        const uint32_t result = kept.work();
        wchar_t message[512];
        logLine(L"After list %hs: %ls -> %lu (0x%08lX) %ls", listName, kept.what.wide(),
                static_cast<unsigned long>(result), static_cast<unsigned long>(result),
                resultMessage(result, message, 512));
    }
    // The queue is emptied after running, so the work runs once. Work still queued when the host
    // is destroyed without finishList never runs.
    kept_.clear();
}
