#include "package/PackageArchive.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "services/FileSystem.h"

#include <windows.h>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int kWorkspaceAttempts = 64;

} // namespace

bool formatWorkspacePath(const wchar_t* tempPath, unsigned number, wchar_t* out, int capacity)
{
    if (!tempPath) return false;
    return formatWideText(out, capacity, L"%sOrviktaPackage_%08X\\", tempPath, number) == 1;
}

// Two setups started within the same second draw the same first number; the
// directory is claimed with CreateDirectoryW, so the later one moves on to the
// next number instead of sharing (and at its clean-up deleting) the other's
// workspace.
bool createWorkspace(wchar_t* out, int capacity)
{
    wchar_t temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return false;
    srand(unsigned(time(nullptr)));
    for (int attempt = 0; attempt < kWorkspaceAttempts; ++attempt) {
        if (!formatWorkspacePath(temp, unsigned(rand()), out, capacity)) return false;
        if (CreateDirectoryW(out, nullptr)) return true;
        if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
        return CreateDirectoryChain(out) == rc::Ok;
    }
    return false;
}
