/*
 * Keeps an append-only journal of undo records in a run's folder and replays it backward to roll
 * the run back. UndoJournal::open creates the journal file, and each recording method appends one
 * framed record (size, checksum, kind, fields) that is flushed before the caller makes the change.
 * The journal object keeps the folder, its volume, a backup counter and the folders recorded as
 * new. rollBackJournal reads frames up to the first damaged one, groups records under the action
 * mark that precedes them, and undoes the groups newest first, counting steps, failures and
 * records that cannot be undone. discardJournalBackups deletes the backups that MoveBack records
 * name.
 */
#include "services/UndoJournal.h"
#include "platform/Buffers.h"
#include "platform/ResultCodes.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"
#include "services/CertificateStore.h"
#include "services/FileSystem.h"
#include "services/RecordBytes.h"
#include "services/Registration.h"
#include "services/Registry.h"
#include "services/RegistrySnapshot.h"

#include <windows.h>
#include <wincrypt.h>
#include <shlwapi.h>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// These numbers are stored as the first u32 of each payload and read back by readSteps, so each
// kind must keep its number; RegistryKeyValues is 11 even though it is listed before 9.
enum RecordKind : uint32_t {
    ActionMark = 1,
    RemoveFile = 2,
    RemoveFolder = 3,
    MoveBack = 4,
    Unregister = 5,
    Unqueue = 6,
    RegistryValue = 7,
    RegistryTree = 8,
    RegistryKeyValues = 11,
    CertificateStoreState = 9,
    NotUndoable = 10,
};

constexpr uint32_t kFrameHeader = 8; // u32 payload size, u32 checksum

