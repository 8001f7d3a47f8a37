#include "package/PackageArchive.h"

#include <windows.h>
#include <cstdlib>
#include <cstring>

bool loadPackageResource(int id, unsigned char** data, uint32_t* size, void* module)
{
    if (!data || !size) return false;
    HMODULE owner = module ? static_cast<HMODULE>(module) : GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(owner, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kPackageResourceType));
    if (!found) return false;
    HGLOBAL loaded = LoadResource(owner, found);
    if (!loaded) return false;
    const void* bytes = LockResource(loaded);
    DWORD length = SizeofResource(owner, found);
    if (!bytes || length == 0) return false;
    auto* copy = static_cast<unsigned char*>(malloc(length));
    if (!copy) return false;
    memcpy(copy, bytes, length);
    *data = copy;
    *size = length;
    return true;
}
