#pragma once
#include "tools/packager/PackageWriter.h"

#include <filesystem>
#include <string>
#include <vector>

// The package of a slim uninstaller: from the product's PackageFiles folder
// only the setup script and the files and folders that `references` name
// ("PackageFiles\..." as the uninstall lists take them from $(srcroot),
// possibly followed by a command line's arguments). Names match ignoring
// ASCII case, as the engine's extraction on Windows does, and are stored in
// `codePage` like the whole package's. References that name nothing of the
// folder are listed in `missing`. False with `error` set when a file cannot
// be read or named.
bool uninstallerPackage(const std::filesystem::path& packageFiles, const std::vector<std::string>& references,
                        unsigned codePage, PackageWriter* slim, std::vector<std::string>* missing,
                        std::string* error);