// A 32-bit hash, xor then multiply for each byte. It only detects frames that are cut short or
// damaged, and append and readSteps must use the same function.
uint32_t checksum(const uint8_t* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

bool exists(const std::wstring& path)
{
    return PathFileExistsW(path.c_str()) != FALSE;
}

// Trailing backslashes are dropped down to three characters, so "C:\" keeps its separator while
// "C:\Run\\" becomes "C:\Run".
std::wstring withoutClosingSlash(const wchar_t* path)
{
    std::wstring text = path ? path : L"";
    while (text.size() > 3 && text.back() == L'\\') text.pop_back();
    return text;
}

// Gives the volume mount point (for example "C:\"), or "" when the system cannot tell;
// backupNameFor compares these to choose where a backup goes.
std::wstring volumeOf(const std::wstring& path)
{
    wchar_t volume[MAX_PATH] = {};
    if (!GetVolumePathNameW(path.c_str(), volume, MAX_PATH)) return std::wstring();
    return volume;
}

// Never 0: a failing call that left no error code still reports ERROR_GEN_FAILURE, so callers
// testing for nonzero see the failure.
uint32_t lastError()
{
    const DWORD error = GetLastError();
    return error ? error : ERROR_GEN_FAILURE;
}

// --- the restart queue ---------------------------------------------------

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// "\??\C:\x" and "!\??\C:\x" as "C:\x".
std::wstring queuedPath(const std::wstring& entry)
{
    size_t at = 0;
    if (at < entry.size() && entry[at] == L'!') ++at;
    if (entry.compare(at, 4, L"\\??\\") == 0) at += 4;
    return entry.substr(at);
}

bool sameName(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// True when the entry is the path followed by "_Discard_" and at least one more character,
// ignoring case; for example, "C:\A.DLL_Discard_1" for "C:\a.dll".
bool namesDiscardOf(const std::wstring& entry, const std::wstring& path)
{
    const std::wstring prefix = path + L"_Discard_";
    return entry.size() > prefix.size() && _wcsnicmp(entry.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Takes every queued operation on `path` (or on a discard copy of it) out of
// the queue; the new copies that waited for the restart are deleted.
uint32_t unqueue(const std::wstring& path, uint32_t* removed)
{
    *removed = 0;
    UniqueRegKey key;
    LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, RegAccessMask(true, 1), key.put());
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    DWORD type = 0, size = 0;
    // The size is asked for first. A missing value means nothing is queued: that is success, with
    // removed left at 0.
    result = RegQueryValueExW(key.get(), kPendingValue, nullptr, &type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND) return 0;
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    // Two spare zero characters beyond the reported size keep the last text terminated even when
    // the stored data lacks its terminators.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, 0);
    result = RegQueryValueExW(key.get(), kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                              &size);
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    // The queue is a list of pairs; a deletion has an empty target, so the
    // texts are read raw, empty ones included.
    std::vector<std::wstring> entries;
    // Only the returned bytes are parsed. Each text ends at its zero, so an empty text (a
    // deletion's target) takes one character.
    const wchar_t* end = data.data() + size / sizeof(wchar_t);
    for (const wchar_t* p = data.data(); p < end;) {
        std::wstring text(p);
        p += text.size() + 1;
        entries.push_back(text);
    }
    while (!entries.empty() && entries.back().empty() && entries.size() % 2 == 1) entries.pop_back();
    if (entries.size() % 2 == 1) entries.pop_back();
    std::vector<std::wstring> kept;
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        const std::wstring source = queuedPath(entries[i]);
        const std::wstring target = queuedPath(entries[i + 1]);
        // A pair is ours when either side names the path, or when its source is a discard copy of
        // it.
        const bool ours = sameName(source, path) || sameName(target, path) || namesDiscardOf(source, path);
        if (!ours) {
            kept.push_back(entries[i]);
            kept.push_back(entries[i + 1]);
            continue;
        }
        ++*removed;
        // A pair that renames a discard copy onto the path carries the new file waiting for the
        // restart, so that copy is deleted along with the entry.
        if (sameName(target, path) && namesDiscardOf(source, path)) DeleteFileW(source.c_str());
    }
    // When no pair is left, the value is deleted rather than stored as an empty list.
    if (kept.empty()) return static_cast<uint32_t>(RegDeleteValueW(key.get(), kPendingValue));
    std::vector<wchar_t> out;
    for (const std::wstring& text : kept) {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    // This extra zero closes the multi-string list.
    out.push_back(0);
    return static_cast<uint32_t>(RegSetValueExW(key.get(), kPendingValue, 0, REG_MULTI_SZ,
                                                reinterpret_cast<const BYTE*>(out.data()),
                                                static_cast<DWORD>(out.size() * sizeof(wchar_t))));
}

// --- certificate stores ----------------------------------------------------

uint32_t saveStore(const wchar_t* name, RecordWriter& out)
{
    // The store's serialized form is appended as one bytes field after the store name.
    std::vector<uint8_t> bytes;
    if (uint32_t result = SaveSystemCertStore(name, &bytes)) return result;
    out.bytes(bytes.data(), static_cast<DWORD>(bytes.size()));
    return 0;
}

// --- undoing one record ------------------------------------------------------

void deleteWhateverIsAt(const std::wstring& path)
{
    // A folder is removed as a whole tree. A file is made writable first, and a busy file is
    // handed to DeleteFileOrSchedule.
    if (IsDirectory(path.c_str())) {
        DeleteDirectoryTree(path.c_str());
        return;
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(path.c_str())) DeleteFileOrSchedule(path.c_str());
}

// One journal record: its kind plus the raw fields that follow, which undo reads in order.
struct Step {
    uint32_t kind = 0;
    std::vector<uint8_t> payload; // the fields after the kind
};

// A success logs the verb and the target; a failure adds the code in decimal and hex, with its
// system message.
void logStep(const wchar_t* verb, const std::wstring& what, uint32_t code)
{
    if (code == 0) {
        logLine(L"Rollback:   %ls %ls", verb, what.c_str());
        return;
    }
    wchar_t message[256];
    logLine(L"Rollback:   %ls %ls FAILED: %lu (0x%08lX) %ls", verb, what.c_str(),
            static_cast<unsigned long>(code), static_cast<unsigned long>(code),
            resultMessage(code, message, 256));
}

// Used for log lines only, and any root other than the four named shows as HKCC. For example,
// HKLM, "Software\X", value "" and the 64-bit view give "HKLM\Software\X [(default)] (64-bit
// view)".
std::wstring registryName(HKEY root, const std::wstring& subkey, const std::wstring* value, int key64)
{
    const wchar_t* rootName = root == HKEY_LOCAL_MACHINE  ? L"HKLM"
                              : root == HKEY_CURRENT_USER ? L"HKCU"
                              : root == HKEY_CLASSES_ROOT ? L"HKCR"
                              : root == HKEY_USERS        ? L"HKU"
                                                          : L"HKCC";
    std::wstring text = std::wstring(rootName) + L"\\" + subkey;
    if (value) text += L" [" + (value->empty() ? std::wstring(L"(default)") : *value) + L"]";
    text += key64 ? L" (64-bit view)" : L" (32-bit view)";
    return text;
}

// Rebuilds the predefined HKEY from the u32 the save methods stored. Passing through LONG
// sign-extends it, so the handle equals the predefined one on 64-bit builds.
HKEY rootKey(uint32_t value)
{
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(value)));
}

// Returns false for a step that could not be undone.
bool undo(const Step& step, RollbackOutcome& outcome)
{
    // Each case reads its fields in the order the matching UndoJournal method wrote them.
    RecordReader in(step.payload.data(), step.payload.size());
    uint32_t code = 0;
    switch (step.kind) {
    case RemoveFile: {
        const std::wstring path = in.text();
        // A file that is already gone counts as undone, and it is not counted as a step.
        if (!exists(path)) return true;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // When a file is busy, the result of DeleteFileOrSchedule decides whether the step
        // succeeds.
        if (!DeleteFileW(path.c_str())) {
            code = DeleteFileOrSchedule(path.c_str());
            logStep(L"deleted at the next restart (busy): new file", path, code);
        } else {
            logStep(L"deleted new file", path, 0);
        }
        break;
    }
    case RemoveFolder: {
        // Nothing in it was there before the run.
        const std::wstring path = in.text();
        if (!IsDirectory(path.c_str())) return true;
        code = DeleteDirectoryTree(path.c_str());
        logStep(L"removed new folder with what the run put in it:", path, code);
        break;
    }
    case MoveBack: {
        const std::wstring path = in.text();
        const std::wstring backup = in.text();
        // Recorded, but the run was stopped before the move: nothing to do.
        if (!exists(backup)) return true;
        // Whatever now stands at the path, file or folder, is removed so that the rename back does
        // not collide.
        if (exists(path)) deleteWhateverIsAt(path);
        code = MoveFileExW(backup.c_str(), path.c_str(), 0) ? 0 : lastError();
        logStep(L"put back", path, code);
        break;
    }
    case Unregister: {
        const std::wstring path = in.text();
        const int is64 = static_cast<int>(in.number());
        // Unregistering needs the file, so without it the step is skipped.
        if (!exists(path)) return true;
        code = UnregisterComponent(path.c_str(), is64);
        logStep(L"unregistered", path, code);
        break;
    }
    case Unqueue: {
        const std::wstring path = in.text();
        uint32_t removed = 0;
        code = unqueue(path, &removed);
        // The step is logged only when an entry was removed or the queue could not be read or
        // written.
        if (removed || code) logStep(L"taken out of the restart queue:", path, code);
        break;
    }
    case RegistryValue: {
        const HKEY root = rootKey(in.number());
        const int key64 = static_cast<int>(in.number());
        const std::wstring subkey = in.text();
        const std::wstring value = in.text();
        // The restore reads the saved state from the rest of the same payload.
        code = restoreRegistryValueState(root, subkey.c_str(), value.c_str(), key64, in);
        logStep(L"restored registry value", registryName(root, subkey, &value, key64), code);
        break;
    }
    case RegistryTree: {
        const HKEY root = rootKey(in.number());
        const int key64 = static_cast<int>(in.number());
        const std::wstring subkey = in.text();
        code = restoreRegistryTreeState(root, subkey.c_str(), key64, in);
        logStep(L"restored registry key", registryName(root, subkey, nullptr, key64), code);
        break;
    }
    case RegistryKeyValues: {
        const HKEY root = rootKey(in.number());
        const int key64 = static_cast<int>(in.number());
        const std::wstring subkey = in.text();
        code = restoreRegistryKeyValuesState(root, subkey.c_str(), key64, in);
        logStep(L"restored the values of registry key", registryName(root, subkey, nullptr, key64), code);
        break;
    }
    case CertificateStoreState: {
        const std::wstring name = in.text();
        const std::vector<uint8_t> saved = in.bytes();
        // A payload cut short fails the step with ERROR_INVALID_DATA and leaves the store
        // untouched.
        code = in.ok() ? RestoreSystemCertStore(name.c_str(), saved) : ERROR_INVALID_DATA;
        logStep(L"restored certificate store", name, code);
        break;
    }
    case NotUndoable: {
        const std::wstring what = in.text();
        // Counted apart from the steps, and never as a failure.
        ++outcome.notUndoable;
        logLine(L"Rollback:   cannot be undone: %ls", what.c_str());
        return true;
    }
    default:
        // Unknown kinds are skipped without counting; action marks never reach undo.
        return true;
    }
    // Only records that attempted an undo count as steps; success means that undo returned 0.
    ++outcome.steps;
    return code == 0;
}

// A journal that is missing or unreadable yields no steps.
std::vector<Step> readSteps(const std::wstring& folder)
{
    std::vector<Step> steps;
    const std::wstring path = folder + kJournalFileName;
    unsigned char* data = nullptr;
    uint32_t size = 0;
    if (readWholeFile(path.c_str(), &data, &size) != 0) return steps;
    // The subtraction never wraps, because at never passes size; the loop runs only while a whole
    // header remains.
    for (uint32_t at = 0; size - at >= kFrameHeader;) {
        RecordReader header(data + at, kFrameHeader);
        const uint32_t length = header.number();
        const uint32_t sum = header.number();
        // A frame cut short by a kill, or never completed: the end.
        if (length < 4 || length > size - at - kFrameHeader) break;
        const uint8_t* payload = data + at + kFrameHeader;
        // A checksum mismatch also ends reading, and every later frame is ignored.
        if (checksum(payload, length) != sum) break;
        RecordReader kind(payload, 4);
        steps.push_back(Step{kind.number(), std::vector<uint8_t>(payload + 4, payload + length)});
        at += kFrameHeader + length;
    }
    freeBuffer(&data);
    return steps;
}

} // namespace

