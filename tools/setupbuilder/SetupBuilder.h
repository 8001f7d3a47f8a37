#pragma once
#include "tools/packager/PackageWriter.h"

#include <cstdint>
#include <string>

// Makes a setup program from a product folder (holding PackageFiles with
// SetupScript.xml and the payload) and a built engine, without compiling:
// the script is checked, the folder packed, and the archive embedded as the
// engine's package resource in a copy of the engine.
struct SetupBuildRequest {
    std::wstring productFolder;
    std::wstring engine;
    std::wstring output;
    unsigned nameCodePage = 20127; // package names as ASCII unless told otherwise
    // The package as the resource (the stored form) or compressed after the
    // image; the command line asks for the compressed form unless --store.
    bool store = true;
};

namespace buildcode {
constexpr uint32_t ScriptHasErrors = 1; // the checker found errors; nothing written
constexpr uint32_t NoScript = 2;        // PackageFiles\SetupScript.xml cannot be read
constexpr uint32_t PackFailed = 3;      // a file of the folder cannot be packed
constexpr uint32_t SamePath = 4;        // the output would overwrite the engine
constexpr uint32_t VerifyFailed = 5;    // the written program does not carry the package
constexpr uint32_t TooBigToStore = 6;   // the folder does not fit the stored form
} // namespace buildcode

// 0, one of the buildcode values, or the Win32 error of copying or updating
// the program. `report` receives the checker's findings and what went wrong.
uint32_t buildSetup(const SetupBuildRequest& request, std::string* report);

// The same with `productFolder` naming a ready archive file, embedded as it
// is: no check, no packing (test setups with broken packages).
uint32_t buildSetupFromArchive(const SetupBuildRequest& request, std::string* report);

// Packs `folder`\PackageFiles into an archive whose root directory is "PackageFiles".
bool packProductFolder(const std::wstring& folder, unsigned codePage, Bytes* blob, std::string* error);

// Removes every package resource (type 256, id 170) of the program at `path`;
// 0 when it has none. 0 or a Win32 error.
uint32_t removePackageResources(const std::wstring& path);

// Replaces every package resource (type 256, id 170) of the program at
// `path` with `blob`. 0 or a Win32 error.
uint32_t embedPackage(const std::wstring& path, const Bytes& blob);
