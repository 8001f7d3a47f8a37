/*
 * Builds the "/?" text. usageModesOfThisProgram reads the list-name resource stored in the program
 * and reports whether Repair and Upgrade lists exist. usageText then adds the matching switches to
 * both the syntax line and the entries below it.
 */
#include "app/main/Usage.h"
#include "package/PackageArchive.h"

#include <windows.h>

UsageModes usageModesOfThisProgram()
{
    UsageModes modes;
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kListNamesResourceId),
                                MAKEINTRESOURCEW(kListNamesResourceType));
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const char* names = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // If the resource is missing or cannot be loaded, both optional modes stay false.
    if (!names) return modes;
    // The resource data carries no terminator, so SizeofResource bounds the copy.
    const std::string text(names, SizeofResource(nullptr, found));
    // The name must fill a whole line: either after a newline, or at the very start (rfind at 0
    // tests the prefix). So "AutoRepair\n" and "Repairs\n" do not count.
    modes.repair = text.find("\nRepair\n") != std::string::npos || text.rfind("Repair\n", 0) == 0;
    modes.upgrade = text.find("\nUpgrade\n") != std::string::npos || text.rfind("Upgrade\n", 0) == 0;
    return modes;
}

std::wstring usageText(const UsageModes& modes)
{
    // Optional mode switches join the bracket with "|"; with both present it reads "[/UNINSTALL |
    // /REPAIR | /UPGRADE]".
    std::wstring text = L"setup.exe [/S | /QUIET] [/LOG=file] [/DIR=folder] [/UNINSTALL";
    if (modes.repair) text += L" | /REPAIR";
    if (modes.upgrade) text += L" | /UPGRADE";
    text += L"]\n"
            L"\n"
            L"/S, /SILENT, -S\n"
            L"      install without pages or questions, showing the progress\n"
            L"/QUIET\n"
            L"      install or uninstall unattended: no window at all, no question\n"
            L"      (an installed version is replaced as with /S)\n"
            L"/LOG=file\n"
            L"      append a UTF-8 log of the run to the file (its folders are made)\n"
            L"/DIR=folder\n"
            L"      install into this folder (a full path) instead of the product's own;\n"
            L"      /D=folder, last and unquoted, does the same\n"
            L"/UNINSTALL\n"
            L"      remove the product\n";
    if (modes.repair) text += L"/REPAIR\n      repair the installed product\n";
    if (modes.upgrade) text += L"/UPGRADE\n      upgrade the installed product\n";
    // The last entry ends without a newline.
    text += L"/?, /HELP\n"
            L"      this text\n"
            L"\n"
            L"Uninstall.exe [/S | /QUIET] [/LOG=file] removes the installed product;\n"
            L"with /QUIET it waits for the removal and ends with its exit code.\n"
            L"\n"
            L"Exit codes:\n"
            L"0: success\n"
            L"3010: success; a restart finishes the work\n"
            L"1602: cancelled by the user, or declined at a version question\n"
            L"1603: failed\n"
            L"1618: another setup of the product is running\n"
            L"1639: the install folder of /DIR= cannot be used";
    return text;
}
