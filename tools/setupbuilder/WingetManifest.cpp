/*
 * Writes a winget multi-file manifest for a finished setup: version, installer and defaultLocale
 * YAML files named after the package identifier. writeWingetManifest checks the identifier and URL
 * first, then hashes the whole setup file with Sha256Digest, and only then touches the output
 * folder. Every free-text value goes through the single-quoted yaml() form. kWingetManifestVersion
 * appears in both the schema line and ManifestVersion of each file.
 */
#include "tools/setupbuilder/WingetManifest.h"

#include "tools/setupbuilder/Sha256Digest.h"

#include <fstream>
#include <vector>

namespace fs = std::filesystem;

const char kWingetManifestVersion[] = "1.9.0";

namespace {

// The codes the engine ends with that are not success, in winget's terms;
// winget reads 0 as success by itself.
const struct {
    int code;
    const char* response;
} kReturnCodes[] = {
    {1602, "cancelledByUser"},        // cancelled, or declined at the installed-version question
    {1603, "contactSupport"},         // the run failed
    {1618, "installInProgress"},      // another setup of the product runs
    {1639, "invalidParameter"},       // the command line is refused
    {3010, "rebootRequiredToFinish"}, // files are replaced at the next restart
};

// What winget passes to the setup; <LOGPATH> and <INSTALLPATH> are its own tokens.
const struct {
    const char* name;
    const char* value;
} kSwitches[] = {
    {"Silent", "/QUIET"},
    {"SilentWithProgress", "/S"},
    {"Log", "/LOG=\"<LOGPATH>\""},
    {"InstallLocation", "/DIR=\"<INSTALLPATH>\""},
};

// A single-quoted YAML scalar: only the quote itself is doubled. Control
// characters (a line break would fold the value) become blanks.
std::string yaml(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "''";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += ' ';
        else
            out += c;
    }
    // "it's" becomes 'it''s'. Bytes from 0x80 on pass unchanged, so UTF-8 text is kept.
    return out + "'";
}

// What a part of a PackageIdentifier may hold: no blank, dot, control
// character or character a file name cannot hold.
bool identifierCharacter(char c)
{
    // Non-ASCII bytes are accepted, so UTF-8 letters count as identifier characters.
    return static_cast<unsigned char>(c) > 0x20 && std::string(".\\/:*?\"<>|").find(c) == std::string::npos;
}

std::string identifierPart(const std::string& name)
{
    std::string part;
    for (char c : name)
        if (identifierCharacter(c)) part += c;
    // Forbidden characters are dropped, not replaced: "Acme Corp." gives "AcmeCorp". The result is
    // then cut to 32 bytes.
    return part.size() > 32 ? part.substr(0, 32) : part;
}

bool validIdentifier(const std::string& identifier)
{
    // Two to eight parts of 1 to 32 characters, separated by dots.
    size_t parts = 0, length = 0;
    // The appended dot closes the last part, so "a.b" counts two parts. "a..b" and "Acme" are
    // rejected.
    for (char c : identifier + ".") {
        if (c == '.') {
            if (length == 0 || length > 32) return false;
            ++parts;
            length = 0;
        } else if (!identifierCharacter(c)) {
            return false;
        } else {
            ++length;
        }
    }
    return parts >= 2 && parts <= 8;
}

bool fileSha256(const fs::path& file, std::string* hex)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    Sha256Digest hash;
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The final short read leaves the stream failed but still reports its bytes through
        // gcount, so they are hashed too.
        if (in.gcount() > 0) hash.update(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    // bad() tells a read error apart from the end of file that ends the loop.
    if (in.bad()) return false;
    *hex = hash.finishHex();
    return true;
}

std::string header(const char* type, const std::string& identifier, const std::string& version)
{
    return std::string("# yaml-language-server: $schema=https://aka.ms/winget-manifest.") + type + "." +
           kWingetManifestVersion + ".schema.json\n\nPackageIdentifier: " + yaml(identifier) +
           "\nPackageVersion: " + yaml(version) + "\n";
}

