// The shell integration kinds: CreateShortcut, AddTrustedSite,
// DelTrustedSite and SetAppTaskScheduler.
#include "actions/ActionCreators.h"
#include "actions/UndoRecords.h"
#include "platform/SystemFacts.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "script/ActionKind.h"
#include "script/ScriptElement.h"
#include "services/ShellServices.h"

#include <shlobj.h>
#include <cstdlib>
#include <cwchar>
#include <new>

namespace {

// Registry path under HKEY_CURRENT_USER whose subtree holds the per-site zone mappings; the
// journal saves the whole tree before a mapping is added or removed.
constexpr wchar_t kZoneMap[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap";
// Key of zone 2, the trusted-sites zone; only its "Flags" value is saved for undo, because the
// mapping call changes that value for a moment.
constexpr wchar_t kTrustedZone[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\2";

// One action per CreateShortcut element. Attributes are read first, and the shortcut is built from
// them when the action runs.
class CreateShortcutAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "CreateShortcut"; }

    uint32_t readAttributes() override
    {
        // The three required attributes are read in order and reading stops at the first failure.
        // That code is returned before any optional attribute is read, so a failed read leaves the
        // optional fields untouched.
        uint32_t result = readRequired("RootPath", rootPath_);
        if (result == rc::Ok) result = readRequired("Name", name_);
        if (result == rc::Ok) result = readRequired("Src", src_);
        if (result != rc::Ok) return result;
        readOptional("SubDirName", subDirName_);
        readOptional("Icon", icon_);
        readOptional("CmdLine", cmdLine_);
        // A missing or unreadable "Index" gives icon index 0.
        index_ = element_->attributeInt("Index", 0);
        return rc::Ok;
    }

    void fillDescription(TextValue& text) const override
    {
        // The description shows RootPath\SubDirName\Name joined with backslashes. It is for
        // display only; CreateShellLink gets the parts separately.
        TextValue path(rootPath_);
        path += L"\\";
        path += subDirName_;
        path += L"\\";
        path += name_;
        fillPlaceholder(text, L"$[path]", path);
    }

    uint32_t run(InstallContext*) override
    {
        // The result of CreateShellLink is the action's result.
        const uint32_t created = CreateShellLink(rootPath_.wide(), subDirName_.wide(), name_.wide(),
                                                 src_.wide(), icon_.wide(), index_, cmdLine_.wide());
        // The shell is told to refresh its associations and icons whether or not the link was
        // created; the notification's outcome does not change the result.
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        return created;
    }

private:
    Wow64RedirectionOff redirection_; // native system paths while the action lives
    TextValue rootPath_, name_, src_, subDirName_, icon_, cmdLine_;
    int index_ = 0;
};

// A single class serves AddTrustedSite and DelTrustedSite. The factories fix the kind name and
// whether the site's mapping is removed instead of added.
class TrustedSiteAction : public ActionKind {
public:
    TrustedSiteAction(ScriptElement* element, const char* kindName, bool deleteMapping)
        : ActionKind(element), kindName_(kindName), deleteMapping_(deleteMapping)
    {
    }

protected:
    const char* kindName() const override { return kindName_; }

    uint32_t readAttributes() override { return readRequired("Url", url_); }

    void fillDescription(TextValue& text) const override { fillPlaceholder(text, L"$[url]", url_); }

    uint32_t run(InstallContext*) override
    {
        // The zone's mappings and its flags, which the call lifts for a moment.
        if (ChangeRecorder* recorder = activeChangeRecorder()) {
            // Both saves must succeed before the registry is touched. If either fails, its code is
            // returned and MapTrustedSite is never called, so the journal always covers whatever
            // change is made.
            uint32_t saved = recorder->saveRegistryTree(HKEY_CURRENT_USER, kZoneMap, 1);
            if (saved == rc::Ok)
                saved = recorder->saveRegistryValue(HKEY_CURRENT_USER, kTrustedZone, L"Flags", 1);
            if (saved != rc::Ok) return saved;
        }
        const uint32_t mapped = MapTrustedSite(url_.wide(), deleteMapping_);
        // Only an add counts ERROR_FILE_EXISTS, wrapped as an HRESULT, as success. A delete
        // returns every result of the call as it is.
        if (!deleteMapping_ && mapped == uint32_t(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)))
            return rc::Ok; // the site is mapped already
        return mapped;
    }

private:
    const char* kindName_;
    bool deleteMapping_;
    TextValue url_;
};

