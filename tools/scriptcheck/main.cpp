// scriptcheck: checks a setup script before it is packed into a setup.exe.
//   scriptcheck SetupScript.xml
// The files a script takes from its package are looked up in the product
// folder when the script sits in its PackageFiles folder. Prints one line
// per finding; exit code 0 when there is no error, 1 when there are errors,
// 2 when the file cannot be read.
#include "tools/scriptcheck/ScriptChecker.h"

#include "platform/TextValue.h"

#include <cstdio>
#include <filesystem>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: scriptcheck SetupScript.xml\n", stderr);
        return 2;
    }
    std::string path = TextValue(argv[1]).coded();
    // A script inside a PackageFiles folder is checked against the product
    // folder around it.
    CheckFindings findings;
    ScriptChecker checker;
    std::filesystem::path script = std::filesystem::absolute(argv[1]);
    if (script.parent_path().filename() == L"PackageFiles")
        checker.setProductFolder(script.parent_path().parent_path().wstring());
    uint32_t code = checker.checkFile(argv[1], findings);
    if (code != 0) {
        std::fprintf(stderr, "%s: cannot be read (code %s)\n", path.c_str(), hexCode(code).c_str());
        return 2;
    }
    std::string report = formatFindings(path.c_str(), findings);
    std::fwrite(report.data(), 1, report.size(), stdout);
    int errors = countErrors(findings);
    std::printf("%s: %d error(s), %d warning(s)\n", path.c_str(), errors,
                static_cast<int>(findings.size()) - errors);
    return errors == 0 ? 0 : 1;
}