std::string footer(const char* type)
{
    return std::string("ManifestType: ") + type + "\nManifestVersion: " + kWingetManifestVersion + "\n";
}

bool writeText(const fs::path& path, const std::string& text, std::string* error)
{
    // Binary mode keeps "\n" line ends on every host. An existing file is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    *error = "cannot write " + path.u8string();
    return false;
}

} // namespace

std::string wingetIdentifier(const ScriptFacts& facts)
{
    const std::string publisher = identifierPart(facts.publisher);
    const std::string product = identifierPart(facts.productName);
    // An empty result fails validIdentifier, which then asks for --winget-id.
    if (publisher.empty() || product.empty()) return std::string();
    return publisher + "." + product;
}

bool writeWingetManifest(const WingetRequest& request, const ScriptFacts& facts, const fs::path& setup,
                         std::string* error)
{
    const std::string identifier = request.identifier.empty() ? wingetIdentifier(facts) : request.identifier;
    if (!validIdentifier(identifier)) {
        *error = "the winget identifier " + yaml(identifier) +
                 " is not two to eight dot-separated parts of 1 to 32 characters without blanks; give one "
                 "with --winget-id";
        return false;
    }
    const std::string url = request.installerUrl;
    if (url.size() > 2048 || (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) ||
        url.size() <= std::string("https://").size()) {
        *error = "--winget-url needs the http(s) address the setup is downloaded from, not " + yaml(url);
        return false;
    }
    std::string sha256;
    // The hash covers the file as it is now, so it must be the final, signed setup.
    if (!fileSha256(setup, &sha256)) {
        *error = "cannot read " + setup.u8string() + " for its SHA-256";
        return false;
    }
    std::error_code status;
    // The result is not checked here. A folder that cannot be made shows up as the first write
    // failing.
    fs::create_directories(request.folder, status);
    const std::string& version = facts.version;

    std::string installer = header("installer", identifier, version);
    installer +=
        "InstallerType: exe\nScope: machine\nInstallModes:\n- interactive\n- silent\n- silentWithProgress\n";
    installer += "InstallerSwitches:\n";
    for (const auto& s : kSwitches) installer += std::string("  ") + s.name + ": " + yaml(s.value) + "\n";
    installer += "ExpectedReturnCodes:\n";
    // Only the codes listed in kReturnCodes are written. Winget reads 0 as success without an
    // entry.
    for (const auto& r : kReturnCodes)
        installer +=
            "- InstallerReturnCode: " + std::to_string(r.code) + "\n  ReturnResponse: " + r.response + "\n";
    installer += "UpgradeBehavior: install\n";
    installer += "ProductCode: " + yaml(facts.productCode) + "\n";
    installer += "AppsAndFeaturesEntries:\n- DisplayName: " + yaml(facts.productName) +
                 "\n  Publisher: " + yaml(facts.publisher) + "\n  DisplayVersion: " + yaml(version) +
                 "\n  ProductCode: " + yaml(facts.productCode) + "\n";
    installer += "Installers:\n- Architecture: x86\n  InstallerUrl: " + yaml(url) +
                 "\n  InstallerSha256: " + sha256 + "\n";
    installer += footer("installer");

    std::string locale = header("defaultLocale", identifier, version);
    locale += "PackageLocale: en-US\nPublisher: " + yaml(facts.publisher) +
              "\nPackageName: " + yaml(facts.productName) + "\nLicense: 'Proprietary'\n";
    if (!facts.copyright.empty()) locale += "Copyright: " + yaml(facts.copyright) + "\n";
    locale += "ShortDescription: " + yaml(facts.productName + " " + version) + "\n";
    locale += footer("defaultLocale");

    std::string versionFile = header("version", identifier, version);
    versionFile += "DefaultLocale: en-US\n" + footer("version");

    const fs::path folder = request.folder;
    // Files are written in this order, and the first failure stops the rest, so earlier files can
    // remain.
    return writeText(folder / (identifier + ".yaml"), versionFile, error) &&
           writeText(folder / (identifier + ".installer.yaml"), installer, error) &&
           writeText(folder / (identifier + ".locale.en-US.yaml"), locale, error);
}
