/*
 * Fetches a package stored as a resource of type kPackageResourceType, from the given module or
 * else the running executable. loadPackageResource returns a heap copy that the caller releases
 * with freeBuffer. findPackageResource returns a pointer into the loaded module's image.
 */
#include "package/PackageArchive.h"
#include "platform/Buffers.h"
#include "platform/ResultCodes.h"

#include <windows.h>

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
    void* copy = nullptr;
    if (allocBuffer(&copy, bytes, length) != rc::Ok) return false;
    *data = static_cast<unsigned char*>(copy);
    *size = length;
    return true;
}

// The pointer is the module's own resource memory, not a copy. It stays valid only while that
// module stays loaded, and it must not be freed or written.
bool findPackageResource(int id, const unsigned char** data, uint32_t* size, void* module)
{
    if (!data || !size) return false;
    HMODULE owner = module ? static_cast<HMODULE>(module) : GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(owner, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kPackageResourceType));
    if (!found) return false;
    HGLOBAL loaded = LoadResource(owner, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD length = SizeofResource(owner, found);
    if (!bytes || length == 0) return false;
    *data = static_cast<const unsigned char*>(bytes);
    *size = length;
    return true;
}
