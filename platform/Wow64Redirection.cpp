#include "platform/Handles.h"
#include "platform/SystemFacts.h"

#include <windows.h>

namespace {

using DisableFn = BOOL(WINAPI*)(PVOID*);
using RevertFn = BOOL(WINAPI*)(PVOID);

// Looked up once and cached; every writer stores the same value, so no lock.
HMODULE g_kernel = nullptr;
DisableFn g_disable = nullptr;
RevertFn g_revert = nullptr;

// What Wow64DisableWow64FsRedirection hands out; one for the whole process.
PVOID g_savedRedirection = nullptr;

template <class Fn> Fn lookUp(const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(g_kernel, name)));
}

bool redirectionFunctionsFound()
{
    if (!g_kernel) g_kernel = GetModuleHandleW(L"kernel32");
    if (!g_kernel) return false;
    if (!g_disable || !g_revert) {
        g_disable = lookUp<DisableFn>("Wow64DisableWow64FsRedirection");
        g_revert = lookUp<RevertFn>("Wow64RevertWow64FsRedirection");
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
