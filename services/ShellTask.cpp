// Scheduled tasks through Task Scheduler 1.0.
#include "services/ShellServices.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"

#include <mstask.h>

namespace {

constexpr HRESULT kTaskNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
// The trigger repeats within one day (1440 minutes): the interval must be shorter.
constexpr uint32_t kMinutesPerDay = 1440;

// Every `interval` minutes all day, every day from today (UTC date), 00:01 on.
TASK_TRIGGER dailyTrigger(uint32_t interval)
{
    TASK_TRIGGER trigger = {};
    trigger.cbTriggerSize = sizeof trigger;
    SYSTEMTIME now;
    GetSystemTime(&now);
    trigger.wBeginYear = now.wYear;
    trigger.wBeginMonth = now.wMonth;
    trigger.wBeginDay = now.wDay;
    trigger.wStartHour = 0;
    trigger.wStartMinute = 1;
    trigger.MinutesDuration = 1440;
    trigger.MinutesInterval = interval;
    trigger.TriggerType = TASK_TIME_TRIGGER_DAILY;
    trigger.Type.Daily.DaysInterval = 1;
    return trigger;
}

HRESULT createTask(ITaskScheduler* scheduler, const wchar_t* name, const wchar_t* programPath,
                   const wchar_t* parameters, uint32_t interval, const wchar_t* comment)
{
    HRESULT hr = scheduler->Delete(name); // re-running an install replaces the task
    if (FAILED(hr) && hr != kTaskNotFound) return hr;

    ComPtr<ITask> task;
    hr = scheduler->NewWorkItem(name, CLSID_CTask, IID_ITask, reinterpret_cast<IUnknown**>(task.put()));
    if (FAILED(hr)) return hr;
    {
        // ITask is itself an IScheduledWorkItem; Wine 8 answers the query for
        // the base interface with E_NOINTERFACE, and then the task serves.
        ComPtr<IScheduledWorkItem> item;
        hr = task.queryInterface(IID_IScheduledWorkItem, item);
        if (FAILED(hr) && hr != E_NOINTERFACE) return hr;
        IScheduledWorkItem* workItem = item ? item.get() : task.get();
        DWORD flags = 0;
        workItem->GetFlags(&flags);
        workItem->SetFlags(flags | TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);
    }

    task->SetApplicationName(programPath);
    task->SetParameters(parameters);
    wchar_t user[260] = L"";
    DWORD userLength = 260;
    GetUserNameW(user, &userLength);
    task->SetAccountInformation(user, nullptr);
    task->SetComment(comment);

    ComPtr<ITaskTrigger> trigger;
    WORD index = 0;
    hr = task->CreateTrigger(&index, trigger.put());
    if (FAILED(hr)) return hr;
    TASK_TRIGGER schedule = dailyTrigger(interval);
    hr = trigger->SetTrigger(&schedule);
    if (FAILED(hr)) return hr;

    ComPtr<IPersistFile> file;
    hr = task.queryInterface(IID_IPersistFile, file);
    if (FAILED(hr)) return hr;
    // A task that was not written is not created, whatever SaveCompleted says.
    hr = file->Save(nullptr, TRUE);
    if (FAILED(hr)) return hr;
    return file->SaveCompleted(nullptr);
}

HRESULT activate(ITaskScheduler* scheduler, const wchar_t* name, ComPtr<ITask>& task)
{
    return scheduler->Activate(name, IID_ITask, reinterpret_cast<IUnknown**>(task.put()));
}

HRESULT runTask(ITaskScheduler* scheduler, const wchar_t* name)
{
    ComPtr<ITask> task;
    HRESULT hr = activate(scheduler, name, task);
    return FAILED(hr) ? hr : task->Run();
}

HRESULT endTask(ITaskScheduler* scheduler, const wchar_t* name)
{
    ComPtr<ITask> task;
    HRESULT hr = activate(scheduler, name, task);
    if (FAILED(hr)) return hr;
    HRESULT status = S_OK;
    hr = task->GetStatus(&status);
    if (FAILED(hr)) return hr;
    return status == SCHED_S_TASK_RUNNING ? task->Terminate() : S_OK;
}

} // namespace

uint32_t ManageAppTask(const wchar_t* name, const wchar_t* programPath, const wchar_t* parameters,
                       uint32_t intervalMinutes, TaskOperation operation, const wchar_t* comment)
{
    if (!name || !name[0]) return rc::Ok;
    if (operation == TaskCreate && (!programPath || !programPath[0] || intervalMinutes == 0)) return rc::Ok;
    // Checked before anything changes: a task that cannot be made must not
    // cost the one that is there. A negative interval arrives wrapped, as a
    // value above a day.
    if (operation == TaskCreate && intervalMinutes >= kMinutesPerDay) return uint32_t(E_INVALIDARG);

    // Balanced on this thread: an initialization the caller holds stays its own.
    ComScope com;
    if (!com.usable()) return uint32_t(com.result());
    ComPtr<ITaskScheduler> scheduler;
    HRESULT hr = CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                  scheduler.putVoid());
    if (FAILED(hr)) return uint32_t(hr);

    switch (operation) {
    case TaskDelete:
        hr = scheduler->Delete(name);
        if (hr == kTaskNotFound) hr = S_OK;
        break;
    case TaskRun:
        hr = runTask(scheduler.get(), name);
        break;
    case TaskEnd:
        hr = endTask(scheduler.get(), name);
        break;
    case TaskCreate:
    default:
        hr = createTask(scheduler.get(), name, programPath, parameters ? parameters : L"", intervalMinutes,
                        comment ? comment : L"");
        break;
    }
    return FAILED(hr) ? uint32_t(hr) : rc::Ok;
}
