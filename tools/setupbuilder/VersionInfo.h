#pragma once
#include "tools/setupbuilder/ResourceTree.h"

#include <string>

// What the file's Details tab and the UAC prompt show about a setup program.
struct FileProperties {
    std::string productName; // UTF-8
    std::string version;     // "1.2.0.0"; missing parts count as 0
    std::string publisher;
    std::string copyright; // empty: no LegalCopyright
    std::string description;
};

// A VS_VERSIONINFO resource (US English, Unicode strings) with CompanyName,
// FileDescription, FileVersion, LegalCopyright when given, ProductName and
// ProductVersion.
ResourceBytes makeVersionResource(const FileProperties& properties);

// Replaces the program's version resources by one made from `properties`.
void setVersionResource(ResourceTree& resources, const FileProperties& properties);

// The four numbers of a dotted version, each below 65536; false otherwise.
bool parseFileVersion(const std::string& text, uint16_t parts[4]);

// UTF-8 to UTF-16 (invalid bytes become U+FFFD).
std::u16string utf16Of(const std::string& text);
