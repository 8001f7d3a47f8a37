#pragma once
#include "tools/packager/AppendedPackageWriter.h"
#include "tools/packager/PackageWriter.h"
#include "tools/setupbuilder/WingetManifest.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Makes a setup program from a product folder (holding PackageFiles with
// SetupScript.xml and the payload) and a built engine, without compiling:
// the script is checked, the folder packed, and the archive embedded as the
// engine's package resource in a copy of the engine, beside the product's
// version resource and, when asked for, its icon. When the script takes
// PackageFiles\Uninstall.exe from the package, the builder makes that slim
// uninstaller first. Every step works on bytes in portable code, so a
// builder on any host writes the same program.
struct SetupBuildRequest {
    SetupBuildRequest() = default;
    SetupBuildRequest(std::filesystem::path product, std::filesystem::path engineProgram,
                      std::filesystem::path outputProgram)
        : productFolder(std::move(product)), engine(std::move(engineProgram)),
          output(std::move(outputProgram))
    {
    }

    std::filesystem::path productFolder;
    std::filesystem::path engine;
    std::filesystem::path output;
    unsigned nameCodePage = 20127; // package names as ASCII unless told otherwise
    std::filesystem::path icon;    // an .ico file for the icon group; empty: the engine's icon
    std::string signCommand;       // run on the uninstaller and on the output; "{}" is the file
    // The package as the resource (the stored form) or compressed after the
    // image; the command line asks for the compressed form unless --store.
    bool store = true;
    CompressionSettings compression; // of the compressed form
    // The winget manifest of the finished setup, when its folder is given.
    WingetRequest winget;
};

namespace buildcode {
constexpr uint32_t ScriptHasErrors = 1; // the checker found errors; nothing written
constexpr uint32_t NoScript = 2;        // PackageFiles\SetupScript.xml cannot be read
constexpr uint32_t PackFailed = 3;      // a file of the folder cannot be packed
constexpr uint32_t SamePath = 4;        // the output would overwrite the engine
constexpr uint32_t VerifyFailed = 5;    // the written program does not carry the package
constexpr uint32_t TooBigToStore = 6;   // the folder does not fit the stored form
constexpr uint32_t BadEngine = 7;       // the engine is no program whose resources can be rewritten
constexpr uint32_t BadIcon = 8;         // the icon file cannot be read or is no icon
constexpr uint32_t SignFailed = 9;      // the signing command failed
constexpr uint32_t WriteFailed = 10;    // the output cannot be written
constexpr uint32_t ManifestFailed = 11; // the setup is written, its winget manifest is not
} // namespace buildcode

// 0 or one of the buildcode values. `report` receives the checker's
// findings and what went wrong, naming the files concerned.
uint32_t buildSetup(const SetupBuildRequest& request, std::string* report);

// The same with `productFolder` naming a ready archive file, embedded as it
// is: no check, no packing, no uninstaller (test setups with broken packages).
uint32_t buildSetupFromArchive(const SetupBuildRequest& request, std::string* report);

// Packs `folder`\PackageFiles into an archive whose root directory is "PackageFiles".
bool packProductFolder(const std::filesystem::path& folder, unsigned codePage, Bytes* blob,
                       std::string* error);
