#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "services/ChangeRecorder.h"
#include "services/FileSystem.h"
#include "services/ProcessServices.h"
#include "services/SourceMoves.h"

#include <windows.h>
#include <shlwapi.h>
#include <climits>
#include <cstdio>
#include <cwchar>

namespace {

bool exists(const wchar_t* path)
{
    return PathFileExistsW(path) != FALSE;
}

// True when the target carries a higher version than the source, both readable.
bool targetIsNewer(const wchar_t* source, const wchar_t* target)
{
    ProductVersion sourceVersion, targetVersion;
    if (ReadFileVersion(source, &sourceVersion) != 0) return false;
    if (ReadFileVersion(target, &targetVersion) != 0) return false;
    return compareVersions(sourceVersion, targetVersion) < 0;
}

uint32_t copyOver(const wchar_t* source, const wchar_t* target)
{
    return CopyFileW(source, target, FALSE) ? 0 : GetLastError();
}

// With an undo journal: the old file is moved aside (a rename) so the new one
// goes to a free name; one that cannot even be renamed is replaced at the next
// restart, and the journal takes that out of the queue again if undone.
uint32_t replaceRecorded(ChangeRecorder& recorder, const wchar_t* source, const wchar_t* target)
{
    if (compareWideTextNoCase(FileExtensionOf(target), L".exe") == 0) KillProcessByPath(target);
    // Undoing the move takes away whatever is at the target then.
    if (recorder.moveAside(target) == 0) return copyOver(source, target);
    if (uint32_t result = recorder.willQueueForRestart(target)) return result;
    return ReplaceBusyFile(source, target);
}

} // namespace

const wchar_t* FileExtensionOf(const wchar_t* path)
{
    const wchar_t* dot = nullptr;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'\\' || *p == L'/' || *p == L':')
            dot = nullptr;
        else if (*p == L'.')
            dot = p;
    }
    return dot ? dot : L"";
}

std::wstring NormalizeDirPath(const wchar_t* path)
{
    std::wstring text = path ? path : L"";
    text += L'\\';
    std::wstring single;
    single.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        single += text[i];
        if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'\\') ++i;
    }
    for (wchar_t& c : single) {
        if (c == L'/') c = L'\\';
    }
    return single;
}

uint32_t FindDiscardName(const wchar_t* target, wchar_t* discard, int capacity)
{
    if (!target || !target[0] || !discard || capacity <= 0) return rc::MissingArgument;
    for (int n = 1; n < INT_MAX; ++n) {
        // A cut name could equal an existing one for every n: the search ends
        // as soon as the full name no longer fits.
        if (!formatWideText(discard, capacity, L"%ls_Discard_%d", target, n))
            return ERROR_FILENAME_EXCED_RANGE;
        if (!exists(discard)) return 0;
    }
    return ERROR_FILE_EXISTS;
}

uint32_t ReplaceBusyFile(const wchar_t* source, const wchar_t* target)
{
    wchar_t discard[MAX_PATH];
    if (uint32_t error = FindDiscardName(target, discard, MAX_PATH)) return error;
    if (_wrename(target, discard) == 0) {
        MoveFileExW(discard, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        uint32_t result = copyOver(source, target);
        // Without a new copy the old file goes back in place rather than being
        // lost at restart; the queued delete then finds nothing.
        if (result != 0) _wrename(discard, target);
        return result;
    }
    // Not even renamable: the new copy waits under the discard name and takes
    // the target's place at the next restart.
    if (!CopyFileW(source, discard, FALSE)) return GetLastError();
    if (!MoveFileExW(target, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return GetLastError();
    if (!MoveFileExW(discard, target, MOVEFILE_DELAY_UNTIL_REBOOT)) return GetLastError();
    return 0;
}

uint32_t CopyFileReplacing(const wchar_t* source, const wchar_t* target, int compareVersions, bool moveSource)
{
    if (!source || !source[0] || !target || !target[0]) return rc::MissingArgument;
    if (!exists(source)) return ERROR_FILE_NOT_FOUND;
    if (IsDirectory(source) || IsDirectory(target)) return rc::MissingArgument;

    ChangeRecorder* recorder = activeChangeRecorder();
    if (exists(target)) {
        if (compareVersions && targetIsNewer(source, target)) return 0;
        if (recorder) return replaceRecorded(*recorder, source, target);
        SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL);
        if (compareWideTextNoCase(FileExtensionOf(target), L".exe") == 0) KillProcessByPath(target);
        DeleteFileOrSchedule(target); // what counts is whether the target is still there
    }
    if (exists(target)) return ReplaceBusyFile(source, target);
    if (recorder) {
        if (uint32_t result = recorder->willCreateFile(target)) return result;
    }
    return moveSource ? MoveFileAsCopy(source, target) : copyOver(source, target);
}

uint32_t CopyDirectoryTree(const wchar_t* source, const wchar_t* target, const SourceMoveChoice* moves)
{
    if (!source || !source[0] || !target || !target[0]) return rc::MissingArgument;
    if (!exists(source)) return ERROR_FILE_NOT_FOUND;
    if (!IsDirectory(source)) return rc::MissingArgument;

    std::wstring from = NormalizeDirPath(source);
    std::wstring to = NormalizeDirPath(target);
    wchar_t pattern[MAX_PATH];
    if (!formatWideText(pattern, MAX_PATH, L"%ls*", from.c_str())) return ERROR_FILENAME_EXCED_RANGE;

    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW(pattern, &entry));
    if (!find) return GetLastError();
    do {
        if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
        bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        wchar_t childSource[MAX_PATH];
        wchar_t childTarget[MAX_PATH];
        // A cut child name would copy to the wrong place: refuse it instead.
        if (!formatWideText(childSource, MAX_PATH, L"%ls%ls", from.c_str(), entry.cFileName) ||
            !formatWideText(childTarget, MAX_PATH, L"%ls%ls", to.c_str(), entry.cFileName))
            return ERROR_FILENAME_EXCED_RANGE;
        uint32_t result =
            directory ? CreateDirectoryChain(childTarget)
                      : CopyFileReplacing(childSource, childTarget, 0, moves && moves->mayMove(childSource));
        if (result == 0 && directory) result = CopyDirectoryTree(childSource, childTarget, moves);
        if (result != 0) return result;
    } while (FindNextFileW(find.get(), &entry));
    return 0;
}