// CREATE_NEW refuses a journal that already exists, so open never appends to or overwrites earlier
// records. The list of new folders starts empty for each journal.
uint32_t UndoJournal::open(const wchar_t* folder)
{
    close();
    createdFolders_.clear();
    // folder_ always ends in exactly one backslash, and both the journal and backup names are
    // built from it.
    folder_ = withoutClosingSlash(folder) + L"\\";
    volume_ = volumeOf(folder_);
    const std::wstring path = folder_ + kJournalFileName;
    file_.reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_ ? 0 : lastError();
}

void UndoJournal::close()
{
    file_.reset();
}

// The header and payload go out in one write; a short write is an error. Without an open file,
// append returns rc::NotFound.
uint32_t UndoJournal::append(const RecordWriter& record)
{
    if (!file_) return rc::NotFound;
    const std::vector<uint8_t>& payload = record.data();
    RecordWriter frame;
    frame.number(static_cast<uint32_t>(payload.size()));
    frame.number(checksum(payload.data(), payload.size()));
    std::vector<uint8_t> bytes = frame.data();
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        return lastError();
    // On disk before the change it undoes is made.
    return FlushFileBuffers(file_.get()) ? 0 : lastError();
}

// Records that follow this mark belong to its action, and rollback names the action when it undoes
// them.
uint32_t UndoJournal::markAction(const wchar_t* text)
{
    RecordWriter record;
    record.number(ActionMark);
    record.text(text);
    return append(record);
}

