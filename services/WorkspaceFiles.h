#pragma once

// Files of the workspace that the engine reads itself, below the workspace
// root (which ends with a backslash; these names start with one): the setup
// script, and the wizard's logo, tried in this order until one holds a picture
// (the first is the fixed path of the original product, the others any
// product's own). The setup builder packs the logo into the slim uninstaller
// from the same list.
namespace workspacefiles {

constexpr const wchar_t* Script = L"\\PackageFiles\\SetupScript.xml";
constexpr const wchar_t* Logos[] = {
    L"\\PackageFiles\\ProgramFiles(x86)\\Halvoria\\Tessaly\\Res\\Logo_Long.bmp",
    L"\\PackageFiles\\Logo.png",
    L"\\PackageFiles\\Logo.bmp",
};

} // namespace workspacefiles
