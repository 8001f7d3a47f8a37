#pragma once
#include <cstdint>

// The program's exit status, in the values deployment tools read.
namespace ExitStatus {
constexpr int Success = 0;
constexpr int RestartRequired = 3010;    // success; something is replaced or deleted at the next restart
constexpr int Cancelled = 1602;          // cancelled by the user, or declined at a version question
constexpr int Failed = 1603;             // the preparation or the run failed
constexpr int AlreadyRunning = 1618;     // another instance of the product's setup is running
constexpr int InvalidCommandLine = 1639; // the command line names a folder that cannot be used

// What a status means, in the words of the README's table (for the log).
const wchar_t* meaning(int status);
} // namespace ExitStatus

#include <string>
#include <vector>

// Watches the system's list of file operations due at the next restart
// (PendingFileRenameOperations), to tell whether a run added to it.
class RestartProbe {
public:
    // Remembers the list's current entries.
    void snapshot();
    // True when an entry was added since the snapshot, leaving out the
    // setup's own leftovers: the program file (an uninstaller deletes
    // itself), a copy of it that a deletion moved aside while it ran (the
    // waiting uninstaller, which deletes itself once it ends) and whatever
    // lies below the workspace directory. Each entry that counts goes to the log.
    bool added(const wchar_t* programPath, const wchar_t* workspace) const;

    // The entries' source paths, "\??\" taken off; exposed for tests.
    static std::vector<std::wstring> pendingSources();

private:
    std::vector<std::wstring> before_;
    bool taken_ = false;
};
