/*
 * Starts a C run-time thread by passing a heap-allocated Start record, which the new thread copies
 * and then frees.
 */
#include "ui/WorkerThread.h"
#include <process.h>
#include <new>

namespace {

struct Start {
    WorkerProcedure procedure;
    void* parameter;
};

unsigned __stdcall threadEntry(void* raw)
{
    // Copied before the delete so the procedure and parameter are still usable afterwards.
    const Start start = *static_cast<Start*>(raw);
    delete static_cast<Start*>(raw);
    return start.procedure(start.parameter);
}

} // namespace

UniqueHandle beginWorkerThread(WorkerProcedure procedure, void* parameter, int priority, unsigned stackSize,
                               unsigned flags)
{
    Start* start = new (std::nothrow) Start{procedure, parameter};
    if (!start) return UniqueHandle();
    // Created suspended so the priority is set before the procedure runs.
    const uintptr_t thread =
        _beginthreadex(nullptr, stackSize, threadEntry, start, flags | CREATE_SUSPENDED, nullptr);
    if (thread == 0) {
        // No thread started, so the record is still owned here.
        delete start;
        return UniqueHandle();
    }
    UniqueHandle handle(reinterpret_cast<HANDLE>(thread));
    if (priority != THREAD_PRIORITY_NORMAL) SetThreadPriority(handle.get(), priority);
    // A caller who asked for a suspended thread gets it still suspended and must resume it.
    if (!(flags & CREATE_SUSPENDED)) ResumeThread(handle.get());
    return handle;
}
