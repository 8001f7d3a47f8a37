#pragma once
#include "app/SetupRun.h"

// The faces of a run nobody watches: "/S" (silent) and "/QUIET". No window
// at all: every question takes its unattended answer, the run starts at
// once and finishes by itself. The quiet run also writes to the log what it
// was asked and the result text, which a box or a page would have shown.
class UnattendedRun : public RunObserver {
public:
    explicit UnattendedRun(bool logs) : logs_(logs) {}

    void preparing(uint64_t, uint64_t, uint32_t) override {}
    RunQuestion::Answer ask(const RunQuestion& question) override;
    RunStart waitForStart() override { return RunStart::Go; }
    void step(const RunStep&) override {}
    void listEnded(const RunOutcome& outcome) override;
    bool waitForFinish() override { return true; }
    void ended(int) override {}

private:
    bool logs_;
};
