#include "script/ActionHost.h"

#include <atomic>

namespace {
// One list runs at a time; the run sets the host before the list's worker
// starts its first action and clears it after the last.
std::atomic<ActionHost*> g_host{nullptr};
} // namespace

ActionHost* actionHost()
{
    return g_host.load();
}

void setActionHost(ActionHost* host)
{
    g_host.store(host);
}
