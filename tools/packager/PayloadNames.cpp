/*
 * Checks a payload file name against the installer's rules by widening the UTF-8 name and passing
 * it to the wide form of packagenames::nameProblem; checkPayloadName turns a non-empty reason into
 * an error text that names the file.
 */
#include "tools/packager/PayloadNames.h"

#include "package/PackageNames.h"

std::string windowsNameProblem(const std::string& name)
{
    std::wstring wide;
    // A name that cannot be converted throws, and it is reported with this reason instead of
    // reaching nameProblem.
    try {
        wide = std::filesystem::u8path(name).wstring();
    } catch (const std::exception&) {
        return "a name that is not UTF-8 text";
    }
    return packagenames::nameProblem(wide.data(), wide.size());
}

bool checkPayloadName(const std::filesystem::path& path, std::string* error)
{
    std::string problem = windowsNameProblem(path.filename().u8string());
    if (problem.empty()) return true;
    *error = "Windows cannot hold the file name \"" + path.filename().u8string() + "\" (" + problem +
             "): " + path.u8string();
    return false;
}
