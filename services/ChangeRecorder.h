#pragma once
#include <windows.h>
#include <cstdint>

// What the actions of an install tell before they change the machine, so
// that a failed, cancelled or killed run can be undone. The run installs a
// recorder (the undo journal) while its install list runs; without one every
// call below is a no-op and the actions behave as they always did.
//
// Every operation writes its record to disk before it returns; a non-zero
// result means nothing could be recorded, and the caller must not make the
// change (it fails with that code instead).
class ChangeRecorder {
public:
    virtual ~ChangeRecorder() = default;

    // A file (or folder) is about to be created where nothing is now: undone
    // by deleting it.
    virtual uint32_t willCreateFile(const wchar_t* path) = 0;
    virtual uint32_t willCreateFolder(const wchar_t* path) = 0;
    // Moves an existing file or folder tree out of the way (a rename on the
    // same volume, never a copy) so the change finds nothing there: undone by
    // moving it back. A non-zero result leaves it in place (busy, or not
    // renamable); the caller then goes its usual way.
    virtual uint32_t moveAside(const wchar_t* path) = 0;
    // A COM server file is about to be registered: undone by unregistering it.
    virtual uint32_t willRegister(const wchar_t* path, int is64) = 0;
    // An operation on `path` is about to be queued for the next restart:
    // undone by taking the queued operations that name it out of the queue.
    virtual uint32_t willQueueForRestart(const wchar_t* path) = 0;
    // The value (type and bytes, any type) or its absence; when the key is
    // missing, the first missing level, which the undo removes again.
    virtual uint32_t saveRegistryValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName,
                                       int key64) = 0;
    // The key with every value and subkey (or its absence).
    virtual uint32_t saveRegistryTree(HKEY root, const wchar_t* subkey, int key64) = 0;
    // The key's own values, not its subkeys (or, when the key is missing, its
    // first missing level).
    virtual uint32_t saveRegistryKeyValues(HKEY root, const wchar_t* subkey, int key64) = 0;
    // Every certificate of a system store, with its properties.
    virtual uint32_t saveCertificateStore(const wchar_t* storeName) = 0;
    // A change that nothing can undo (a process ended or started): the
    // rollback says so in the log.
    virtual uint32_t cannotUndo(const wchar_t* what) = 0;
};

// The recorder of the running install list, or null.
ChangeRecorder* activeChangeRecorder();
// Installs the recorder (null: none). The caller keeps it alive meanwhile.
void setActiveChangeRecorder(ChangeRecorder* recorder);
