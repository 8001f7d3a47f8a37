#include "tools/setupbuilder/ScriptGate.h"

#include "tools/scriptcheck/ScriptChecker.h"
#include "tools/setupbuilder/SetupBuilder.h"

namespace fs = std::filesystem;

// Runs the script checker on PackageFiles\SetupScript.xml under the product folder, giving it the
// folder's absolute path, and appends the outcome to the report. An unreadable script yields
// NoScript. Otherwise every finding is appended, and a single error among them yields
// ScriptHasErrors.
uint32_t checkProductScript(const fs::path& productFolder, std::string* report)
{
    fs::path script = productFolder / "PackageFiles" / "SetupScript.xml";
    CheckFindings findings;
    ScriptChecker checker;
    checker.setProductFolder(fs::absolute(productFolder).wstring());
    uint32_t code = checker.checkFile(script.wstring().c_str(), findings);
    if (code != 0) {
        *report += script.u8string() + ": cannot be read (code " + hexCode(code) + ")\n";
        return buildcode::NoScript;
    }
    *report += formatFindings(script.u8string().c_str(), findings);
    if (countErrors(findings) > 0) {
        *report += "the script has errors: no setup was built\n";
        return buildcode::ScriptHasErrors;
    }
    return 0;
}