// One action per SetAppTaskScheduler element. Its "Type" picks create, delete, run or end for the
// task named by "Name".
class SetAppTaskSchedulerAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "SetAppTaskScheduler"; }

    uint32_t readAttributes() override
    {
        uint32_t result = readRequired("Name", name_);
        if (result == rc::Ok) result = readRequired("Type", type_);
        if (result != rc::Ok) return result;
        // Compared exactly and case-sensitively, so only the literal "Create" makes the later
        // presence checks apply.
        const bool create = std::wcscmp(type_.wide(), L"Create") == 0;
        bool present = false;
        // Param and AppPath write the same `present` flag. For Create, the flag as the AppPath
        // read leaves it must show presence, or the result is AttributeAbsent.
        result = readOptionalNotEmpty("Param", param_, &present);
        if (result == rc::Ok) result = readOptionalNotEmpty("AppPath", appPath_, &present);
        if (result == rc::Ok && create && !present) result = rc::AttributeAbsent;
        if (result != rc::Ok) return result;
        readOptional("Description", description_);
        TextValue interval;
        // `present` is reused here, so the Interval check for Create depends only on this read.
        result = readOptionalNotEmpty("Interval", interval, &present);
        if (result == rc::Ok && create && !present) result = rc::AttributeAbsent;
        if (result != rc::Ok) return result;
        // atoi takes the leading number and stops at the first non-digit, e.g. "15" gives 15,
        // "15min" gives 15 and "abc" gives 0.
        interval_ = std::atoi(interval.ansi());
        return rc::Ok;
    }

    void fillDescription(TextValue& text) const override
    {
        fillPlaceholder(text, L"$[name]", name_);
        fillPlaceholder(text, L"$[type]", type_);
        // Only a Create description gets the bracketed "[AppPath Param]" note appended, e.g.
        // "[C:\App\a.exe -x]".
        if (std::wcscmp(type_.wide(), L"Create") == 0) {
            TextValue note(L"[$[AppPath] $[Param]]");
            fillPlaceholder(note, L"$[AppPath]", appPath_);
            fillPlaceholder(note, L"$[Param]", param_);
            text += note;
        }
    }

    uint32_t run(InstallContext*) override
    {
        // A nonzero code from the journal ends the action before ManageAppTask runs, so no task
        // change goes unrecorded.
        if (uint32_t recorded = recordTask()) return recorded;
        return ManageAppTask(name_.wide(), appPath_.wide(), param_.wide(), uint32_t(interval_), operation(),
                             description_.wide());
    }

private:
    // Create and Delete change the task's file, which the journal keeps;
    // running or ending a task cannot be undone.
    uint32_t recordTask() const
    {
        // With no journal running there is nothing to record, and the task call proceeds.
        if (!activeChangeRecorder()) return rc::Ok;
        const TaskOperation op = operation();
        // Run and End leave no file to restore. The journal only gets a note such as
        // "SetAppTaskScheduler Run Backup".
        if (op == TaskRun || op == TaskEnd) {
            TextValue what(L"SetAppTaskScheduler ");
            what += type_;
            what += L" ";
            what += name_;
            return recordNotUndoable(what.wide());
        }
        wchar_t windows[MAX_PATH];
        // A nonzero result from windowsDirectory is passed on as the action's failure.
        if (uint32_t result = windowsDirectory(windows, MAX_PATH)) return result;
        // Builds the task's file path, e.g. C:\Windows\Tasks\Backup.job for the name "Backup".
        // recordFileWrite moves an existing file aside or notes a new one for deletion.
        TextValue job(windows);
        job += L"\\Tasks\\";
        job += name_;
        job += L".job";
        return recordFileWrite(job.wide());
    }

    // Exact names; anything else is carried out as Create.
    TaskOperation operation() const
    {
        const wchar_t* type = type_.wide();
        if (std::wcscmp(type, L"Delete") == 0) return TaskDelete;
        if (std::wcscmp(type, L"Run") == 0) return TaskRun;
        if (std::wcscmp(type, L"End") == 0) return TaskEnd;
        return TaskCreate;
    }

    TextValue name_, type_, param_, appPath_, description_;
    int interval_ = 0;
};

} // namespace

ScriptAction* createCreateShortcutAction(ScriptElement* element)
{
    // The nothrow form returns null instead of throwing when allocation fails.
    return new (std::nothrow) CreateShortcutAction(element);
}

ScriptAction* createAddTrustedSiteAction(ScriptElement* element)
{
    // The kind name and the add/delete flag are the only differences from the DelTrustedSite
    // factory.
    return new (std::nothrow) TrustedSiteAction(element, "AddTrustedSite", false);
}

ScriptAction* createDelTrustedSiteAction(ScriptElement* element)
{
    return new (std::nothrow) TrustedSiteAction(element, "DelTrustedSite", true);
}

ScriptAction* createSetAppTaskSchedulerAction(ScriptElement* element)
{
    return new (std::nothrow) SetAppTaskSchedulerAction(element);
}
