#pragma once
#include "tools/packager/PackageWriter.h"

#include <filesystem>
#include <string>
#include <vector>

// One file or folder of the product's PackageFiles folder that a slim
// uninstaller carries: where it lies, and its path in the package below the
// root, as the package spells it.
struct UninstallerPiece {
    std::filesystem::path source;
    std::string inside;
};

// What a slim uninstaller carries from the product's PackageFiles folder:
// the setup script, the wizard's logo (each file of the engine's logo list
// that the folder holds), and the files and folders that `references` name
// ("PackageFiles\..." as the uninstall lists take them from $(srcroot),
// possibly followed by a command line's arguments). Names match ignoring
// ASCII case, as the engine's extraction on Windows does, and are spelled in
// `codePage` like the whole package's. References that name nothing of the
// folder are listed in `missing`.
void uninstallerPieces(const std::filesystem::path& packageFiles, const std::vector<std::string>& references,
                       unsigned codePage, std::vector<UninstallerPiece>* pieces,
                       std::vector<std::string>* missing);

// The stored form: the pieces into `slim`. False with `error` set when a
// file cannot be read.
bool packUninstallerPieces(const std::vector<UninstallerPiece>& pieces, unsigned codePage,
                           PackageWriter* slim, std::string* error);

// The compressed form's input: copies of the pieces in `folder`, each at its
// place below `packageFiles`. False with `error` set when one cannot be made.
bool stageUninstallerPieces(const std::vector<UninstallerPiece>& pieces,
                            const std::filesystem::path& packageFiles, const std::filesystem::path& folder,
                            std::string* error);
