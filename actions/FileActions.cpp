// File, DelFile and DelDir: put the package's files in place and take them
// away again. WOW64 redirection is off while each exists, so $(sys64) paths
// reach the native system directory.
#include "actions/ActionCreators.h"
#include "actions/UndoRecords.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"
#include "platform/TextFunctions.h"
#include "script/ActionKind.h"
#include "script/LaterReads.h"
#include "script/ScriptElement.h"
#include "services/FileSystem.h"
#include "services/Registration.h"
#include "services/SourceMoves.h"

#include <windows.h>
#include <shlwapi.h>
#include <new>
#include <string>

namespace {

bool endsWith(const std::wstring& text, wchar_t c)
{
    return !text.empty() && text.back() == c;
}

// One write per byte: a file of the private workspace that the engine and
// every later action leave alone moves to its destination instead of being
// copied (services/SourceMoves.h).
class UnreadAfterwards : public SourceMoveChoice {
public:
    explicit UnreadAfterwards(const ScriptElement* action) : later_(action, privateWorkspace()) {}

    bool mayMove(const wchar_t* source) const override
    {
        std::wstring below;
        return movableWorkspaceFile(source, &below) && !later_.reads(below);
    }

private:
    LaterReads later_;
};

class FileAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "File"; }

    uint32_t readAttributes() override
    {
        if (uint32_t result = readRequired("Dest", destination_)) return result;
        if (uint32_t result = readRequired("Src", source_)) return result;
        register_ = element_->attributeBool("Register", false);
        compareVersions_ = element_->attributeBool("CmpVer", false);
        readOs();
        return 0;
    }

    void fillDescription(TextValue& text) const override
    {
        fillPlaceholder(text, L"$[src]", source_);
        fillPlaceholder(text, L"$[dest]", destination_);
        if (register_) text += L"Register=\"True\"";
        if (compareVersions_) text += L"CmpVer=\"True\"";
    }

    uint32_t run(InstallContext*) override
    {
        // On a 64-bit system, "os64" asks for the native registration tool.
        bool is64 = asksForOs64();
        std::wstring source = source_.wide();
        std::wstring destination = destination_.wide();
        const UnreadAfterwards moves(element_);
        if (endsWith(source, L'*') || endsWith(source, L'\\')) return copyTree(source, destination, moves);
        return copyFile(source, destination, is64, moves.mayMove(source.c_str()));
    }

private:
    // Version comparison and registration do not apply to tree copies.
    static uint32_t copyTree(std::wstring source, std::wstring destination, const SourceMoveChoice& moves)
    {
        if (endsWith(source, L'*')) {
            source.pop_back();
            // Only the matching asterisk goes: "C:\dest\" and "C:\dest" name one directory.
            if (endsWith(destination, L'*')) destination.pop_back();
        }
        // Into a new folder, a tree nothing reads later moves whole; with a
        // journal every file is recorded as it lands.
        if (!activeChangeRecorder() && MoveTreeAsCopy(source.c_str(), destination.c_str(), moves)) return 0;
        if (uint32_t result = CreateDirectoryChain(destination.c_str())) return result;
        return CopyDirectoryTree(source.c_str(), destination.c_str(), &moves);
    }

    uint32_t copyFile(const std::wstring& source, const std::wstring& destination, bool is64, bool move) const
    {
        if (destination.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
        // A target without a directory part names no place to copy to.
        if (destination.find(L'\\') == std::wstring::npos) return rc::MalformedData;
        if (uint32_t result = CreateParentDirectories(destination.c_str())) return result;
        // A copy skipped for the target's higher version is a success and
        // still registers.
        if (uint32_t result = CopyFileReplacing(source.c_str(), destination.c_str(), compareVersions_, move))
            return result;
        if (!register_) return 0;
        if (ChangeRecorder* recorder = activeChangeRecorder()) {
            if (uint32_t result = recorder->willRegister(destination.c_str(), is64 ? 1 : 0)) return result;
        }
        return RegisterComponent(destination.c_str(), is64);
    }

    Wow64RedirectionOff redirectionOff_;
    TextValue source_;
    TextValue destination_;
    bool register_ = false;
    bool compareVersions_ = false;
};

class DelFileAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "DelFile"; }

    uint32_t readAttributes() override
    {
        if (uint32_t result = readRequired("Src", source_)) return result;
        unregister_ = element_->attributeBool("Unregister", false);
        readOs();
        return 0;
    }

    void fillDescription(TextValue& text) const override
    {
        fillPlaceholder(text, L"$[src]", source_);
        if (unregister_) text += L" UnRegister=\"True\"";
    }

    // The unregister flag is shown only; deletion does not depend on it.
    uint32_t run(InstallContext*) override
    {
        // With a journal the file is moved aside, to be put back if undone.
        ChangeRecorder* recorder = activeChangeRecorder();
        if (recorder && PathFileExistsW(source_.wide()) && !IsDirectory(source_.wide())) {
            if (recorder->moveAside(source_.wide()) == 0) return 0;
            if (uint32_t result = recorder->willQueueForRestart(source_.wide())) return result;
        }
        return DeleteFileOrSchedule(source_.wide());
    }

private:
    Wow64RedirectionOff redirectionOff_;
    TextValue source_;
    bool unregister_ = false;
};

class DelDirAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "DelDir"; }

    uint32_t readAttributes() override
    {
        if (uint32_t result = readRequired("Src", source_)) return result;
        onlyWhenEmpty_ = element_->attributeBool("CheckIsEmpty", true);
        return 0;
    }

    void fillDescription(TextValue& text) const override
    {
        fillPlaceholder(text, L"$[src]", source_);
        if (onlyWhenEmpty_) text += L" CheckIsEmpty=\"True\"";
    }

    uint32_t run(InstallContext*) override
    {
        // Not empty, missing or not a directory: nothing is removed.
        if (onlyWhenEmpty_ && !PathIsDirectoryEmptyW(source_.wide())) return 0;
        ChangeRecorder* recorder = activeChangeRecorder();
        if (recorder && IsDirectory(source_.wide())) {
            if (recorder->moveAside(source_.wide()) == 0) return 0;
            // Busy inside: what goes now cannot come back.
            TextValue what(L"DelDir ");
            what += source_;
            if (uint32_t result = recorder->cannotUndo(what.wide())) return result;
        }
        return DeleteDirectoryTree(source_.wide());
    }

private:
    Wow64RedirectionOff redirectionOff_;
    TextValue source_;
    bool onlyWhenEmpty_ = true;
};

} // namespace

ScriptAction* createFileAction(ScriptElement* element)
{
    return new (std::nothrow) FileAction(element);
}
ScriptAction* createDelFileAction(ScriptElement* element)
{
    return new (std::nothrow) DelFileAction(element);
}
ScriptAction* createDelDirAction(ScriptElement* element)
{
    return new (std::nothrow) DelDirAction(element);
}
