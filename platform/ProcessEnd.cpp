#include "platform/ProcessEnd.h"

#include <windows.h>

void endProcessNow(uint32_t exitCode)
{
    TerminateProcess(GetCurrentProcess(), exitCode);
    // TerminateProcess does not return for the own process; should it, the
    // exit below ends the process all the same.
    ExitProcess(exitCode);
}
