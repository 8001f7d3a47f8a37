/*
 * Adds a folder's files to a PackageWriter, converting each file-system name to the package's code
 * page. addFolder checks the folder and addTree walks it in directory order, unsorted. addTree
 * adds every directory before its contents and reads each file whole into memory.
 * convertPackageName exposes the same conversion to other code.
 */
#include "tools/packager/PackageWriter.h"
#include "tools/packager/PayloadNames.h"

#include <fstream>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace fs = std::filesystem;

namespace {

// One name from the file system in the package's code page; false when a
// character has no form there.
#ifdef _WIN32
bool convertName(const fs::path& name, unsigned codePage, std::string* out)
{
    // An empty name has no conversion and is refused.
    std::wstring wide = name.wstring();
    if (wide.empty()) return false;
    BOOL usedDefault = FALSE;
    // UTF-7/8 take no default-character check.
    bool utf = codePage == CP_UTF8 || codePage == CP_UTF7;
    // WC_NO_BEST_FIT_CHARS with usedDefault refuses names whose characters would be replaced by a
    // look-alike or the default character.
    DWORD flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
    // First pass only measures; the second converts into a buffer of exactly n bytes.
    int n = WideCharToMultiByte(codePage, flags, wide.c_str(), int(wide.size()), nullptr, 0, nullptr,
                                utf ? nullptr : &usedDefault);
    if (n <= 0 || usedDefault) return false;
    out->assign(size_t(n), '\0');
    WideCharToMultiByte(codePage, flags, wide.c_str(), int(wide.size()), &(*out)[0], n, nullptr,
                        utf ? nullptr : &usedDefault);
    return !usedDefault;
}
#else
bool convertName(const fs::path& name, unsigned codePage, std::string* out)
{
    std::string utf8 = name.string();
    bool ascii = true;
    for (unsigned char c : utf8) ascii = ascii && c < 0x80;
    // ASCII names and code page 65001 (UTF-8) pass through unchanged; other names are converted
    // from UTF-8 by iconv.
    if (ascii || codePage == 65001) {
        *out = utf8;
        return !utf8.empty();
    }
    // Code page 1252 becomes the iconv name "CP1252"; a name iconv does not know makes the
    // conversion fail.
    std::string target = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open(target.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Four output bytes per input byte plus 4 leaves room for any single-pass conversion.
    std::string result(utf8.size() * 4 + 4, '\0');
    char* in = &utf8[0];
    size_t inLeft = utf8.size();
    char* outPtr = &result[0];
    size_t outLeft = result.size();
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // A character with no form in the target ends iconv with an error or input left, and the name
    // is refused.
    if (r == size_t(-1) || inLeft != 0) return false;
    result.resize(result.size() - outLeft);
    *out = result;
    return true;
}
#endif

bool addTree(PackageWriter& writer, const fs::path& dir, const std::string& prefix, unsigned codePage,
             std::string* error)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (!checkPayloadName(path, error)) return false;
        std::string name;
        if (!convertName(path.filename(), codePage, &name)) {
            *error =
                "name not representable in code page " + std::to_string(codePage) + ": " + path.u8string();
            return false;
        }
        // Top-level names get no leading backslash.
        std::string inside = prefix.empty() ? name : prefix + "\\" + name;
        fs::file_status link = fs::symlink_status(path, ec);
        // A failed status query ends the walk and is reported as a listing error below.
        if (ec) break;
        if (fs::is_directory(link)) {
            // A directory is added before its contents. Only a failed addDirectory leaves error
            // empty and needs the generic message.
            if (!writer.addDirectory(inside) || !addTree(writer, path, inside, codePage, error)) {
                if (error->empty()) *error = "unusable directory name: " + path.u8string();
                return false;
            }
        } else if (fs::is_symlink(link) && fs::is_directory(path, ec)) {
            *error = "symbolic link to a directory: " + path.u8string();
            return false;
        } else {
            Bytes content;
            if (!readFileContent(path, &content)) {
                *error = "cannot read " + path.u8string();
                return false;
            }
            if (!writer.addFile(inside, std::move(content))) {
                *error = "unusable file name: " + path.u8string();
                return false;
            }
        }
    }
    if (ec) {
        *error = "cannot list " + dir.u8string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

bool convertPackageName(const fs::path& name, unsigned codePage, std::string* out)
{
    return convertName(name, codePage, out);
}

bool readFileContent(const fs::path& path, Bytes* content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reads the whole file; reaching end of file is expected, and only bad() counts as a read
    // error.
    content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool addFolder(PackageWriter& writer, const fs::path& folder, unsigned codePage, std::string* error)
{
    std::string ignored;
    if (!error) error = &ignored;
    error->clear();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        *error = "not a folder: " + folder.u8string();
        return false;
    }
    return addTree(writer, folder, "", codePage, error);
}