// True when the path lies strictly below a folder recorded as new, ignoring case, with a backslash
// right after the folder name. C:\App covers C:\App\bin but not C:\AppData.
bool UndoJournal::insideCreatedFolder(const std::wstring& path) const
{
    for (const std::wstring& folder : createdFolders_)
        if (path.size() > folder.size() && path[folder.size()] == L'\\' &&
            _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0)
            return true;
    return false;
}

uint32_t UndoJournal::willCreateFile(const wchar_t* path)
{
    // Nothing is recorded inside a new folder, because removing that folder removes the file.
    if (insideCreatedFolder(withoutClosingSlash(path))) return 0;
    RecordWriter record;
    record.number(RemoveFile);
    record.text(path);
    return append(record);
}

uint32_t UndoJournal::willCreateFolder(const wchar_t* path)
{
    const std::wstring folder = withoutClosingSlash(path);
    if (insideCreatedFolder(folder)) return 0;
    RecordWriter record;
    record.number(RemoveFolder);
    record.text(folder.c_str());
    if (uint32_t result = append(record)) return result;
    // The folder is remembered only once its record is on disk.
    createdFolders_.push_back(folder);
    return 0;
}

// On the journal's volume, a backup goes into the journal folder as backupN. Elsewhere it sits
// beside the original, named with the process id and the counter, so that moveAside's plain rename
// stays on one volume. The counter grows until a free name turns up.
std::wstring UndoJournal::backupNameFor(const std::wstring& path)
{
    const bool sameVolume = !volume_.empty() && _wcsicmp(volumeOf(path).c_str(), volume_.c_str()) == 0;
    for (;;) {
        wchar_t name[MAX_PATH];
        const unsigned n = ++backups_;
        if (sameVolume)
            formatWideText(name, MAX_PATH, L"%lsbackup%u", folder_.c_str(), n);
        else
            formatWideText(name, MAX_PATH, L"%ls~rollback%lX_%u", path.c_str(), GetCurrentProcessId(), n);
        if (!exists(name)) return name;
    }
}

