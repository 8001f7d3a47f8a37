/*
 * Tests ManageAppTask (Task Scheduler jobs) and MapTrustedSite (the Internet trusted zone), both
 * called directly and through their script actions. Results are read back through the Task
 * Scheduler 1.0 COM interfaces, the job file on disk and the URL zone and security managers. The
 * expected values are Wine 8's, where some calls give E_NOTIMPL; the comments give the Windows
 * result beside them. The task tests share one task name and begin by deleting it, so a task left
 * by an earlier test or run cannot change their outcome. The trusted-zone tests read the zone
 * flags before each step and check them afterwards, so a mapping must leave
 * ZAFLAGS_REQUIRE_VERIFICATION as it found it.
 */
#include "ActionTestSupport.h"
#include "services/ShellServices.h"
#include "actions/ActionCreators.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <mstask.h>
#include <urlmon.h>

#include <string>

namespace {

constexpr uint32_t kNotImplemented = 0x80004001; // E_NOTIMPL
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND): what Activate, run and end give for a task name that
// does not exist.
constexpr uint32_t kTaskNotFound = 0x80070002;
// A real task on the machine, reused by every AppTask test in this file.
const wchar_t kTask[] = L"Orvikta Test Task";

// activated starts as E_FAIL, so a scheduler that cannot be created never reads as a loaded task.
struct TaskReadBack {
    HRESULT activated = E_FAIL;
    std::wstring program, parameters, comment;
    DWORD flags = 0;
    WORD triggers = 0;
    TASK_TRIGGER trigger = {};
};

// Takes ownership of a string the task allocated with CoTaskMemAlloc: copies it, then frees it. A
// null pointer gives an empty string.
std::wstring taken(LPWSTR text)
{
    std::wstring copy = text ? text : L"";
    CoTaskMemFree(text);
    return copy;
}

TaskReadBack readTask(const wchar_t* name)
{
    TaskReadBack out;
    ComScope com;
    ComPtr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                scheduler.putVoid())))
        return out;
    ComPtr<ITask> task;
    // Activate's HRESULT is kept so tests can check it against kTaskNotFound once the task is
    // deleted.
    out.activated = scheduler->Activate(name, IID_ITask, reinterpret_cast<IUnknown**>(task.put()));
    if (FAILED(out.activated)) return out;
    // One pointer is reused for all three strings; taken frees each before the next call fills it
    // again.
    LPWSTR text = nullptr;
    if (SUCCEEDED(task->GetApplicationName(&text))) out.program = taken(text);
    if (SUCCEEDED(task->GetParameters(&text))) out.parameters = taken(text);
    if (SUCCEEDED(task->GetComment(&text))) out.comment = taken(text);
    task->GetFlags(&out.flags);
    task->GetTriggerCount(&out.triggers);
    ComPtr<ITaskTrigger> trigger;
    // Only the first trigger is read, since the tests expect exactly one.
    if (out.triggers > 0 && SUCCEEDED(task->GetTrigger(0, trigger.put()))) {
        // TASK_TRIGGER requires its size to be set before GetTrigger fills it.
        out.trigger.cbTriggerSize = sizeof out.trigger;
        trigger->GetTrigger(&out.trigger);
    }
    return out;
}

bool jobFileExists(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    GetWindowsDirectoryW(path, MAX_PATH);
    // Task Scheduler 1.0 keeps each task as <name>.job under the Windows folder's Tasks directory.
    // Checking the file tests the disk apart from COM.
    std::wstring job = std::wstring(path) + L"\\Tasks\\" + name + L".job";
    return GetFileAttributesW(job.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD trustedZoneFlags()
{
    ComScope com;
    ComPtr<IInternetZoneManager> zones;
    ZONEATTRIBUTES attributes = {};
    attributes.cbSize = sizeof attributes;
    if (SUCCEEDED(CoCreateInstance(CLSID_InternetZoneManager, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IInternetZoneManager, zones.putVoid())))
        zones->GetZoneAttributes(URLZONE_TRUSTED, &attributes);
    // Zero-initialised, so a manager that cannot be created or queried gives flags 0.
    return attributes.dwFlags;
}

// gtest's ASSERT only leaves this helper on failure; the calling test goes on. Reading the
// attributes first keeps every field but dwFlags as it was.
void setTrustedZoneFlags(DWORD flags)
{
    ComScope com;
    ComPtr<IInternetZoneManager> zones;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_InternetZoneManager, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IInternetZoneManager, zones.putVoid())));
    ZONEATTRIBUTES attributes = {};
    attributes.cbSize = sizeof attributes;
    ASSERT_TRUE(SUCCEEDED(zones->GetZoneAttributes(URLZONE_TRUSTED, &attributes)));
    attributes.dwFlags = flags;
    ASSERT_TRUE(SUCCEEDED(zones->SetZoneAttributes(URLZONE_TRUSTED, &attributes)));
}

