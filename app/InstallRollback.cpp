/*
 * Keeps an undo journal for an install run and undoes the run when it fails, or at a later start
 * when the process died before the run ended. begin makes a held private folder, opens the journal
 * there, copies this program's image without its appended package into the folder, and then writes
 * a per-product pointer to the folder and a RunOnce command, both in the hive that traceHive
 * picks. finish either discards the journal's backups or rolls the journal back, and then removes
 * the folder and both registry values. recoverInterruptedInstall follows the pointer left by a
 * dead run, skips a folder that a live setup still holds or, under HKLM, one whose owner is not an
 * administrator-level owner, then rolls the journal back and removes the entries and the folder.
 */
#include "app/InstallRollback.h"
#include "package/AppendedFormat.h"
#include "package/Workspace.h"
#include "platform/HeldDirectory.h"
#include "platform/PrivateAccess.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"
#include "script/SetupScript.h"
#include "services/FileSystem.h"
#include "services/PrivateFolder.h"
#include "services/Registry.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <cwchar>
#include <vector>

namespace {

constexpr wchar_t kFolderPrefix[] = L"OrviktaRollback";
constexpr wchar_t kPointerParent[] = L"Software\\Orvikta";
// Holds one string value per product, named by the product code, whose data is that run's journal
// folder; kPointerParent is pruned too once it is left empty.
constexpr wchar_t kPointerKey[] = L"Software\\Orvikta\\Rollback";
// The RunOnce value sits in the same hive as the pointer; its name comes from runOnceName and its
// data is the command that begin builds.
constexpr wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kRollbackSwitch[] = L"/ROLLBACK=";
constexpr wchar_t kCopyName[] = L"rollback.exe";
// Counts the switch's characters without the terminator: "/ROLLBACK=" takes 11 wchar_t with its
// null, so the length is 10.
constexpr size_t kRollbackSwitchLength = sizeof(kRollbackSwitch) / sizeof(wchar_t) - 1;

// An elevated setup keeps its traces where only administrators can write:
// what the next start finds there, it may trust.
HKEY traceHive()
{
    // Both the writer in begin and the reader in a later start call this, so a pointer is only
    // found again by a process with the same elevation.
    return tokenIsElevatedAdministrator() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::wstring runOnceName(const wchar_t* productCode)
{
    // Because the value name carries the product code, each product gets its own RunOnce entry,
    // and removeRegistryTraces can rebuild the exact name from the code alone.
    return std::wstring(L"OrviktaRollback ") + productCode;
}

// Deletes the key when nothing is left in it.
void removeEmptyKey(HKEY hive, const wchar_t* subkey)
{
    UniqueRegKey key;
    if (RegOpenKeyExW(hive, subkey, 0, RegAccessMask(false, 0), key.put()) != ERROR_SUCCESS) return;
    DWORD subkeys = 1, values = 1;
    // A failed query returns before the deletion, just as a non-empty key does, so the key is only
    // deleted when the registry reports zero subkeys and zero values.
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        subkeys != 0 || values != 0)
        return;
    key.reset();
    DeleteRegKey(hive, subkey, 0);
}

// Deletes this product's two values first and then prunes the pointer key and its parent, because
// a key only goes once it is empty; another product's pointer keeps both keys alive. Results are
// not checked, so a value that is already gone is no obstacle.
void removeRegistryTraces(HKEY hive, const wchar_t* productCode)
{
    const std::wstring name = runOnceName(productCode);
    RegLocation pointer{hive, kPointerKey, productCode, 0};
    RegLocation runOnce{hive, kRunOnceKey, name.c_str(), 0};
    DeleteRegValue(&pointer);
    DeleteRegValue(&runOnce);
    removeEmptyKey(hive, kPointerKey);
    removeEmptyKey(hive, kPointerParent);
}

// Lets readProgramLayout read from a Win32 handle. Each read seeks to an absolute offset, so it
// moves the handle's file pointer, and it succeeds only when exactly size bytes come back.
class HandleReader : public appended::FileReader {
public:
    explicit HandleReader(HANDLE file) : file_(file) {}
    bool readAt(uint64_t offset, void* out, size_t size) override
    {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD read = 0;
        return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) &&
               ReadFile(file_, out, static_cast<DWORD>(size), &read, nullptr) && read == size;
    }

private:
    HANDLE file_;
};

