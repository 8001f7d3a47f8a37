#pragma once
#include "platform/Handles.h"
#include "services/ChangeRecorder.h"

#include <cstdint>
#include <string>
#include <vector>

// The undo journal of one install: a file of records in a private folder,
// each record written and flushed to disk before the change it undoes, and
// the backups of what the run replaced or deleted, moved aside by renames on
// the target's own volume (into the folder when it is on that volume, else
// beside the target). A run that ends well discards it; a failed, cancelled
// or killed run is undone from it, newest record first.
class UndoJournal : public ChangeRecorder {
public:
    UndoJournal() = default;
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;

    // Starts a new journal in `folder` (an existing private folder; a closing
    // backslash is optional).
    uint32_t open(const wchar_t* folder);
    void close();
    bool isOpen() const { return static_cast<bool>(file_); }
    // The records that follow belong to this action (its kind and description):
    // the rollback's log names it.
    uint32_t markAction(const wchar_t* text);

    uint32_t willCreateFile(const wchar_t* path) override;
    uint32_t willCreateFolder(const wchar_t* path) override;
    uint32_t moveAside(const wchar_t* path) override;
    uint32_t willRegister(const wchar_t* path, int is64) override;
    uint32_t willQueueForRestart(const wchar_t* path) override;
    uint32_t saveRegistryValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName,
                               int key64) override;
    uint32_t saveRegistryTree(HKEY root, const wchar_t* subkey, int key64) override;
    uint32_t saveRegistryKeyValues(HKEY root, const wchar_t* subkey, int key64) override;
    uint32_t saveCertificateStore(const wchar_t* storeName) override;
    uint32_t cannotUndo(const wchar_t* what) override;

private:
    uint32_t append(const class RecordWriter& record);
    std::wstring backupNameFor(const std::wstring& path);
    bool insideCreatedFolder(const std::wstring& path) const;

    std::wstring folder_; // with a closing backslash
    std::wstring volume_; // the folder's volume
    UniqueFile file_;
    uint32_t backups_ = 0;
    // Folders this run made: undoing one removes it with all it holds, so
    // nothing created inside it needs a record of its own.
    std::vector<std::wstring> createdFolders_;
};

struct RollbackOutcome {
    uint32_t steps = 0;       // records undone
    uint32_t failed = 0;      // records whose undo failed
    uint32_t notUndoable = 0; // changes nothing can undo
};

// Undoes the journal in `folder`, newest record first, action by action,
// with a log line for every step. Records of a torn last write are ignored.
RollbackOutcome rollBackJournal(const wchar_t* folder);

// After a run that ended well: deletes the backups the journal lists,
// wherever they are (busy ones at the next restart). The journal file and
// the folder stay for the caller to remove.
void discardJournalBackups(const wchar_t* folder);

// The journal file's name inside its folder.
constexpr wchar_t kJournalFileName[] = L"undo.journal";
