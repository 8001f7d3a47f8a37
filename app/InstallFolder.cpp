/*
 * Normalizes and checks install folders and reports free space for them. normalizedInstallFolder
 * feeds checkInstallFolder and freeSpaceForFolder. All three rely on rootLength to know where the
 * root "C:\" or "\\server\share\" ends, so stripping separators and walking upward never cut into
 * it.
 */
#include "app/InstallFolder.h"

#include "platform/TextFunctions.h"

#include <windows.h>
#include <cwchar>
#include <cwctype>

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool isDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The length of "C:\" or "\\server\share\"; 0 when the path is relative.
size_t rootLength(const std::wstring& path)
{
    // E.g. "C:\X" gives 3 and "\\srv\share\dir" gives 12. "\\srv\share" gives 10, its whole
    // length. "\\srv" has no share and gives 0.
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' && isSeparator(path[2])) return 3;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // "\\?\" and "\\.\" are device paths, not folders a user names.
        if (path.size() >= 3 && (path[2] == L'?' || path[2] == L'.')) return 0;
        size_t server = path.find_first_of(L"\\/", 2);
        if (server == std::wstring::npos || server == 2) return 0;
        size_t share = path.find_first_of(L"\\/", server + 1);
        if (share == server + 1) return 0;
        return share == std::wstring::npos ? path.size() : share + 1;
    }
    return 0;
}

bool isReservedName(const std::wstring& name)
{
    // The device names stay devices with any extension ("NUL.txt").
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) c = static_cast<wchar_t>(towupper(c));
    static const wchar_t* const devices[] = {L"CON", L"PRN", L"AUX", L"NUL"};
    for (const wchar_t* device : devices)
        if (base == device) return true;
    if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
        base[3] >= L'1' && base[3] <= L'9')
        return true;
    return false;
}

bool badName(const std::wstring& name)
{
    // An empty segment comes from a doubled separator, e.g. "C:\A\\B".
    if (name.empty()) return false; // doubled separators are taken as one
    for (wchar_t c : name)
        if (c < 32 || wcschr(L"<>\"|?*:", c)) return true;
    if (name == L"." || name == L"..") return true;
    if (name.back() == L'.' || name.back() == L' ') return true;
    return isReservedName(name);
}

} // namespace

std::wstring normalizedInstallFolder(const wchar_t* folder)
{
    std::wstring path = folder ? folder : L"";
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // E.g. "c:/a/" becomes "C:\a".
    if (path.size() >= 2 && path[1] == L':') path[0] = static_cast<wchar_t>(towupper(path[0]));
    const size_t root = rootLength(path);
    while (path.size() > root && path.size() > 0 && path.back() == L'\\') path.pop_back();
    return path;
}

FolderProblem checkInstallFolder(const wchar_t* folder)
{
    if (!folder || !*folder) return FolderProblem::Empty;
    const std::wstring path = normalizedInstallFolder(folder);
    const size_t root = rootLength(path);
    if (root == 0) return FolderProblem::Relative;
    // Room for the product's own names below it.
    if (path.size() > MAX_PATH - 60) return FolderProblem::TooLong;

    size_t start = root;
    // `<=` also checks the last segment. For a bare root such as "C:\", start equals the size and
    // the empty name passes.
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        if (badName(path.substr(start, end - start))) return FolderProblem::BadCharacters;
        start = end + 1;
    }

    // With root nonzero, ':' at index 1 means a drive root; UNC paths skip the drive check.
    if (path[1] == L':') {
        const wchar_t drive[] = {path[0], L':', L'\\', 0};
        const UINT type = GetDriveTypeW(drive);
        if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return FolderProblem::DriveMissing;
    }

    // The folder itself or any level above it that exists must be a folder.
    std::wstring level = path;
    // Walks upward to the nearest level that exists. A file there gives FileInPlace; a directory
    // ends the check. If no level exists, that is no problem.
    while (level.size() > root) {
        const DWORD attributes = GetFileAttributesW(level.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderProblem::FileInPlace;
            break;
        }
        const size_t slash = level.rfind(L'\\');
        if (slash == std::wstring::npos || slash < root) break;
        level.erase(slash);
    }
    return FolderProblem::None;
}

const wchar_t* folderProblemText(FolderProblem problem)
{
    switch (problem) {
    case FolderProblem::None:
        return L"";
    case FolderProblem::Empty:
        return L"No folder is given.";
    case FolderProblem::Relative:
        return L"The folder must be a full path, such as C:\\Program Files\\Product.";
    case FolderProblem::BadCharacters:
        return L"The folder holds a name or character Windows does not allow (< > : \" | ? *).";
    case FolderProblem::TooLong:
        return L"The folder's path is too long.";
    case FolderProblem::FileInPlace:
        return L"A file is in the folder's place.";
    case FolderProblem::DriveMissing:
        return L"The folder's drive does not exist.";
    }
    // Reached only for a value outside the enumerators.
    return L"The folder cannot be used.";
}

bool freeSpaceForFolder(const wchar_t* folder, uint64_t* bytes)
{
    std::wstring level = normalizedInstallFolder(folder);
    const size_t root = rootLength(level);
    if (root == 0) return false;
    for (;;) {
        std::wstring asked = level;
        if (asked.back() != L'\\') asked += L'\\';
        ULARGE_INTEGER available{};
        if (GetDiskFreeSpaceExW(asked.c_str(), &available, nullptr, nullptr)) {
            *bytes = available.QuadPart;
            return true;
        }
        const size_t slash = level.rfind(L'\\');
        // E.g. a missing "C:\A\B" asks "C:\A\B\", then "C:\A\", then "C:\". If none answers, the
        // result is false.
        if (level.size() <= root || slash == std::wstring::npos || slash + 1 < root) return false;
        // When the last backslash closes the root, the root itself is kept, e.g. "C:\A" becomes
        // "C:\", not "C:".
        level.erase(slash + 1 == root ? root : slash);
    }
}

std::wstring formatByteCount(uint64_t bytes)
{
    static const wchar_t* const units[] = {L"KB", L"MB", L"GB", L"TB"};
    // The first division makes KB the smallest unit, so 512 bytes shows as "0.5 KB". The loop
    // stops at TB.
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    wchar_t text[32];
    // Values under 10 keep one decimal and the rest none, e.g. 12,900,000 bytes gives "12 MB" and
    // 1536 bytes gives "1.5 KB".
    formatWideText(text, 32, value < 10.0 ? L"%.1f %ls" : L"%.0f %ls", value, units[unit]);
    return text;
}