// The program's image without the package appended to it: what the RunOnce
// entry starts needs no payload.
uint32_t copyProgramImage(const std::wstring& target)
{
    wchar_t program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when it cuts the path, so a full buffer is
    // refused instead of opening a truncated name.
    if (length == 0 || length >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
    UniqueFile source(CreateFileW(program, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!source) return GetLastError();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(source.get(), &size)) return GetLastError();
    HandleReader reader(source.get());
    appended::ProgramLayout layout;
    // By default the whole file is copied; when the layout can be read and names a nonzero overlay
    // start, only the bytes before it are copied. For example, a 5 MB file whose overlay starts at
    // 1 MB yields a 1 MB copy.
    uint64_t copyBytes = static_cast<uint64_t>(size.QuadPart);
    if (appended::readProgramLayout(reader, copyBytes, &layout) && layout.overlayStart > 0)
        copyBytes = layout.overlayStart;
    // CREATE_NEW fails if a file of that name already exists, so nothing already in the folder is
    // overwritten.
    UniqueFile copy(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (!copy) return GetLastError();
    LARGE_INTEGER start = {};
    // readProgramLayout moved the file pointer through HandleReader, so it is set back to the
    // start before the sequential copy.
    if (!SetFilePointerEx(source.get(), start, nullptr, FILE_BEGIN)) return GetLastError();
    std::vector<unsigned char> buffer(1 << 16);
    while (copyBytes > 0) {
        // Copies in chunks of at most 64 KiB: 150000 bytes go as 65536, 65536 and then 18928.
        const DWORD chunk = static_cast<DWORD>(copyBytes < buffer.size() ? copyBytes : buffer.size());
        DWORD read = 0, written = 0;
        // A short read before the computed length means the file ended early; since ReadFile can
        // succeed in that case, a fixed code is returned instead of GetLastError.
        if (!ReadFile(source.get(), buffer.data(), chunk, &read, nullptr) || read != chunk)
            return ERROR_READ_FAULT;
        if (!WriteFile(copy.get(), buffer.data(), chunk, &written, nullptr) || written != chunk)
            return GetLastError();
        copyBytes -= chunk;
    }
    return 0;
}

bool runningFrom(const std::wstring& folder)
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The folder always ends in a backslash, so a sibling folder whose name merely begins the same
    // way does not match.
    return _wcsnicmp(program, folder.c_str(), folder.size()) == 0;
}

// Empties the held folder, then lets it go and removes it: while held it
// cannot be swapped for a link, and once released only a folder or the link
// itself can go, never what a link points to.
void removeJournalFolder(const std::wstring& folder, UniqueFile& hold)
{
    // This is decided once, before the loop. When this process is the RunOnce copy inside the
    // folder, its own file cannot go while it runs and is scheduled for removal at restart
    // instead.
    const bool ownProgramInside = runningFrom(folder);
    WIN32_FIND_DATAW entry;
    // The folder ends in a backslash, so the pattern lists the folder's entries, and each entry's
    // path is the folder plus the entry's name.
    const std::wstring pattern = folder + L"*";
    UniqueFind find(FindFirstFileW(pattern.c_str(), &entry));
    if (find) {
        do {
            if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
            const std::wstring path = folder + entry.cFileName;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteDirectoryTree(path.c_str());
            else if (ownProgramInside && _wcsicmp(entry.cFileName, kCopyName) == 0)
                MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            else
                DeleteFileOrSchedule(path.c_str());
        } while (FindNextFileW(find.get(), &entry));
    }
    find.reset();
    // The hold is released only after the folder has been emptied; the folder cannot be removed
    // while its own handles are still open.
    hold.reset();
    std::wstring bare = folder;
    // RemoveDirectoryW and MoveFileExW are given the path without its trailing backslash.
    if (!bare.empty() && bare.back() == L'\\') bare.pop_back();
    // A folder that still cannot be removed is scheduled for removal at the next restart, for
    // example while the running copy is still inside.
    if (!RemoveDirectoryW(bare.c_str())) MoveFileExW(bare.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void logOutcome(const RollbackOutcome& outcome)
{
    // The verdict depends only on the failed count, so the machine is reported restored even when
    // some changes were counted as not undoable.
    logLine(L"Rollback: %lu steps undone, %lu failed, %lu changes could not be undone; the machine %ls",
            static_cast<unsigned long>(outcome.steps), static_cast<unsigned long>(outcome.failed),
            static_cast<unsigned long>(outcome.notUndoable),
            outcome.failed == 0 ? L"is restored as it was before the setup" : L"is NOT fully restored");
}

// The owner of a folder as a SID, empty when it cannot be read.
std::vector<BYTE> ownerOf(HANDLE folder)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<BYTE> sid;
    // The owner SID points into the descriptor that GetSecurityInfo allocates, so it is copied out
    // before LocalFree releases that descriptor; on any failure the result stays empty.
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) == ERROR_SUCCESS &&
        owner && IsValidSid(owner))
        sid.assign(static_cast<BYTE*>(owner), static_cast<BYTE*>(owner) + GetLengthSid(owner));
    LocalFree(descriptor);
    return sid;
}

