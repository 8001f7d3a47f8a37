#pragma once
#include "platform/Handles.h"

using WorkerProcedure = unsigned (*)(void* parameter);

// Starts a thread that may use the C run-time. The handle (empty on failure)
// only lets the starter wait for the thread; closing it does not stop it.
UniqueHandle beginWorkerThread(WorkerProcedure procedure, void* parameter,
                               int priority = THREAD_PRIORITY_NORMAL, unsigned stackSize = 0,
                               unsigned flags = 0);
