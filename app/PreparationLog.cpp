// Package preparation as the log shows it: how long it took, how much the
// package held, what it put into the workspace and which product the script
// describes.
#include "app/SetupController.h"
#include "platform/Handles.h"
#include "platform/SetupLog.h"
#include "platform/TextFunctions.h"
#include "services/FileSystem.h"

#include <string>

namespace {

// Looks the resource up in this program's own module and gives 0 when it is absent, so the log
// still prints a size.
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
    // Reached only for a value outside the four enumerators.
    return L"unknown";
}

} // namespace

bool SetupController::preparePackage(int resourceId, const wchar_t* scriptPath, ExtractionProgress* progress)
{
    const DWORD started = GetTickCount();
    // The workspace is measured even when preparation failed, so packageBytes_ always reflects
    // whatever was unpacked; it stays zero when no workspace exists.
    const bool prepared = prepareWorkspaceAndScript(resourceId, scriptPath, progress);
    // The wizard shows the space the product needs: what the package unpacked to.
    TreeFigures figures;
    if (!context_.workspace.empty()) figures = MeasureDirectoryTree(context_.workspace.wide());
    packageBytes_ = figures.bytes;
    // The measurement above is needed by the wizard, so it runs before this early return; only the
    // logging is skipped.
    if (!logEnabled()) return prepared;

    // Unsigned subtraction keeps the elapsed time right across one wrap of the tick counter.
    const unsigned long elapsed = GetTickCount() - started;
    const DWORD resourceSize = packageResourceSize(resourceId);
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
        // Only an install logs the comparison with the installed version; other modes stop after
        // the product line.
        if (context_.mode == Install) logVersionDecision();
    }
    return prepared;
}

void SetupController::logVersionDecision()
{
    VersionRelation relation = VersionRelation::NotInstalled;
    const bool known = compareInstalledVersion(&relation);
    // The wizard asks only in an interactive run whose installed version could be read and is the
    // same or newer; an older or missing install goes straight on.
    const bool asks = !silent_ && !quiet_ && known &&
                      (relation == VersionRelation::Same || relation == VersionRelation::InstalledNewer);
    // /QUIET is tested before /S, so a run with both flags logs the /QUIET text.
    const wchar_t* decision = quiet_    ? L"installing without a question (/QUIET)"
                              : silent_ ? L"installing without a question (/S)"
                              : asks    ? L"the wizard asks whether to go on"
                                        : L"installing";
    logLine(L"Installed version: %ls; %ls",
            known ? relationText(relation) : L"unknown (the record cannot be read)", decision);
}