DWORD zoneOf(const wchar_t* url)
{
    ComScope com;
    ComPtr<IInternetSecurityManager> security;
    // DWORD(-1) stays if the security manager cannot be created, and no zone has that value.
    DWORD zone = DWORD(-1);
    if (SUCCEEDED(CoCreateInstance(CLSID_InternetSecurityManager, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IInternetSecurityManager, security.putVoid())))
        security->MapUrlToZone(url, &zone, 0);
    return zone;
}

} // namespace

TEST(AppTask, CreateWritesTheTaskAsAsked)
{
    // Deleting an absent task gives Ok, so this works whether or not an earlier run left the task.
    ASSERT_EQ(rc::Ok, ManageAppTask(kTask, nullptr, nullptr, 0, TaskDelete, nullptr));

    // Windows: 0. Wine 8's SaveCompleted answers E_NOTIMPL after the task file is written.
    EXPECT_EQ(kNotImplemented, ManageAppTask(kTask, L"C:\\P\\t.exe", L"/RunMode AutoRun", 30, TaskCreate,
                                             L"Refreshes the key"));
    EXPECT_TRUE(jobFileExists(kTask));
    TaskReadBack task = readTask(kTask);
    ASSERT_EQ(S_OK, task.activated);
    EXPECT_EQ(L"C:\\P\\t.exe", task.program);
    EXPECT_EQ(L"/RunMode AutoRun", task.parameters);
    EXPECT_EQ(L"Refreshes the key", task.comment);
    EXPECT_TRUE(task.flags & TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);
    ASSERT_EQ(1, task.triggers);
    // GetSystemTime gives the UTC date, so the begin date is checked against today in UTC.
    SYSTEMTIME today;
    GetSystemTime(&today);
    const TASK_TRIGGER& t = task.trigger;
    EXPECT_EQ(TASK_TIME_TRIGGER_DAILY, t.TriggerType);
    EXPECT_EQ(1, t.Type.Daily.DaysInterval);
    EXPECT_EQ(today.wYear, t.wBeginYear);
    EXPECT_EQ(today.wMonth, t.wBeginMonth);
    EXPECT_EQ(today.wDay, t.wBeginDay);
    // A daily trigger from 00:01 that lasts 1440 minutes (a whole day) and repeats every interval:
    // 30 minutes gives 48 runs a day.
    EXPECT_EQ(0, t.wStartHour);
    EXPECT_EQ(1, t.wStartMinute);
    EXPECT_EQ(1440u, t.MinutesDuration);
    EXPECT_EQ(30u, t.MinutesInterval);

    // Again: the old task is replaced, not added to.
    EXPECT_EQ(kNotImplemented, ManageAppTask(kTask, L"C:\\P\\u.exe", L"/x", 60, TaskCreate, L""));
    task = readTask(kTask);
    ASSERT_EQ(S_OK, task.activated);
    EXPECT_EQ(L"C:\\P\\u.exe", task.program);
    EXPECT_EQ(L"/x", task.parameters);
    EXPECT_EQ(1, task.triggers);
    EXPECT_EQ(60u, task.trigger.MinutesInterval);

    EXPECT_EQ(rc::Ok,
              ManageAppTask(kTask, nullptr, nullptr, 0, TaskEnd, nullptr)); // not running: nothing to end
    EXPECT_EQ(rc::Ok, ManageAppTask(kTask, nullptr, nullptr, 0, TaskDelete, nullptr));
    EXPECT_FALSE(jobFileExists(kTask));
    // Once deleted, Activate reports the task as not found.
    EXPECT_EQ(HRESULT(kTaskNotFound), readTask(kTask).activated);
}

// An interval the trigger cannot take (negative, 0, a day or more) is found
// before the task of that name is deleted: the installed task survives.
TEST(AppTask, BadIntervalKeepsTheExistingTask)
{
    ASSERT_EQ(rc::Ok, ManageAppTask(kTask, nullptr, nullptr, 0, TaskDelete, nullptr));
    // The task every case below must leave untouched: program t.exe, interval 30.
    ASSERT_EQ(kNotImplemented, ManageAppTask(kTask, L"C:\\P\\t.exe", L"/old", 30, TaskCreate, L""));
    const struct {
        const char* name;
        uint32_t interval;
        uint32_t result;
    } cases[] = {
        {"negative", uint32_t(-5), uint32_t(E_INVALIDARG)},
        {"a whole day", 1440, uint32_t(E_INVALIDARG)},
        {"more than a day", 5000, uint32_t(E_INVALIDARG)},
        {"zero: nothing to do", 0, rc::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, ManageAppTask(kTask, L"C:\\P\\new.exe", L"/new", c.interval, TaskCreate, L""));
        TaskReadBack task = readTask(kTask);
        ASSERT_EQ(S_OK, task.activated);
        EXPECT_EQ(L"C:\\P\\t.exe", task.program);
        // An interval still of 30 shows that the old trigger survived, not just the program name.
        EXPECT_EQ(30u, task.trigger.MinutesInterval);
    }
    // Through the action, as a script writes it.
    for (const char* interval : {"-5", "1440"}) {
        SCOPED_TRACE(interval);
        actiontest::ActionUnderTest action(
            std::string("<SetAppTaskScheduler Name=\"Orvikta Test Task\" Type=\"Create\" "
                        "AppPath=\"C:\\P\\new.exe\" Interval=\"") +
            interval + "\"/>");
        ASSERT_TRUE(action.action);
        EXPECT_EQ(uint32_t(E_INVALIDARG), action.execute());
        EXPECT_EQ(L"C:\\P\\t.exe", readTask(kTask).program);
    }
    // The longest interval there is still replaces it.
    EXPECT_EQ(kNotImplemented, ManageAppTask(kTask, L"C:\\P\\new.exe", L"/new", 1439, TaskCreate, L""));
    EXPECT_EQ(L"C:\\P\\new.exe", readTask(kTask).program);
    EXPECT_EQ(1439u, readTask(kTask).trigger.MinutesInterval);
    EXPECT_EQ(rc::Ok, ManageAppTask(kTask, nullptr, nullptr, 0, TaskDelete, nullptr));
}

