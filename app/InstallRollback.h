#pragma once
#include "platform/Handles.h"
#include "services/UndoJournal.h"

#include <string>

class SetupScript;

// Rollback of an install: opted into by <Rollback>true</Rollback> in the
// script's SetupInfo. While the install list runs, the actions record into
// an undo journal in a private folder; a run that fails or is cancelled is
// undone before its result is shown, and one that was killed is undone by
// the next start of a setup or uninstaller of the product, or at the next
// sign-in (a RunOnce entry). Uninstall lists are never rolled back.
class InstallRollback {
public:
    InstallRollback() = default;
    ~InstallRollback();
    InstallRollback(const InstallRollback&) = delete;
    InstallRollback& operator=(const InstallRollback&) = delete;

    // Makes the journal's folder, the copy of this program that the RunOnce
    // entry starts, the product's pointer to the folder and the RunOnce
    // entry, all before the first change; then the actions record into it.
    bool begin(const wchar_t* productCode);
    bool active() const { return journal_.isOpen(); }
    // The records that follow belong to this action.
    void markAction(const wchar_t* text);
    // Ends the run: a success discards the journal and the backups; anything
    // else is undone first. Either way the folder, the pointer and the
    // RunOnce entry go. True when everything recorded was undone.
    bool finish(bool success);
    const RollbackOutcome& outcome() const { return outcome_; }

private:
    void removeTraces();

    UndoJournal journal_;
    UniqueFile hold_;
    std::wstring folder_;
    std::wstring productCode_;
    RollbackOutcome outcome_;
};

// True when the script's SetupInfo asks for it ("true", any case).
bool rollbackRequested(SetupScript& script);

// Undoes an install of the product that was killed before it ended, when its
// journal is found and no running setup holds it. Logged. True when one was
// found and undone. When this program is the RunOnce copy inside the
// journal's folder, the copy and the folder go at the next restart.
bool recoverInterruptedInstall(const wchar_t* productCode);

// "/ROLLBACK=<ProductCode>": the product code the RunOnce copy was started
// for, or null.
const wchar_t* findRollbackSwitch(int argc, const wchar_t* const* argv);