// The owner a private folder that this process makes gets: the
// Administrators group for an elevated administrator under UAC.
std::vector<BYTE> ownerOfOwnFolders()
{
    wchar_t probe[MAX_PATH] = {};
    UniqueFile hold;
    // Learns the owner by experiment: it makes a throwaway private folder, reads its owner through
    // the held handle, and then releases and removes the folder. An empty result leaves only the
    // two well-known SIDs trusted.
    if (!createPrivateFolder(L"OrviktaProbe", probe, MAX_PATH, &hold)) return std::vector<BYTE>();
    std::vector<BYTE> owner = ownerOf(hold.get());
    hold.reset();
    RemoveDirectoryW(probe);
    return owner;
}

// Owned by the Administrators group, by SYSTEM or by whoever owns what this
// elevated process makes: made by an elevated setup, not planted by a
// process of lower rights (whose folders the user owns).
bool ownedByAdministrators(HANDLE folder)
{
    std::vector<BYTE> found = ownerOf(folder);
    if (found.empty()) return false;
    PSID owner = found.data();
    bool trusted =
        IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
    // The probe folder is made only when neither well-known SID matches.
    if (!trusted) {
        std::vector<BYTE> own = ownerOfOwnFolders();
        trusted = !own.empty() && EqualSid(owner, own.data());
    }
    // A refused owner is logged as its SID string, so the log shows who made the folder.
    if (!trusted) {
        wchar_t* text = nullptr;
        if (ConvertSidToStringSidW(owner, &text)) {
            logLine(L"Rollback: the journal's folder is owned by %ls", text);
            LocalFree(text);
        }
    }
    return trusted;
}