TEST(AppTask, NothingToDoAndMissingTasks)
{
    // A name that is never created, so every case works against an absent task.
    const wchar_t missing[] = L"Orvikta Missing Task";
    struct Case {
        const char* name;
        const wchar_t* task;
        const wchar_t* program;
        uint32_t interval;
        TaskOperation operation;
        uint32_t result;
    };
    // An interval of 0, an empty program or an empty name counts as nothing to do and gives Ok.
    // Deleting an absent task succeeds, while run and end pass on not-found.
    const Case cases[] = {
        {"create with interval 0", missing, L"C:\\P\\t.exe", 0, TaskCreate, rc::Ok},
        {"create without program", missing, L"", 5, TaskCreate, rc::Ok},
        {"no task name", L"", L"C:\\P\\t.exe", 5, TaskCreate, rc::Ok},
        {"delete a missing task", missing, nullptr, 0, TaskDelete, rc::Ok},
        {"run a missing task", missing, nullptr, 0, TaskRun, kTaskNotFound},
        {"end a missing task", missing, nullptr, 0, TaskEnd, kTaskNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, ManageAppTask(c.task, c.program, L"", c.interval, c.operation, L"")) << c.name;
        // No case may leave a job file behind, including the create cases that return Ok.
        EXPECT_FALSE(jobFileExists(missing)) << c.name;
    }
}

TEST(TrustedSite, MappingKeepsTheVerificationFlag)
{
    const DWORD original = trustedZoneFlags();
    // Runs once with the verification flag set and once with it cleared, so the flag must come
    // back in both states.
    for (DWORD flags :
         {original | ZAFLAGS_REQUIRE_VERIFICATION, original & ~DWORD(ZAFLAGS_REQUIRE_VERIFICATION)}) {
        setTrustedZoneFlags(flags);
        // Windows: 0 for add, 0 again for the same site, 0 for the delete. Wine 8's
        // SetZoneMapping is not implemented and gives E_NOTIMPL for each.
        EXPECT_EQ(kNotImplemented, MapTrustedSite(L"http://orvikta.example", false));
        EXPECT_EQ(kNotImplemented, MapTrustedSite(L"http://orvikta.example", false));
        EXPECT_EQ(flags, trustedZoneFlags()) << "flag put back as found";
        // Windows maps the site into zone 2 (Trusted); on Wine it stays in the Internet zone.
        EXPECT_EQ(DWORD(URLZONE_INTERNET), zoneOf(L"http://orvikta.example"));
        EXPECT_EQ(kNotImplemented, MapTrustedSite(L"http://orvikta.example", true));
        // Windows gives the zone manager's error for a site that is not mapped.
        EXPECT_EQ(kNotImplemented, MapTrustedSite(L"http://unmapped.example", true));
        EXPECT_EQ(flags, trustedZoneFlags());
    }
    // Restores the flags the machine had before the loop.
    setTrustedZoneFlags(original);
    // An empty or null URL is refused before any zone call.
    EXPECT_EQ(rc::MissingArgument, MapTrustedSite(L"", false));
    EXPECT_EQ(rc::MissingArgument, MapTrustedSite(nullptr, true));
}

TEST(TrustedSite, ActionsAsAListRunsThem)
{
    // Each script gets its own temporary ActionUnderTest.
    auto run = [](const char* xml) { return actiontest::ActionUnderTest(xml).execute(); };
    const DWORD flags = trustedZoneFlags();
    // Windows: 0 for both (an existing mapping, 0x80070050, also gives 0 for
    // the add). Wine 8: SetZoneMapping's E_NOTIMPL is passed on.
    EXPECT_EQ(kNotImplemented, run(R"(<AddTrustedSite Url="http://bank.example"/>)"));
    EXPECT_EQ(kNotImplemented, run(R"(<DelTrustedSite Url="http://bank.example"/>)"));
    // The action passes on MissingArgument for an empty Url as well.
    EXPECT_EQ(rc::MissingArgument, run(R"(<AddTrustedSite Url=""/>)"));
    EXPECT_EQ(flags, trustedZoneFlags());
}
