#include "platform/Handles.h"
#include "platform/SystemFacts.h"
#include "platform/SystemLibrary.h"

#include <windows.h>

namespace {

using DisableFn = BOOL(WINAPI*)(PVOID*);
using RevertFn = BOOL(WINAPI*)(PVOID);

// Looked up once and cached; every writer stores the same value, so no lock.
DisableFn g_disable = nullptr;
RevertFn g_revert = nullptr;

// What Wow64DisableWow64FsRedirection hands out; one for the whole process.
PVOID g_savedRedirection = nullptr;

bool redirectionFunctionsFound()
{
    if (!g_disable || !g_revert) {
        g_disable = systemlib::kernel32.function<DisableFn>("Wow64DisableWow64FsRedirection");
        g_revert = systemlib::kernel32.function<RevertFn>("Wow64RevertWow64FsRedirection");
    }
    return g_disable && g_revert;
}

} // namespace

void setWow64FsRedirection(int disable)
{
    if (!is64BitSystem() || !redirectionFunctionsFound()) return;
    if (disable)
        g_disable(&g_savedRedirection);
    else
        g_revert(g_savedRedirection);
}

Wow64RedirectionOff::Wow64RedirectionOff()
{
    setWow64FsRedirection(1);
}
Wow64RedirectionOff::~Wow64RedirectionOff()
{
    setWow64FsRedirection(0);
}