// A running setup holds its journal's folder without sharing deletion.
bool heldByRunningSetup(const wchar_t* folder)
{
    // Asks for DELETE while sharing everything. An existing handle that withholds delete sharing
    // makes this open fail with ERROR_SHARING_VIOLATION. Any other failure, such as a missing
    // folder, and any successful open count as not held. FILE_FLAG_OPEN_REPARSE_POINT opens a link
    // itself rather than its target.
    UniqueFile probe(CreateFileW(
        folder, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
}

bool recoverFrom(HKEY hive, const wchar_t* productCode)
{
    wchar_t folder[MAX_PATH] = {};
    uint32_t count = MAX_PATH;
    RegLocation pointer{hive, kPointerKey, productCode, 0};
    // A missing or empty pointer means there is no interrupted install in this hive.
    if (ReadRegString(&pointer, folder, &count) != 0 || !folder[0]) return false;
    std::wstring path = folder;
    // Adds a trailing backslash if one is missing, because removeJournalFolder and runningFrom
    // build paths on it.
    if (path.back() != L'\\') path += L'\\';

    if (heldByRunningSetup(path.c_str())) {
        logLine(L"Rollback: the journal %ls belongs to a setup that is running: left alone", path.c_str());
        // A live setup's entries are left as they are, so that setup's own finish still finds and
        // removes them.
        return false;
    }
    UniqueFile hold = openHeldDirectory(path.c_str());
    if (!hold) {
        logLine(L"Rollback: the journal %ls of an earlier install is gone; its entries are removed",
                path.c_str());
        // If the folder cannot be opened, the entries point at nothing; they are dropped and no
        // rollback is tried.
        removeRegistryTraces(hive, productCode);
        return false;
    }
    // Ownership is checked only for HKLM pointers. A refused folder loses its registry entries but
    // stays on disk.
    if (hive == HKEY_LOCAL_MACHINE && !ownedByAdministrators(hold.get())) {
        logLine(L"Rollback: %ls is not the journal an elevated setup made: left alone, not undone",
                path.c_str());
        removeRegistryTraces(hive, productCode);
        return false;
    }
    logLine(L"Rollback: an install of %ls was interrupted; undoing it from %ls before anything else",
            productCode, path.c_str());
    const RollbackOutcome outcome = rollBackJournal(path.c_str());
    logOutcome(outcome);
    // The entries go whatever the outcome, so a journal that only partly rolled back is not
    // retried at the next start.
    removeRegistryTraces(hive, productCode);
    removeJournalFolder(path, hold);
    // True means a journal was found and processed, not that every step succeeded.
    return true;
}

} // namespace

InstallRollback::~InstallRollback()
{
    // A run that never finished (the process ends from inside a list) keeps
    // its journal for the next start.
    if (active()) setActiveChangeRecorder(nullptr);
}

bool InstallRollback::begin(const wchar_t* productCode)
{
    productCode_ = productCode ? productCode : L"";
    // Each begin starts from a zero outcome, so outcome() never shows an earlier run's counts.
    outcome_ = RollbackOutcome();
    wchar_t folder[MAX_PATH] = {};
    if (productCode_.empty() || !createPrivateFolder(kFolderPrefix, folder, MAX_PATH, &hold_, false)) {
        logLine(L"Rollback: the journal's folder cannot be made (%lu)", GetLastError());
        return false;
    }
    folder_ = folder;
    const std::wstring copy = folder_ + kCopyName;
    // For code P and folder F the command is "Frollback.exe" /ROLLBACK=P, which findRollbackSwitch
    // reads back as P.
    const std::wstring command = L"\"" + copy + L"\" " + kRollbackSwitch + productCode_;
    const std::wstring name = runOnceName(productCode_.c_str());
    const HKEY hive = traceHive();
    RegLocation pointer{hive, kPointerKey, productCode_.c_str(), 0};
    RegLocation runOnce{hive, kRunOnceKey, name.c_str(), 0};
    // The steps run in order and stop at the first failure: the journal, the copy, the pointer,
    // and the RunOnce entry last, so the entry never names a copy that was not written.
    uint32_t result = journal_.open(folder_.c_str());
    if (result == 0) result = copyProgramImage(copy);
    if (result == 0) result = WriteRegString(&pointer, folder_.c_str());
    if (result == 0) result = WriteRegString(&runOnce, command.c_str());
    if (result != 0) {
        wchar_t message[256];
        logLine(L"Rollback: the journal cannot be prepared: %lu %ls", static_cast<unsigned long>(result),
                resultMessage(result, message, 256));
        journal_.close();
        // Whatever was made before the failure is removed: the journal is closed first, then
        // removeTraces deletes the entries and the folder.
        removeTraces();
        return false;
    }
    logLine(L"Rollback: on; journal %ls", folder_.c_str());
    // Actions start recording only after every trace exists, so any change they make can be found
    // by a later start.
    setActiveChangeRecorder(&journal_);
    return true;
}

void InstallRollback::markAction(const wchar_t* text)
{
    // Does nothing when no journal is open, so actions may mark unconditionally.
    if (active()) journal_.markAction(text);
}

bool InstallRollback::finish(bool success)
{
    if (!active()) return false;
    // The recorder is cleared and the journal closed before the rollback, so the undo steps are
    // not recorded into the journal being read.
    setActiveChangeRecorder(nullptr);
    journal_.close();
    if (success) {
        discardJournalBackups(folder_.c_str());
    } else {
        logLine(L"Rollback: the install did not complete; undoing its changes, newest first");
        outcome_ = rollBackJournal(folder_.c_str());
        logOutcome(outcome_);
    }
    removeTraces();
    // A success returns true. A failure returns true only when no undo step failed: 12 undone with
    // 0 failed gives true, and 11 undone with 1 failed gives false.
    return success || outcome_.failed == 0;
}

void InstallRollback::removeTraces()
{
    removeRegistryTraces(traceHive(), productCode_.c_str());
    if (!folder_.empty()) removeJournalFolder(folder_, hold_);
    // folder_ is cleared last, so a second call skips the folder but still tries to delete the
    // registry values.
    folder_.clear();
}

bool rollbackRequested(SetupScript& script)
{
    TextValue value;
    // A lookup error counts as not requested.
    if (script.getString("Rollback", value) != 0) return false;
    return compareWideTextNoCase(value.wide(), L"true") == 0;
}

bool recoverInterruptedInstall(const wchar_t* productCode)
{
    if (!productCode || !*productCode) return false;
    // Each start applies only journals of its own rights: an elevated one
    // never follows a pointer that the user's unelevated processes could
    // have written.
    return recoverFrom(traceHive(), productCode);
}

const wchar_t* findRollbackSwitch(int argc, const wchar_t* const* argv)
{
    // Skips argv[0] and returns a pointer into the first matching argument, just past the switch:
    // "/rollback=ABC" yields "ABC", and the bare switch yields an empty string.
    for (int i = 1; argv && i < argc; ++i)
        if (argv[i] && _wcsnicmp(argv[i], kRollbackSwitch, kRollbackSwitchLength) == 0)
            return argv[i] + kRollbackSwitchLength;
    return nullptr;
}
