/*
 * Warns when a File action's expanded Src matches the value kStandInMacros gives "srcexe" and the
 * product folder's PackageFiles tree holds more than kSourceExeCopyLimit bytes. checkSourceExeCopy
 * makes its cheap tests first and calls packageFilesSize last, so the folder is walked only for
 * such actions.
 */
#include "tools/scriptcheck/SourceExeCopy.h"

#include "platform/TextFunctions.h"
#include "platform/TextValue.h"
#include "script/ScriptElement.h"
#include "tools/scriptcheck/MacroScan.h"

#include <filesystem>

namespace fs = std::filesystem;

uint64_t packageFilesSize(const std::wstring& productFolder)
{
    uint64_t total = 0;
    std::error_code status;
    // Errors end the walk quietly: a missing PackageFiles folder gives 0, and a failure partway
    // keeps the sum counted so far.
    for (fs::recursive_directory_iterator it(fs::path(productFolder) / L"PackageFiles", status), end;
         !status && it != end; it.increment(status)) {
        std::error_code sized;
        if (it->is_regular_file(sized)) total += it->file_size(sized);
    }
    return total;
}

void checkSourceExeCopy(const std::string& kind, ScriptElement* element, const std::wstring& productFolder,
                        int line, CheckFindings& out)
{
    // Without a product folder nothing is measured, so the check stays silent.
    if (kind != "File" || !element || productFolder.empty()) return;
    TextValue source;
    if (element->attribute("Src", source) != 0) return;
    std::string standIn;
    for (const StandInMacro& macro : kStandInMacros)
        if (std::string(macro.name) == "srcexe") standIn = macro.value;
    if (compareTextNoCase(TextValue(source.wide()).coded(), standIn.c_str()) != 0) return;
    uint64_t size = packageFilesSize(productFolder);
    // Example: 4u << 20 is 4194304 bytes; a package of exactly that passes, one byte more warns,
    // and size >> 20 prints whole megabytes rounded down.
    if (size <= kSourceExeCopyLimit) return;
    addWarning(
        out, line,
        "File: Src=\"$(srcexe)\" copies the whole setup (a package of " + std::to_string(size >> 20) +
            " MB) into the product; write Src=\"$(srcroot)PackageFiles\\Uninstall.exe\" to install the "
            "slim uninstaller that the setup builder makes and packs in");
}
