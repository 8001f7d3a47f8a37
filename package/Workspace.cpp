#include "package/PackageArchive.h"
#include "platform/TextFunctions.h"

#include <windows.h>
#include <cstdlib>
#include <ctime>

bool formatWorkspacePath(const wchar_t* tempPath, unsigned number, wchar_t* out, int capacity)
{
    if (!tempPath) return false;
    return formatWideText(out, capacity, L"%sOrviktaPackage_%08X\\", tempPath, number) == 1;
}

bool newWorkspacePath(wchar_t* out, int capacity)
{
    wchar_t temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return false;
    srand(unsigned(time(nullptr)));
    return formatWorkspacePath(temp, unsigned(rand()), out, capacity);
}
