/*
 * Writes a package blob into a program file as a resource, using the Windows resource-update API.
 * Both functions first load the file as data and list the languages the package's type and id
 * already use. They delete each of those languages in one update; embedPackage adds the new blob
 * under the neutral language in that same update. The file therefore ends with at most one
 * package. Each returns 0 on success, otherwise a Win32 error code.
 */
#include "tools/setupbuilder/SetupBuilder.h"

#include "package/PackageArchive.h"
#include "platform/Handles.h"

#include <vector>
#include <windows.h>

namespace {

BOOL CALLBACK collectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param)
{
    // Appends each language to the vector passed through `param`. Returning TRUE keeps the
    // enumeration going.
    reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
    return TRUE;
}

// Languages under which the program already carries a package, so that a
// rebuilt setup never holds two.
std::vector<WORD> packageLanguages(const std::wstring& path)
{
    std::vector<WORD> languages;
    UniqueModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    // A file that cannot be loaded as data counts as carrying no package.
    if (!module) return languages;
    EnumResourceLanguagesW(module.get(), MAKEINTRESOURCEW(kPackageResourceType),
                           MAKEINTRESOURCEW(kPackageResourceId), collectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

} // namespace

uint32_t embedPackage(const std::wstring& path, const Bytes& blob)
{
    if (blob.empty()) return ERROR_INVALID_PARAMETER;
    // The languages are read before BeginUpdateResourceW opens the file for writing.
    std::vector<WORD> existing = packageLanguages(path);

    UniqueResourceUpdate update(BeginUpdateResourceW(path.c_str(), FALSE));
    if (!update) return GetLastError();
    for (WORD language : existing) {
        // Null data with size 0 deletes the resource in that language.
        if (!UpdateResourceW(update.get(), MAKEINTRESOURCEW(kPackageResourceType),
                             MAKEINTRESOURCEW(kPackageResourceId), language, nullptr, 0))
            return GetLastError();
    }
    if (!UpdateResourceW(update.get(), MAKEINTRESOURCEW(kPackageResourceType),
                         MAKEINTRESOURCEW(kPackageResourceId), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                         const_cast<unsigned char*>(blob.data()), static_cast<DWORD>(blob.size())))
        return GetLastError();
    // release() hands the handle to EndUpdateResourceW, and FALSE commits the changes. An earlier
    // return leaves the handle with `update`.
    if (!EndUpdateResourceW(update.release(), FALSE)) return GetLastError();
    return 0;
}

uint32_t removePackageResources(const std::wstring& path)
{
    std::vector<WORD> existing = packageLanguages(path);
    // With no package present, the file is never opened for update.
    if (existing.empty()) return 0;
    UniqueResourceUpdate update(BeginUpdateResourceW(path.c_str(), FALSE));
    if (!update) return GetLastError();
    for (WORD language : existing) {
        if (!UpdateResourceW(update.get(), MAKEINTRESOURCEW(kPackageResourceType),
                             MAKEINTRESOURCEW(kPackageResourceId), language, nullptr, 0))
            return GetLastError();
    }
    if (!EndUpdateResourceW(update.release(), FALSE)) return GetLastError();
    return 0;
}
