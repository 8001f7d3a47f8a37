#pragma once
#include "tools/setupbuilder/ScriptFacts.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The winget manifest of a finished setup: the three files of a multi-file
// manifest (version, installer, defaultLocale) that winget-pkgs takes, for
// the setup as it will be downloaded from `installerUrl`.
struct WingetRequest {
    std::filesystem::path folder; // where the three files go; empty: no manifest
    std::string installerUrl;     // http(s) URL of the setup
    std::string identifier;       // PackageIdentifier; empty: "<Publisher>.<ProductName>"
};

extern const char kWingetManifestVersion[];

// "Publisher.Product" from the script's names, without the blanks and the
// characters an identifier cannot hold; empty when nothing is left of one.
std::string wingetIdentifier(const ScriptFacts& facts);

// Writes <identifier>.yaml, <identifier>.installer.yaml and
// <identifier>.locale.en-US.yaml into the request's folder, with the SHA-256
// of `setup` (the final, signed file). False with `error` set when the setup
// cannot be read, the identifier is unusable or a file cannot be written.
bool writeWingetManifest(const WingetRequest& request, const ScriptFacts& facts,
                         const std::filesystem::path& setup, std::string* error);
