#include "tools/packager/PayloadNames.h"

#include <cctype>
#include <cstring>

namespace {

std::string upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool isDeviceName(const std::string& name)
{
    // The device is matched on the part before the first dot, so "nul.txt"
    // and "Com1.tar.gz" name the device too.
    std::string base = upper(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

std::string windowsNameProblem(const std::string& name)
{
    if (name.empty()) return "an empty name";
    for (unsigned char c : name) {
        if (c < 0x20) return "a control character";
        if (std::strchr("<>:\"/\\|?*", c)) return std::string("the character ") + char(c);
    }
    if (name.back() == '.') return "a trailing dot";
    if (name.back() == ' ') return "a trailing space";
    if (isDeviceName(name)) return "a device name";
    return std::string();
}

bool checkPayloadName(const std::filesystem::path& path, std::string* error)
{
    std::string problem = windowsNameProblem(path.filename().u8string());
    if (problem.empty()) return true;
    *error = "Windows cannot hold the file name \"" + path.filename().u8string() + "\" (" + problem +
             "): " + path.u8string();
    return false;
}
