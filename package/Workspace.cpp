/*
 * Binds the shared private-folder helpers to one workspace prefix, so formatting, creating and
 * sweeping workspaces all agree on the same name.
 */
#include "package/Workspace.h"
#include "services/PrivateFolder.h"

namespace {
constexpr wchar_t kWorkspacePrefix[] = L"OrviktaPackage";
}

bool formatWorkspacePath(const wchar_t* tempPath, unsigned number, wchar_t* out, int capacity)
{
    return formatPrivateFolderPath(tempPath, kWorkspacePrefix, number, out, capacity);
}

void removeStaleWorkspaces(const wchar_t* tempPath)
{
    removeStalePrivateFolders(tempPath, kWorkspacePrefix);
}

bool createWorkspace(wchar_t* out, int capacity, UniqueFile* hold)
{
    return createPrivateFolder(kWorkspacePrefix, out, capacity, hold);
}
