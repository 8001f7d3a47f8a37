#include "services/FileSystem.h"
#include "services/ChangeRecorder.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/SystemFacts.h"
#include "platform/TextFunctions.h"

#include <windows.h>
#include <shlwapi.h>
#include <cwchar>
#include <string>

namespace {

constexpr size_t kMinPathLength = 4; // shorter than "C:\x": a drive root or nothing
constexpr int kModulePathCapacity = 256;

bool exists(const wchar_t* path)
{
    return PathFileExistsW(path) != FALSE;
}

bool isDotOrDotDot(const wchar_t* name)
{
    return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

// Copies the first `keep` characters of a directory path and closes it with a
// backslash unless it ends with one already.
uint32_t closedDirectory(const wchar_t* path, size_t keep, wchar_t* dir, size_t capacity)
{
    const bool addSlash = keep == 0 || path[keep - 1] != L'\\';
    // A cut path would create a different directory than the one asked for.
    if (keep + (addSlash ? 1 : 0) >= capacity) return ERROR_FILENAME_EXCED_RANGE;
    wmemcpy(dir, path, keep);
    if (addSlash) dir[keep++] = L'\\';
    dir[keep] = 0;
    return 0;
}

uint32_t createLevel(const wchar_t* prefix)
{
    if (!*prefix || exists(prefix)) return 0;
    if (ChangeRecorder* recorder = activeChangeRecorder()) {
        if (uint32_t r = recorder->willCreateFolder(prefix)) return r;
    }
    if (!CreateDirectoryW(prefix, nullptr)) return GetLastError();
    return 0;
}

// Creates every missing level of a directory text that ends with a backslash:
// each prefix up to a backslash, then the whole text. The levels created
// before a failure stay. A directory that exists is not walked, so one on a
// share ("\\\\server\\share\\...") needs no level above it to be creatable.
uint32_t createLevels(const wchar_t* dir)
{
    if (exists(dir)) return 0;
    wchar_t prefix[MAX_PATH];
    for (size_t i = 0; dir[i]; ++i) {
        if (dir[i] != L'\\') continue;
        wmemcpy(prefix, dir, i);
        prefix[i] = 0;
        if (uint32_t r = createLevel(prefix)) return r;
    }
    return createLevel(dir);
}

// Where a busy file is parked: the Windows TEMP directory when the file is on
// the Windows drive, else the root of the file's drive, so the move is a rename.
uint32_t parkingDirectory(const wchar_t* path, wchar_t* parking, int capacity)
{
    wchar_t drive = path[0];
    if (path[1] != L':') {
        wchar_t module[kModulePathCapacity] = {};
        GetModuleFileNameW(nullptr, module, kModulePathCapacity);
        drive = module[0];
    }
    wchar_t windows[MAX_PATH] = {};
    if (windowsDirectory(windows, MAX_PATH) == 0 && path[0] == windows[0]) {
        if (!formatWideText(parking, capacity, L"%s\\TEMP\\", windows)) return ERROR_FILENAME_EXCED_RANGE;
        return 0;
    }
    formatWideText(parking, capacity, L"%c:\\", drive);
    return 0;
}

uint32_t scheduleBusyFile(const wchar_t* path)
{
    wchar_t parking[MAX_PATH] = {};
    if (uint32_t r = parkingDirectory(path, parking, MAX_PATH)) return r;
    wchar_t parked[MAX_PATH] = {};
    if (!GetTempFileNameW(parking, L"_@", 0, parked)) return GetLastError();
    if (!MoveFileExW(path, parked, MOVEFILE_REPLACE_EXISTING)) {
        if (!DeleteFileW(parked)) return GetLastError();
        if (!MoveFileExW(path, parked, MOVEFILE_DELAY_UNTIL_REBOOT)) return GetLastError();
    }
    if (!MoveFileExW(parked, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return GetLastError();
    return 0;
}

// Removes what a directory holds; entries that cannot be removed now are
// scheduled. A junction or symbolic link is not followed: only the link goes.
uint32_t deleteContents(const wchar_t* path)
{
    wchar_t pattern[MAX_PATH];
    if (!formatWideText(pattern, MAX_PATH, L"%s\\*", path)) return ERROR_FILENAME_EXCED_RANGE;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(pattern, &data));
    if (!find) return GetLastError();
    do {
        if (isDotOrDotDot(data.cFileName)) continue;
        wchar_t child[MAX_PATH];
        // A cut child path might name some other file: leave that entry alone.
        if (!formatWideText(child, MAX_PATH, L"%s\\%s", path, data.cFileName)) continue;
        bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (directory && link) {
            SetFileAttributesW(child, FILE_ATTRIBUTE_NORMAL);
            if (!RemoveDirectoryW(child)) MoveFileExW(child, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        } else if (directory) {
            DeleteDirectoryTree(child);
        } else {
            DeleteFileOrSchedule(child);
        }
    } while (FindNextFileW(find.get(), &data));
    return 0;
}

} // namespace

bool IsDirectory(const wchar_t* path)
{
    if (!path) return false;
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

uint32_t CreateDirectoryChain(const wchar_t* directory)
{
    if (!directory || wcslen(directory) < kMinPathLength) return rc::MissingArgument;
    wchar_t dir[MAX_PATH];
    if (uint32_t r = closedDirectory(directory, wcslen(directory), dir, MAX_PATH)) return r;
    return createLevels(dir);
}

uint32_t CreateParentDirectories(const wchar_t* file)
{
    if (!file || wcslen(file) < kMinPathLength) return rc::MissingArgument;
    const wchar_t* lastSlash = wcsrchr(file, L'\\');
    // A bare name lives in the current directory, which exists.
    if (!lastSlash) return 0;
    wchar_t dir[MAX_PATH];
    if (uint32_t r = closedDirectory(file, size_t(lastSlash - file) + 1, dir, MAX_PATH)) return r;
    return createLevels(dir);
}

namespace {

// False when the visitor ended the walk; `whole` turns false where a level
// lies too deep to be walked.
bool walkLevel(const std::wstring& directory, TreeVisitor& visitor, int depth, bool* whole)
{
    if (depth > 64) {
        *whole = false;
        return true;
    }
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW((directory + L"*").c_str(), &entry));
    if (!find) return true;
    do {
        if (isDotOrDotDot(entry.cFileName)) continue;
        const std::wstring path = directory + entry.cFileName;
        const uint64_t size = (uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        if (!visitor.visit(path, entry.dwFileAttributes, size)) return false;
        const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (folder && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            !walkLevel(path + L"\\", visitor, depth + 1, whole))
            return false;
    } while (FindNextFileW(find.get(), &entry));
    return true;
}

} // namespace

bool WalkDirectoryTree(const wchar_t* directory, TreeVisitor& visitor)
{
    if (!directory || !*directory) return true;
    std::wstring root(directory);
    if (root.back() != L'\\') root += L'\\';
    bool whole = true;
    return walkLevel(root, visitor, 0, &whole) && whole;
}

TreeFigures MeasureDirectoryTree(const wchar_t* directory)
{
    struct Counter : TreeVisitor {
        TreeFigures figures;
        bool visit(const std::wstring&, uint32_t attributes, uint64_t size) override
        {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
            ++figures.files;
            figures.bytes += size;
            return true;
        }
    } counter;
    WalkDirectoryTree(directory, counter);
    return counter.figures;
}

uint32_t DeleteFileOrSchedule(const wchar_t* file)
{
    if (!file || wcslen(file) < kMinPathLength) return rc::MissingArgument;
    if (!exists(file)) return 0;
    if (IsDirectory(file)) return rc::MissingArgument;
    SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(file)) return 0;
    return scheduleBusyFile(file);
}

uint32_t DeleteDirectoryTree(const wchar_t* directory)
{
    // A drive root ("C:\", "\") is never emptied, whatever a script asks.
    if (!directory || wcslen(directory) < kMinPathLength) return rc::MissingArgument;
    if (!exists(directory)) return 0;
    uint32_t result = 0;
    if (IsDirectory(directory)) result = deleteContents(directory);
    SetFileAttributesW(directory, FILE_ATTRIBUTE_NORMAL);
    if (!RemoveDirectoryW(directory) && !MoveFileExW(directory, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        result = GetLastError();
    return result;
}
