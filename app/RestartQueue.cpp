#include "app/RestartQueue.h"
#include "platform/Handles.h"

#include <cstring>
#include <memory>
#include <new>

// Reads the registry list of file operations queued for the next restart; any failed step gives an
// empty list.
std::vector<PendingOperation> pendingRestartOperations()
{
    std::vector<PendingOperation> operations;
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return operations;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return operations;
    // Two spare zeroed characters guarantee a NUL after the data, so find below always stops even
    // when the stored value lacks its terminator.
    std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
        return operations;
    // Pairs of strings: the source, then the target (empty for a deletion).
    // Each string ends with a NUL; the text may end early with a double NUL.
    std::vector<std::wstring> strings;
    // Splits the data on NULs; an odd trailing byte is ignored because the bound is in whole
    // characters.
    for (size_t at = 0; at < size / sizeof(wchar_t);) {
        const size_t end = data.find(L'\0', at);
        if (end == std::wstring::npos) break;
        strings.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    auto plain = [](std::wstring path) {
        if (!path.empty() && path[0] == L'!') path.erase(0, 1); // "replace existing" marker
        if (path.compare(0, 4, L"\\??\\") == 0) path.erase(0, 4);
        return path;
    };
    for (size_t i = 0; i < strings.size(); i += 2) {
        // Empty sources, such as those after an early double NUL, are skipped; a source with no
        // partner string gets an empty target.
        if (strings[i].empty()) continue;
        operations.push_back(
            {plain(strings[i]), i + 1 < strings.size() ? plain(strings[i + 1]) : std::wstring()});
    }
    return operations;
}

namespace {

UniqueFile openForQuery(const wchar_t* path, DWORD access)
{
    // Every share mode is granted so files that other processes hold open can still be opened.
    return UniqueFile(CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

} // namespace

bool fileIdentityOf(HANDLE file, FileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // Both null and INVALID_HANDLE_VALUE are rejected, so a failed openForQuery result can be
    // passed straight in.
    if (!identity || !file || file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info))
        return false;
    identity->volume = info.dwVolumeSerialNumber;
    identity->indexHigh = info.nFileIndexHigh;
    identity->indexLow = info.nFileIndexLow;
    return true;
}

std::wstring pendingPathOf(const FileIdentity& identity)
{
    for (const PendingOperation& operation : pendingRestartOperations()) {
        // Attribute access is enough for GetFileInformationByHandle; queued sources that no longer
        // open are skipped.
        UniqueFile candidate = openForQuery(operation.source.c_str(), FILE_READ_ATTRIBUTES);
        FileIdentity other;
        if (!fileIdentityOf(candidate.get(), &other)) continue;
        if (other.volume == identity.volume && other.indexHigh == identity.indexHigh &&
            other.indexLow == identity.indexLow)
            return operation.source;
    }
    return std::wstring();
}

bool sameFileContent(const wchar_t* a, const wchar_t* b)
{
    if (!a || !b || !*a || !*b) return false;
    UniqueFile first = openForQuery(a, GENERIC_READ);
    UniqueFile second = openForQuery(b, GENERIC_READ);
    LARGE_INTEGER firstSize{}, secondSize{};
    // Sizes are compared first, so files of different lengths are never read.
    if (!first || !second || !GetFileSizeEx(first.get(), &firstSize) ||
        !GetFileSizeEx(second.get(), &secondSize) || firstSize.QuadPart != secondSize.QuadPart)
        return false;
    constexpr DWORD Chunk = 64 * 1024;
    std::unique_ptr<char[]> x(new (std::nothrow) char[Chunk]);
    std::unique_ptr<char[]> y(new (std::nothrow) char[Chunk]);
    if (!x || !y) return false;
    for (;;) {
        DWORD gotX = 0, gotY = 0;
        // Both files must deliver the same count on each read; reading stops at end of file, where
        // two empty files also count as equal.
        if (!ReadFile(first.get(), x.get(), Chunk, &gotX, nullptr) ||
            !ReadFile(second.get(), y.get(), Chunk, &gotY, nullptr) || gotX != gotY)
            return false;
        if (gotX == 0) return true;
        if (memcmp(x.get(), y.get(), gotX) != 0) return false;
    }
}