// The record is written before the rename. If the rename then fails, the MoveBack undo finds no
// backup and does nothing.
uint32_t UndoJournal::moveAside(const wchar_t* path)
{
    const std::wstring original = withoutClosingSlash(path);
    const std::wstring backup = backupNameFor(original);
    RecordWriter record;
    record.number(MoveBack);
    record.text(original.c_str());
    record.text(backup.c_str());
    if (uint32_t result = append(record)) return result;
    // A rename only: across volumes it fails rather than copy.
    return MoveFileExW(original.c_str(), backup.c_str(), 0) ? 0 : lastError();
}

uint32_t UndoJournal::willRegister(const wchar_t* path, int is64)
{
    RecordWriter record;
    record.number(Unregister);
    record.text(path);
    record.number(static_cast<uint32_t>(is64));
    return append(record);
}

uint32_t UndoJournal::willQueueForRestart(const wchar_t* path)
{
    RecordWriter record;
    record.number(Unqueue);
    record.text(path);
    return append(record);
}

uint32_t UndoJournal::saveRegistryValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, int key64)
{
    // A key that is not there goes again from its first missing level.
    const std::wstring missing = firstMissingRegistryLevel(root, subkey, key64);
    // Saving the tree from its first missing level lets rollback delete the new key together with
    // everything the run added beneath it.
    if (!missing.empty()) return saveRegistryTree(root, missing.c_str(), key64);
    RecordWriter record;
    record.number(RegistryValue);
    // The root is stored cut to a u32, and rootKey rebuilds it.
    record.number(static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(root)));
    record.number(static_cast<uint32_t>(key64));
    record.text(subkey);
    record.text(valueName);
    // A failed save appends nothing, so no partial record reaches the journal.
    if (uint32_t result = saveRegistryValueState(root, subkey, valueName, key64, record)) return result;
    return append(record);
}

