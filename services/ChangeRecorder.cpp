#include "services/ChangeRecorder.h"

namespace {
// Set and cleared by the thread that runs the list, around the run.
ChangeRecorder* g_recorder = nullptr;
} // namespace

ChangeRecorder* activeChangeRecorder()
{
    return g_recorder;
}

void setActiveChangeRecorder(ChangeRecorder* recorder)
{
    g_recorder = recorder;
}
