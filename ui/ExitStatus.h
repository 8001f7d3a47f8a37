#pragma once
#include <cstdint>

// The program's exit status, in the values deployment tools read.
namespace ExitStatus {
constexpr int Success = 0;
constexpr int RestartRequired = 3010; // success; something is replaced or deleted at the next restart
constexpr int Cancelled = 1602;       // cancelled by the user, or declined at a version question
constexpr int Failed = 1603;          // the preparation or the run failed
constexpr int AlreadyRunning = 1618;  // another instance of the product's setup is running
} // namespace ExitStatus

// Watches the system's list of file operations due at the next restart
// (PendingFileRenameOperations), to tell whether a run added to it.
class RestartProbe {
public:
    // Remembers the list's current state.
    void snapshot();
    // True when the list differs from the snapshot.
    bool changed() const;

private:
    static uint64_t fingerprint();
    uint64_t before_ = 0;
    bool taken_ = false;
};
