#pragma once
#include "tools/packager/PackageWriter.h"

#include <string>
#include <vector>

// The package of a slim uninstaller: from the product's whole package only
// the setup script and the files and folders that `references` name
// ("PackageFiles\..." as the uninstall lists take them from $(srcroot),
// possibly followed by a command line's arguments). Names match ignoring
// ASCII case, as the engine's extraction on Windows does. References that
// name nothing of the package are listed in `missing`.
PackageWriter uninstallerPackage(const PackageWriter& whole, const std::vector<std::string>& references,
                                 std::vector<std::string>* missing);
