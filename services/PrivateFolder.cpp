#include "services/PrivateFolder.h"
#include "platform/HeldDirectory.h"
#include "platform/PrivateAccess.h"
#include "platform/SystemRandom.h"
#include "platform/TextFunctions.h"
#include "services/FileSystem.h"

#include <windows.h>
#include <cwchar>
#include <cwctype>

namespace {

constexpr int kFolderAttempts = 64;
constexpr size_t kNumberLength = 8;

// "<prefix>_" and eight hexadecimal digits.
bool isPrivateFolderName(const wchar_t* name, const wchar_t* prefix)
{
    const size_t prefixLength = wcslen(prefix);
    if (wcsncmp(name, prefix, prefixLength) != 0 || name[prefixLength] != L'_') return false;
    const wchar_t* number = name + prefixLength + 1;
    if (wcslen(number) != kNumberLength) return false;
    for (const wchar_t* p = number; *p; ++p) {
        if (!iswxdigit(*p)) return false;
    }
    return true;
}

bool isPlainDirectory(HANDLE directory)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(directory, &info)) return false;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Opening for deletion, sharing everything, fails with a sharing violation
// while a running process holds the folder. The handle is closed again at
// once: a listing of the directory would not share with it.
bool isUnheldDirectory(const wchar_t* path)
{
    UniqueFile probe(CreateFileW(
        path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return probe && isPlainDirectory(probe.get());
}

UniqueFile createDirectory(const wchar_t* path, PrivateAccess* access)
{
    SECURITY_ATTRIBUTES* attributes = access ? access->attributes() : nullptr;
    UniqueFile created = createHeldDirectory(path, attributes);
    if (created || GetLastError() != ERROR_PATH_NOT_FOUND) return created;
    // A missing temporary folder is made first, as the user's own folder.
    if (CreateParentDirectories(path) != 0) return UniqueFile();
    return createHeldDirectory(path, attributes);
}

} // namespace

bool formatPrivateFolderPath(const wchar_t* tempPath, const wchar_t* prefix, unsigned number, wchar_t* out,
                             int capacity)
{
    if (!tempPath || !prefix) return false;
    return formatWideText(out, capacity, L"%s%s_%08X\\", tempPath, prefix, number) == 1;
}

void removeStalePrivateFolders(const wchar_t* tempPath, const wchar_t* prefix)
{
    if (!tempPath || !*tempPath || !prefix) return;
    wchar_t pattern[MAX_PATH];
    if (!formatWideText(pattern, MAX_PATH, L"%s%s_*", tempPath, prefix)) return;
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW(pattern, &entry));
    if (!find) return;
    do {
        if (!isPrivateFolderName(entry.cFileName, prefix)) continue;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // A link named like such a folder is not one: following it would
        // empty whatever it points to.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        wchar_t path[MAX_PATH];
        if (!formatWideText(path, MAX_PATH, L"%s%s", tempPath, entry.cFileName)) continue;
        // Held by a running process (or not ours to open): left alone. A new
        // run never takes over an existing name, so once found unheld the
        // folder stays stale while it goes.
        if (!isUnheldDirectory(path)) continue;
        DeleteDirectoryTree(path);
    } while (FindNextFileW(find.get(), &entry));
}

bool createPrivateFolder(const wchar_t* prefix, wchar_t* out, int capacity, UniqueFile* hold)
{
    if (!prefix || !out || !hold) return false;
    wchar_t temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return false;
    removeStalePrivateFolders(temp, prefix);

    // Only an elevated process needs to keep the user's other processes out.
    const bool restricted = tokenIsElevatedAdministrator();
    PrivateAccess access(true);
    if (restricted && !access.usable()) return false;

    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        unsigned number = 0;
        if (!systemRandom(&number, sizeof number)) return false;
        if (!formatPrivateFolderPath(temp, prefix, number, out, capacity)) return false;
        // Made and opened in one step: the handle is this very folder, and
        // no link at the name is followed.
        UniqueFile created = createDirectory(out, restricted ? &access : nullptr);
        if (!created) {
            if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return false;
        }
        *hold = std::move(created);
        return true;
    }
    return false;
}
