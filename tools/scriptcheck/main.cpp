// scriptcheck: checks a setup script before it is packed into a setup.exe.
//   scriptcheck [--product-folder DIR] SetupScript.xml
// The files a script takes from its package are looked up in the product
// folder: DIR, or the folder around PackageFiles when the script sits in
// one; otherwise the report says that this check was skipped. Prints one
// line per finding; exit code 0 when there is no error, 1 when there are
// errors, 2 when the file cannot be read or the command line is wrong.
#include "tools/scriptcheck/ScriptChecker.h"

#include "platform/TextValue.h"

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>

namespace {

const char kVersion[] = "scriptcheck 1.1 (Orvikta setup engine)";

const char kUsage[] = "usage: scriptcheck [--product-folder DIR] SetupScript.xml\n"
                      "       scriptcheck --help | --version\n"
                      "\n"
                      "Checks a setup script the way the setup engine reads it and prints one line per\n"
                      "finding, \"file:line: error|warning|note: message\":\n"
                      "  error    the setup would fail or refuse the script (the builder does not build)\n"
                      "  warning  accepted, but probably not meant (unknown names, a text missing in a\n"
                      "           language, values without effect)\n"
                      "  note     a check that was left out, and why\n"
                      "\n"
                      "  --product-folder DIR  the product folder (holding PackageFiles) whose files the\n"
                      "                        script's package paths must name; default: the folder\n"
                      "                        around PackageFiles when the script sits in one\n"
                      "  --help                this text\n"
                      "  --version             the checker's version\n"
                      "\n"
                      "Exit code: 0 no errors, 1 errors, 2 the script cannot be read or bad usage.\n"
                      "The script reference is docs/script-reference.md.\n";

// Every command-line error prints its message and the whole usage text to stderr, and the run
// exits with 2.
int usageError(const char* message)
{
    std::fprintf(stderr, "scriptcheck: %s\n%s", message, kUsage);
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* scriptPath = nullptr;
    const wchar_t* productFolder = nullptr;
    // Arguments are scanned left to right. The first --help, --version or usage error met decides
    // the outcome at once, even when later arguments are wrong.
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--help") == 0 || std::wcscmp(argv[i], L"-h") == 0 ||
            std::wcscmp(argv[i], L"/?") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::wcscmp(argv[i], L"--version") == 0) {
            std::printf("%s\n", kVersion);
            return 0;
        }
        if (std::wcscmp(argv[i], L"--product-folder") == 0) {
            // The folder argument is taken as it stands, even when it begins with dashes.
            if (i + 1 >= argc) return usageError("--product-folder needs a folder");
            productFolder = argv[++i];
        } else if (argv[i][0] == L'-' && argv[i][1] == L'-') {
            return usageError((std::string("unknown option ") + TextValue(argv[i]).coded()).c_str());
        } else if (scriptPath) {
            // A second path is refused rather than replacing the first.
            return usageError("one script at a time");
        } else {
            scriptPath = argv[i];
        }
    }
    if (!scriptPath) return usageError("no script named");

    // The path as typed prefixes every report line. The script path is made absolute so that
    // parent_path also works for a bare file name.
    std::string path = TextValue(scriptPath).coded();
    CheckFindings findings;
    ScriptChecker checker;
    std::filesystem::path script = std::filesystem::absolute(scriptPath);
    if (productFolder) {
        std::error_code ec;
        // A named folder must exist; it is stored as an absolute path.
        if (!std::filesystem::is_directory(productFolder, ec))
            return usageError((std::string("no such folder: ") + TextValue(productFolder).coded()).c_str());
        checker.setProductFolder(std::filesystem::absolute(productFolder).wstring());
    } else if (script.parent_path().filename() == L"PackageFiles") {
        checker.setProductFolder(script.parent_path().parent_path().wstring());
    } else {
        // With no product folder known, the findings carry this reason in place of the package
        // check.
        checker.skipPackageCheck("the script is not in a folder named PackageFiles, so its product folder "
                                 "is unknown (name it with --product-folder)");
    }
    uint32_t code = checker.checkFile(scriptPath, findings);
    // A nonzero code means the file could not be read and nothing was checked, so no findings are
    // printed and the exit code is 2.
    if (code != 0) {
        std::fprintf(stderr, "%s: cannot be read (code %s)\n", path.c_str(), hexCode(code).c_str());
        return 2;
    }
    // Findings go to stdout and are followed by a summary line. Only errors decide the exit code,
    // so a script with warnings alone exits with 0.
    std::string report = formatFindings(path.c_str(), findings);
    std::fwrite(report.data(), 1, report.size(), stdout);
    int errors = countErrors(findings);
    std::printf("%s: %d error(s), %d warning(s)\n", path.c_str(), errors, countWarnings(findings));
    return errors == 0 ? 0 : 1;
}