uint32_t UndoJournal::saveRegistryTree(HKEY root, const wchar_t* subkey, int key64)
{
    const std::wstring missing = firstMissingRegistryLevel(root, subkey, key64);
    // When a level is missing, the record names that level, so its undo deletes only what the run
    // created.
    const std::wstring key = missing.empty() ? std::wstring(subkey ? subkey : L"") : missing;
    RecordWriter record;
    record.number(RegistryTree);
    record.number(static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(root)));
    record.number(static_cast<uint32_t>(key64));
    record.text(key.c_str());
    if (uint32_t result = saveRegistryTreeState(root, key.c_str(), key64, record)) return result;
    return append(record);
}

uint32_t UndoJournal::saveRegistryKeyValues(HKEY root, const wchar_t* subkey, int key64)
{
    const std::wstring missing = firstMissingRegistryLevel(root, subkey, key64);
    if (!missing.empty()) return saveRegistryTree(root, missing.c_str(), key64);
    RecordWriter record;
    record.number(RegistryKeyValues);
    record.number(static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(root)));
    record.number(static_cast<uint32_t>(key64));
    record.text(subkey);
    if (uint32_t result = saveRegistryKeyValuesState(root, subkey, key64, record)) return result;
    return append(record);
}

uint32_t UndoJournal::saveCertificateStore(const wchar_t* storeName)
{
    // The store's certificates as the registry holds them too: put back
    // after the store's own restore, they also undo a deletion that the
    // store reported but did not keep (Wine).
    HKEY root = nullptr;
    const std::wstring key = SystemCertStoreRegistryKey(storeName, &root);
    // The registry copy is saved in the 64-bit view and appended before the store record, so that
    // it is undone after the store.
    if (uint32_t result = saveRegistryTree(root, key.c_str(), 1)) return result;
    RecordWriter record;
    record.number(CertificateStoreState);
    record.text(storeName);
    if (uint32_t result = saveStore(storeName, record)) return result;
    return append(record);
}

// At rollback this record is only logged and counted.
uint32_t UndoJournal::cannotUndo(const wchar_t* what)
{
    RecordWriter record;
    record.number(NotUndoable);
    record.text(what);
    return append(record);
}

// A missing journal logs nothing and returns an empty outcome.
RollbackOutcome rollBackJournal(const wchar_t* folder)
{
    RollbackOutcome outcome;
    const std::wstring base = withoutClosingSlash(folder) + L"\\";
    const std::vector<Step> steps = readSteps(base);
    // Native system paths, as the actions saw them.
    Wow64RedirectionOff redirectionOff;
    // Newest first; the records of one action follow its mark, so the mark is
    // named after them, when its action is undone.
    std::vector<const Step*> pending;
    auto undoPending = [&](const std::wstring& action) {
        // The final call, with no action, covers records made before the first mark; it logs only
        // when there are any.
        if (pending.empty() && action.empty()) return;
        logLine(L"Rollback: undoing %ls",
                action.empty() ? L"changes before the first action" : action.c_str());
        for (const Step* step : pending)
            if (!undo(*step, outcome)) ++outcome.failed;
        if (pending.empty()) logLine(L"Rollback:   nothing to undo");
        pending.clear();
    };
    // Walking backward, each mark closes the group of records newer than it. In "M1 a b M2 c", c
    // is undone under M2, then b and a under M1.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->kind != ActionMark) {
            pending.push_back(&*it);
            continue;
        }
        RecordReader in(it->payload.data(), it->payload.size());
        undoPending(in.text());
    }
    undoPending(std::wstring());
    return outcome;
}

// Each backup named by a MoveBack record is deleted, whether it is a file or a folder.
void discardJournalBackups(const wchar_t* folder)
{
    const std::wstring base = withoutClosingSlash(folder) + L"\\";
    for (const Step& step : readSteps(base)) {
        if (step.kind != MoveBack) continue;
        RecordReader in(step.payload.data(), step.payload.size());
        // The original path is read and dropped to reach the backup field.
        in.text();
        const std::wstring backup = in.text();
        if (exists(backup)) deleteWhateverIsAt(backup);
    }
}
