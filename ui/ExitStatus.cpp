/*
 * Reads the system's list of file operations pending until the next restart and tells whether new
 * sources appeared since a snapshot. pendingSources extracts the source paths, snapshot stores
 * them, and added compares the current list with the stored one, ignoring the program's own path
 * and anything below the workspace. added answers false until snapshot has run.
 */
#include "ui/ExitStatus.h"
#include "platform/Handles.h"
#include <algorithm>
#include <cwchar>

std::vector<std::wstring> RestartProbe::pendingSources()
{
    std::vector<std::wstring> sources;
    UniqueRegKey key;
    // A missing key or value gives an empty list, the same as nothing pending.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return sources;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return sources;
    // Two extra zeroed characters make the text end with a NUL even when the stored data lacks
    // one.
    std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
        return sources;
    // Pairs of strings: the source, then the target (empty for a deletion).
    // Each string ends with a NUL; the text may end early with a double NUL.
    std::vector<std::wstring> strings;
    // Empty strings are kept, so sources stay at even positions.
    for (size_t at = 0; at < size / sizeof(wchar_t);) {
        const size_t end = data.find(L'\0', at);
        if (end == std::wstring::npos) break;
        strings.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i < strings.size(); i += 2) {
        std::wstring source = strings[i];
        if (source.empty()) continue;
        // The NT prefix is dropped so the paths compare with ordinary Win32 paths.
        if (source.compare(0, 4, L"\\??\\") == 0) source.erase(0, 4);
        sources.push_back(source);
    }
    return sources;
}

void RestartProbe::snapshot()
{
    before_ = pendingSources();
    taken_ = true;
}

namespace {

bool sameText(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool below(const std::wstring& path, const wchar_t* directory)
{
    const size_t n = directory ? wcslen(directory) : 0;
    // A case-insensitive prefix match on a strictly longer path: "C:\Work" matches "C:\Work\a.tmp"
    // but not "C:\Work" itself.
    return n > 0 && path.size() > n && _wcsnicmp(path.c_str(), directory, n) == 0;
}

} // namespace

bool RestartProbe::added(const wchar_t* programPath, const wchar_t* workspace) const
{
    if (!taken_) return false;
    // Each earlier entry pairs off with at most one current entry, so a source listed twice now
    // and once before counts once as new.
    std::vector<std::wstring> unmatched = before_;
    for (const std::wstring& source : pendingSources()) {
        auto seen = std::find_if(unmatched.begin(), unmatched.end(),
                                 [&](const std::wstring& old) { return sameText(old, source); });
        if (seen != unmatched.end()) {
            unmatched.erase(seen);
            continue;
        }
        if (programPath && sameText(source, programPath)) continue;
        if (below(source, workspace)) continue;
        return true;
    }
    return false;
}
