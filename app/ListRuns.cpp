#include "app/ParamBag.h"
#include "app/SetupController.h"
#include "platform/ResultCodes.h"
#include "script/ActionFactory.h"
#include "script/ScriptAction.h"
#include "script/ScriptElement.h"

#include <windows.h>
#include <memory>

namespace {

enum SinkDecision { GoOn = 0, Abort = 1, Repeat = 2 };

const char* mainListName(int32_t mode)
{
    if (mode == Install) return "Insall";
    if (mode == Uninstall) return "Uninstall";
    return nullptr;
}

const char* finishListName(int32_t mode)
{
    if (mode == Install) return "Install Finish";
    if (mode == Uninstall) return "Uninstall Finish";
    return nullptr;
}

} // namespace

bool SetupController::runActionList(ProgressSink sink, ParamBag* userData)
{
    lastRunCode_ = runMainList(sink, userData);
    return lastRunCode_ == rc::Ok;
}

bool SetupController::runFinishList()
{
    lastRunCode_ = runFinishingList();
    return lastRunCode_ == rc::Ok;
}

void SetupController::reportMissingAdministrator()
{
    TextValue caption;
    TextValue text;
    if (!lookupString("ProductName", caption)) caption = L"Tips";
    if (!lookupString("IDS_NEED_ADMIN", text))
        text = L"The program need administrator privileges for running!";
    MessageBoxW(nullptr, text.wide(), caption.wide(), MB_ICONERROR);
}

uint32_t SetupController::runMainList(ProgressSink sink, ParamBag* userData)
{
    if (!isAdministrator()) {
        reportMissingAdministrator();
        return rc::NotAdministrator;
    }
    std::unique_ptr<ScriptElement> descriptions(script_.findList("ActionDescString", nullptr));
    if (!descriptions) return rc::NotFound;
    const char* listName = mainListName(context_.mode);
    if (!listName) return rc::NotFound;
    std::unique_ptr<ScriptElement> list(script_.findList("Action", listName));
    if (!list) return rc::NotFound;

    ActionProgress progress;
    progress.total = list->count();
    progress.completed = 0;
    uint32_t code = rc::Ok;
    for (ScriptElement* element = list->first(); element; element = list->next()) {
        if (cancel_ == 1) return rc::Ok;
        progress.name = TextValue(element->name(), element->codePage());
        std::unique_ptr<ScriptAction> action(factory_ ? factory_->create(element) : nullptr);
        if (!action) {
            progress.description.clear();
            progress.executed = 0;
            progress.result = -1;
            if (sink) sink(&progress, userData);
            return rc::NotFound;
        }
        for (;;) {
            progress.executed = 0;
            progress.result = 0;
            code = action->describe(descriptions.get(), &context_, progress.description);
            if (code != rc::Ok) return code;
            if (sink && sink(&progress, userData) == Abort) return rc::RunAborted;

            code = action->execute(&context_);
            progress.result = static_cast<int32_t>(code);
            progress.executed = 1;
            ++progress.completed;
            if (!sink) break;
            int decision = sink(&progress, userData);
            if (decision == Repeat) {
                --progress.completed;
                code = rc::Ok;
                continue;
            }
            if (decision == Abort) return rc::RunAborted;
            code = rc::Ok;
            break;
        }
    }
    return code;
}

uint32_t SetupController::runFinishingList()
{
    const char* listName = finishListName(context_.mode);
    if (!listName) return rc::NotFound;
    std::unique_ptr<ScriptElement> list(script_.findList("Action", listName));
    if (!list) return rc::NotFound;
    for (ScriptElement* element = list->first(); element; element = list->next()) {
        if (cancel_ == 1) return rc::Ok;
        std::unique_ptr<ScriptAction> action(factory_ ? factory_->create(element) : nullptr);
        if (!action) continue;
        uint32_t code = action->execute(&context_);
        if (code != rc::Ok) return code;
    }
    return rc::Ok;
}
