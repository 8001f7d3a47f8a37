// Package preparation as the log shows it: how long it took, how much the
// package held, what it put into the workspace and which product the script
// describes.
#include "app/SetupController.h"
#include "platform/Handles.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"

#include <string>

namespace {

struct TreeFigures {
    unsigned long files = 0;
    unsigned long long bytes = 0;
};

void countTree(const std::wstring& directory, TreeFigures* figures, int depth)
{
    if (depth > 64) return;
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW((directory + L"*").c_str(), &entry));
    if (!find) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                countTree(directory + name + L"\\", figures, depth + 1);
            continue;
        }
        ++figures->files;
        figures->bytes += (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    } while (FindNextFileW(find.get(), &entry));
}

DWORD packageResourceSize(int resourceId)
{
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(256));
    return found ? SizeofResource(nullptr, found) : 0;
}

const wchar_t* relationText(VersionRelation relation)
{
    switch (relation) {
    case VersionRelation::NotInstalled:
        return L"not installed";
    case VersionRelation::Same:
        return L"the same version is installed";
    case VersionRelation::InstalledOlder:
        return L"an older version is installed";
    case VersionRelation::InstalledNewer:
        return L"a newer version is installed";
    }
    return L"unknown";
}

} // namespace

bool SetupController::preparePackage(int resourceId, const wchar_t* scriptPath, ExtractionProgress* progress)
{
    const DWORD started = GetTickCount();
    const bool prepared = prepareWorkspaceAndScript(resourceId, scriptPath, progress);
    if (!logEnabled()) return prepared;

    const unsigned long elapsed = GetTickCount() - started;
    const DWORD resourceSize = packageResourceSize(resourceId);
    TreeFigures figures;
    if (!context_.workspace.empty()) countTree(context_.workspace.wide(), &figures, 0);
    logLine(L"Workspace: %ls", context_.workspace.empty() ? L"(none)" : context_.workspace.wide());
    logLine(L"Package %ls in %lu ms: resource %d of %lu bytes, %lu files of %I64u bytes in the workspace",
            prepared ? L"prepared" : L"preparation FAILED", elapsed, resourceId,
            static_cast<unsigned long>(resourceSize), figures.files, figures.bytes);
    if (prepared) {
        const ProductVersion& v = context_.version;
        logLine(
            L"Product: code %ls, name \"%ls\", publisher \"%ls\", version %u.%u.%u.%u, install folder %ls",
            context_.productCode.wide(), context_.productName.wide(), context_.publisher.wide(), v.major,
            v.minor, v.build, v.revision, context_.installDir.wide());
        if (context_.mode == Install) logVersionDecision();
    }
    return prepared;
}

void SetupController::logVersionDecision()
{
    VersionRelation relation = VersionRelation::NotInstalled;
    const bool known = compareInstalledVersion(&relation);
    const bool asks = !silent_ && !quiet_ && known &&
                      (relation == VersionRelation::Same || relation == VersionRelation::InstalledNewer);
    const wchar_t* decision = quiet_    ? L"installing without a question (/QUIET)"
                              : silent_ ? L"installing without a question (/S)"
                              : asks    ? L"the wizard asks whether to go on"
                                        : L"installing";
    logLine(L"Installed version: %ls; %ls",
            known ? relationText(relation) : L"unknown (the record cannot be read)", decision);
}
