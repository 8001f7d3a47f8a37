/*
 * Gives each exit status its log wording and implements RestartProbe. snapshot records the pending
 * restart operations, and added compares the current list with it. Until snapshot has run, added
 * reports nothing.
 */
#include "app/ExitStatus.h"
#include "app/RestartQueue.h"
#include "platform/SetupLog.h"
#include <algorithm>
#include <cwchar>

const wchar_t* ExitStatus::meaning(int status)
{
    switch (status) {
    case Success:
        return L"success";
    case RestartRequired:
        return L"success; files are replaced or deleted at the next restart";
    case Cancelled:
        return L"cancelled by the user, or declined at the question about an installed version";
    case Failed:
        return L"failed";
    case AlreadyRunning:
        return L"another instance of the product's setup is running";
    case InvalidCommandLine:
        return L"invalid command line: the install folder cannot be used";
    default:
        return L"unknown";
    }
}

std::vector<std::wstring> RestartProbe::pendingSources()
{
    std::vector<std::wstring> sources;
    for (const PendingOperation& operation : pendingRestartOperations()) sources.push_back(operation.source);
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
    // Equal length and case-insensitive equality.
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool below(const std::wstring& path, const wchar_t* directory)
{
    const size_t n = directory ? wcslen(directory) : 0;
    // The path must be strictly longer than the directory and start with it (ignoring case); the
    // directory itself does not count.
    return n > 0 && path.size() > n && _wcsnicmp(path.c_str(), directory, n) == 0;
}

} // namespace

bool RestartProbe::added(const wchar_t* programPath, const wchar_t* workspace) const
{
    if (!taken_) return false;
    // A copy is needed because each old entry cancels only one current entry. If a path appeared
    // once before and twice now, the second occurrence counts as added.
    std::vector<std::wstring> unmatched = before_;
    bool any = false;
    for (const PendingOperation& operation : pendingRestartOperations()) {
        const std::wstring& source = operation.source;
        auto seen = std::find_if(unmatched.begin(), unmatched.end(),
                                 [&](const std::wstring& old) { return sameText(old, source); });
        if (seen != unmatched.end()) {
            unmatched.erase(seen);
            continue;
        }
        if (programPath && sameText(source, programPath)) continue;
        if (below(source, workspace)) continue;
        // A deletion of a file whose content equals the program's is taken as a moved-aside copy
        // of the program, and skipped.
        if (programPath && operation.target.empty() && sameFileContent(source.c_str(), programPath)) continue;
        if (operation.target.empty())
            logLine(L"At the next restart: delete %ls", source.c_str());
        else
            logLine(L"At the next restart: replace %ls with %ls", operation.target.c_str(), source.c_str());
        any = true;
    }
    return any;
}
