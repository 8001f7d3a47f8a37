/*
 * Builds a setup program from an engine PE image. The script is checked and its facts read first,
 * then an optional slim uninstaller is built. The setup is then written in one of two forms:
 * stored, with the package as a resource inside the image, or compressed, with the package
 * appended after the image. Each program is dressed with version info, list names and icon,
 * written, signed, and read back from disk to verify its package. A failing step removes the
 * output. All messages accumulate in `report`, and the result is 0 or a buildcode value.
 */
#include "tools/setupbuilder/SetupBuilder.h"

#include "package/AppendedFormat.h"
#include "package/PackageArchive.h"
#include "tools/packager/AppendedPackageWriter.h"
#include "tools/setupbuilder/IconGroup.h"
#include "tools/setupbuilder/PeImage.h"
#include "tools/setupbuilder/ScriptFacts.h"
#include "tools/setupbuilder/ScriptGate.h"
#include "tools/setupbuilder/SignCommand.h"
#include "tools/setupbuilder/UninstallerPackage.h"
#include "tools/setupbuilder/VersionInfo.h"

#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kNeutralLanguage = 0;

std::string shown(const fs::path& path)
{
    return path.u8string();
}

// When both paths exist, equivalent compares the actual files; otherwise the normalized absolute
// paths are compared. Errors are ignored.
bool samePath(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
    return fs::absolute(a, error).lexically_normal() == fs::absolute(b, error).lexically_normal();
}

bool writeFile(const fs::path& path, const Bytes& bytes)
{
    // Failure is checked after close, so an error while flushing buffered bytes is also caught.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out.fail()) return false;
#ifndef _WIN32
    // A program, also where Wine or a file share runs it from.
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ignored);
#endif
    return true;
}

// Everything a program of this product gets beside its package.
struct Dressing {
    FileProperties properties;
    bool hasProperties = false;
    Bytes icon;
    // Joined one per line into a resource; an empty list means no such resource.
    std::vector<std::string> lists; // the script's action lists, for the engine's "/?"
};

// A copy of the engine with `blob` as its only package (none when empty: the
// compressed form follows the image) and the dressing.
uint32_t dressEngine(const PeImage& engine, const Bytes& blob, const Dressing& dressing, Bytes* program,
                     std::string* report)
{
    // Works on a copy, so one engine read from disk can dress both the uninstaller and the setup.
    PeImage image = engine;
    ResourceTree& resources = image.resources();
    const ResourceKey type = ResourceKey::number(kPackageResourceType);
    const ResourceKey id = ResourceKey::number(kPackageResourceId);
    resources.remove(type, id); // a setup used as the engine never passes on its package
    if (!blob.empty()) resources.set(type, id, kNeutralLanguage, {blob, 0});
    if (dressing.hasProperties) setVersionResource(resources, dressing.properties);
    const ResourceKey listType = ResourceKey::number(kListNamesResourceType);
    const ResourceKey listNames = ResourceKey::number(kListNamesResourceId);
    // Cleared first so names already in the engine never survive beside or instead of this
    // product's.
    resources.remove(listType, listNames);
    if (!dressing.lists.empty()) {
        // Each name is followed by a newline: {"Uninstall", "Repair"} becomes
        // "Uninstall\nRepair\n".
        Bytes names;
        for (const std::string& list : dressing.lists) {
            names.insert(names.end(), list.begin(), list.end());
            names.push_back('\n');
        }
        resources.set(listType, listNames, kNeutralLanguage, {names, 0});
    }
    std::string error;
    // With no icon the engine's own stays. A bad icon returns BadIcon before any program bytes are
    // produced.
    if (!dressing.icon.empty() && !replaceIconGroup(resources, dressing.icon, &error)) {
        *report += "the icon cannot be used: " + error + "\n";
        return buildcode::BadIcon;
    }
    *program = image.write();
    return 0;
}

// The written program, read back as the engine will find its package.
bool carriesPackage(const fs::path& path, const Bytes& blob)
{
    Bytes bytes;
    PeImage image;
    std::string error;
    // Reads the file from disk, after any signing, rather than trusting the bytes that were
    // written.
    if (!readFileContent(path, &bytes) || !image.read(std::move(bytes), &error)) return false;
    const ResourceTree::Names* packages = image.resources().find(ResourceKey::number(kPackageResourceType));
    // Only one layout passes: a single numbered name equal to kPackageResourceId, one neutral
    // language, and bytes equal to `blob`.
    if (!packages || packages->size() != 1) return false;
    const ResourceTree::Languages& languages = packages->begin()->second;
    return !packages->begin()->first.named && packages->begin()->first.id == kPackageResourceId &&
           languages.size() == 1 && languages.begin()->first == kNeutralLanguage &&
           languages.begin()->second.bytes == blob;
}

uint32_t sign(const SetupBuildRequest& request, const fs::path& file, std::string* report)
{
    // No command means nothing to sign, which counts as success.
    if (request.signCommand.empty()) return 0;
    std::string output;
    if (runSignCommand(request.signCommand, file, &output)) {
        *report += "signed " + shown(file) + "\n";
        return 0;
    }
    *report += "the signing command failed on " + shown(file) + ":\n  " +
               signCommandFor(request.signCommand, file) + "\n" + output +
               (output.empty() || output.back() == '\n' ? "" : "\n");
    return buildcode::SignFailed;
}

// Writes a program to `path`, signs it and reads back what the signing left.
uint32_t writeSigned(const SetupBuildRequest& request, const fs::path& path, const Bytes& program,
                     std::string* report)
{
    if (!writeFile(path, program)) {
        *report += "cannot write " + shown(path) + "\n";
        return buildcode::WriteFailed;
    }
    return sign(request, path, report);
}

uint32_t readEngine(const SetupBuildRequest& request, PeImage* engine, std::string* report)
{
    // Checked before anything is read or written, so a build can never overwrite its own engine.
    if (samePath(request.engine, request.output)) {
        *report += "the output would replace the engine itself: " + shown(request.output) + "\n";
        return buildcode::SamePath;
    }
    Bytes bytes;
    std::string error;
    // An empty engine file is reported the same way as an unreadable one.
    if (!readFileContent(request.engine, &bytes) || bytes.empty()) {
        *report += "cannot read the engine " + shown(request.engine) + "\n";
        return buildcode::BadEngine;
    }
    if (!engine->read(std::move(bytes), &error)) {
        *report += shown(request.engine) + ": " + error + "\n";
        return buildcode::BadEngine;
    }
    return 0;
}

uint32_t readIcon(const SetupBuildRequest& request, Dressing* dressing, std::string* report)
{
    // With no icon requested, dressing->icon stays empty and dressEngine keeps the engine's icon.
    if (request.icon.empty()) return 0;
    if (!readFileContent(request.icon, &dressing->icon) || dressing->icon.empty()) {
        *report += "cannot read the icon " + shown(request.icon) + "\n";
        return buildcode::BadIcon;
    }
    return 0;
}

// The compressed form as the engine finds it: a trailer of the format at
// the end of the program's data and no package resource.
bool carriesAppendedPackage(const fs::path& path)
{
    Bytes bytes;
    PeImage image;
    std::string error;
    if (!readFileContent(path, &bytes) || !image.read(std::move(bytes), &error)) return false;
    const Bytes& overlay = image.overlay();
    appended::Trailer trailer;
    // The overlay must be at least a trailer long, its last TrailerSize bytes must decode, and no
    // package resource may remain, since dressEngine removed it when given an empty blob.
    return overlay.size() >= appended::TrailerSize &&
           appended::decodeTrailer(overlay.data() + overlay.size() - appended::TrailerSize, &trailer) &&
           !image.resources().find(ResourceKey::number(kPackageResourceType));
}

// Removes a file or a folder when it goes out of scope.
struct TemporaryFile {
    fs::path path;
    ~TemporaryFile()
    {
        std::error_code ignored;
        // remove_all handles a file or a whole folder; an empty path is left alone.
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// Writes the setup with the stored package and checks that it carries it;
// the output is removed again when anything fails.
uint32_t writeStoredSetup(const SetupBuildRequest& request, const PeImage& engine, const Bytes& blob,
                          const Dressing& dressing, std::string* report)
{
    Bytes program;
    uint32_t code = dressEngine(engine, blob, dressing, &program, report);
    if (code == 0) code = writeSigned(request, request.output, program, report);
    if (code == 0 && !carriesPackage(request.output, blob)) {
        *report += shown(request.output) + " does not carry the package after writing\n";
        code = buildcode::VerifyFailed;
    }
    // Removing here also covers a signing or verifying failure after the file was already written.
    if (code != 0) {
        std::error_code ignored;
        fs::remove(request.output, ignored);
        return code;
    }
    *report += "packed " + std::to_string(blob.size()) + " bytes into " + shown(request.output) + " (" +
               std::to_string(fs::file_size(request.output)) + " bytes)\n";
    return 0;
}

// Writes `output`: the dressed engine with the compressed package of `folder`
// (and the extra files) after its image, signed. The output is removed again
// when anything fails.
uint32_t writeCompressedProgram(const SetupBuildRequest& request, const PeImage& engine,
                                const Dressing& dressing, const fs::path& folder,
                                const std::vector<ExtraPackageFile>& extras, const fs::path& output,
                                AppendedPackageStats* stats, std::string* report)
{
    Bytes program;
    // Dressed with an empty blob, so the image carries no package resource and the package goes
    // after the image instead.
    uint32_t code = dressEngine(engine, Bytes(), dressing, &program, report);
    if (code == 0 && !writeFile(output, program)) {
        *report += "cannot write " + shown(output) + "\n";
        code = buildcode::WriteFailed;
    }
    std::string error;
    // Appends to the file just written; the package root is named "PackageFiles".
    if (code == 0 && !appendCompressedPackage(output, folder, "PackageFiles", request.nameCodePage,
                                              request.compression, stats, &error, extras)) {
        *report += "cannot pack the product folder: " + error + "\n";
        code = buildcode::PackFailed;
    }
    // Signing runs after the append, so the file that is signed and then verified already holds
    // the package.
    if (code == 0) code = sign(request, output, report);
    if (code == 0 && !carriesAppendedPackage(output)) {
        *report += shown(output) + " does not carry the package after writing\n";
        code = buildcode::VerifyFailed;
    }
    if (code != 0) {
        std::error_code ignored;
        fs::remove(output, ignored);
    }
    return code;
}

uint32_t writeCompressedSetup(const SetupBuildRequest& request, const PeImage& engine,
                              const Dressing& dressing, const std::vector<ExtraPackageFile>& extras,
                              std::string* report)
{
    AppendedPackageStats stats;
    uint32_t code = writeCompressedProgram(request, engine, dressing, request.productFolder / "PackageFiles",
                                           extras, request.output, &stats, report);
    if (code != 0) return code;
    *report += "packed " + std::to_string(stats.unpackedBytes) + " bytes of " + std::to_string(stats.files) +
               " files into " + std::to_string(stats.packageBytes) + " compressed bytes in " +
               shown(request.output) + " (" + std::to_string(fs::file_size(request.output)) + " bytes)\n";
    return 0;
}

// The slim uninstaller, written to `path`: the engine with the script, the
// wizard's logo and what the uninstall lists take from the package, in the
// setup's form (compressed unless it is stored), dressed and signed like the
// setup.
uint32_t makeUninstaller(const SetupBuildRequest& request, const PeImage& engine, const ScriptFacts& facts,
                         const Dressing& dressing, const fs::path& path, std::string* report)
{
    const fs::path files = request.productFolder / "PackageFiles";
    std::vector<UninstallerPiece> pieces;
    std::vector<std::string> missing;
    // References the package lacks only produce warnings; the uninstaller is still built from the
    // pieces found.
    uninstallerPieces(files, facts.uninstallReferences, request.nameCodePage, &pieces, &missing);
    for (const std::string& reference : missing)
        *report += "warning: the uninstall lists name " + reference + ", which the package does not hold\n";
    // Explorer and the UAC prompt name the uninstaller as what it does.
    Dressing uninstallerDressing = dressing;
    // Only the description differs from the setup's dressing; icon, list names and other
    // properties stay the same.
    uninstallerDressing.properties.description = facts.productName + " Uninstall";
    std::string error;
    uint32_t code = 0;
    if (request.store) {
        PackageWriter slim;
        Bytes program;
        // Stored form: the pieces are packed in memory and become the uninstaller's package
        // resource.
        if (!packUninstallerPieces(pieces, request.nameCodePage, &slim, &error)) {
            *report += "cannot pack the uninstaller: " + error + "\n";
            return buildcode::PackFailed;
        }
        code = dressEngine(engine, slim.build("PackageFiles"), uninstallerDressing, &program, report);
        if (code == 0) code = writeSigned(request, path, program, report);
    } else {
        // Compressed form: pieces are staged in a folder beside `path`, e.g.
        // Setup.exe.Uninstall.exe.files, which is removed when this function returns.
        TemporaryFile staging{fs::path(path) += ".files"};
        if (!stageUninstallerPieces(pieces, files, staging.path, &error)) {
            *report += "cannot pack the uninstaller: " + error + "\n";
            return buildcode::PackFailed;
        }
        AppendedPackageStats stats;
        code = writeCompressedProgram(request, engine, uninstallerDressing, staging.path, {}, path, &stats, report);
    }
    if (code == 0)
        *report += "made the uninstaller PackageFiles\\Uninstall.exe (" +
                   std::to_string(fs::file_size(path)) + " bytes)\n";
    return code;
}

// The stored form is a resource inside the image, which is mapped whole into
// the installer's 32-bit address space, and the builder holds it in memory.
constexpr uint64_t kStoredFormLimit = 512ull << 20;

bool fitsStoredForm(const fs::path& files, std::string* error)
{
    uint64_t total = 0;
    std::error_code ec;
    // Sums the sizes of regular files under `files` recursively. The error names the file at which
    // the running total first passes the limit.
    for (fs::recursive_directory_iterator it(files, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        total += it->file_size(ec);
        if (total > kStoredFormLimit) {
            *error = "too big for the stored form (more than " + std::to_string(kStoredFormLimit >> 20) +
                     " MB) at " + it->path().u8string() + "; build the compressed form";
            return false;
        }
    }
    return true;
}

} // namespace

// Needs a PackageFiles subfolder within the size limit. The blob's root is named "PackageFiles",
// as in buildProduct's stored form.
bool packProductFolder(const fs::path& folder, unsigned codePage, Bytes* blob, std::string* error)
{
    fs::path files = folder / "PackageFiles";
    std::error_code status;
    if (!fs::is_directory(files, status)) {
        *error = "the product folder has no PackageFiles folder";
        return false;
    }
    if (!fitsStoredForm(files, error)) return false;
    PackageWriter writer;
    if (!addFolder(writer, files, codePage, error)) return false;
    *blob = writer.build("PackageFiles");
    return true;
}

// Here productFolder names a file holding a ready package, used as is: no script check, no version
// properties or list names, and the stored form only.
uint32_t buildSetupFromArchive(const SetupBuildRequest& request, std::string* report)
{
    Bytes blob;
    if (!readFileContent(request.productFolder, &blob) || blob.empty()) {
        *report += "the archive file " + shown(request.productFolder) + " cannot be read or is empty\n";
        return buildcode::PackFailed;
    }
    PeImage engine;
    Dressing dressing;
    uint32_t code = readEngine(request, &engine, report);
    if (code == 0) code = readIcon(request, &dressing, report);
    if (code == 0) code = writeStoredSetup(request, engine, blob, dressing, report);
    return code;
}

namespace {

// The setup itself (and its uninstaller), from a checked script.
uint32_t buildProduct(const SetupBuildRequest& request, const ScriptFacts& facts, std::string* report)
{
    fs::path files = request.productFolder / "PackageFiles";
    std::string error;
    PeImage engine;
    Dressing dressing;
    uint32_t code = readEngine(request, &engine, report);
    if (code == 0) code = readIcon(request, &dressing, report);
    if (code != 0) return code;
    dressing.hasProperties = true;
    dressing.properties = {facts.productName, facts.version, facts.publisher, facts.copyright,
                           facts.productName + " Setup"};
    dressing.lists = facts.lists;

    // Declared at function scope, so the built uninstaller lives until the setup has taken it in
    // and is then deleted on every return path.
    TemporaryFile uninstaller;
    if (facts.takesBuiltUninstaller) {
        std::error_code status;
        // The built uninstaller takes this name in the package, so a product's own Uninstall.exe
        // is refused.
        if (fs::exists(files / "Uninstall.exe", status)) {
            *report +=
                shown(files / "Uninstall.exe") +
                ": the builder makes the uninstaller itself; remove this file from the product folder\n";
            return buildcode::PackFailed;
        }
        // Built beside the output, e.g. Setup.exe gives Setup.exe.Uninstall.exe.
        fs::path path = request.output;
        path += ".Uninstall.exe";
        uninstaller.path = path;
        code = makeUninstaller(request, engine, facts, dressing, path, report);
        if (code != 0) return code;
    }
    if (!request.store) {
        std::vector<ExtraPackageFile> extras;
        // In the compressed form the uninstaller joins the package as an extra file named
        // Uninstall.exe.
        if (!uninstaller.path.empty()) extras.push_back({"Uninstall.exe", uninstaller.path});
        return writeCompressedSetup(request, engine, dressing, extras, report);
    }

    // Only the product folder's files count toward the limit here; the uninstaller is added
    // afterwards.
    if (!fitsStoredForm(files, &error)) {
        *report += "cannot pack the product folder: " + error + "\n";
        return buildcode::TooBigToStore;
    }
    PackageWriter whole;
    if (!addFolder(whole, files, request.nameCodePage, &error)) {
        *report += "cannot pack the product folder: " + error + "\n";
        return buildcode::PackFailed;
    }
    if (!uninstaller.path.empty()) {
        Bytes built;
        if (!readFileContent(uninstaller.path, &built)) {
            *report += "cannot read back " + shown(uninstaller.path) + "\n";
            return buildcode::WriteFailed;
        }
        // Read back from disk after signing, so the package holds the signed uninstaller.
        whole.addFile("Uninstall.exe", std::move(built));
    }
    return writeStoredSetup(request, engine, whole.build("PackageFiles"), dressing, report);
}

} // namespace

uint32_t buildSetup(const SetupBuildRequest& request, std::string* report)
{
    // The checker's verdict comes first; a script with errors stops the build before the engine is
    // even read.
    uint32_t code = checkProductScript(request.productFolder, report);
    if (code != 0) return code;

    fs::path files = request.productFolder / "PackageFiles";
    Bytes script;
    ScriptFacts facts;
    std::string error;
    // A read failure leaves `error` empty, so the report falls back to "cannot be read".
    if (!readFileContent(files / "SetupScript.xml", &script) ||
        readScriptFacts(std::string(script.begin(), script.end()), &facts, &error) != 0) {
        *report +=
            shown(files / "SetupScript.xml") + ": " + (error.empty() ? "cannot be read" : error) + "\n";
        return buildcode::NoScript;
    }
    code = buildProduct(request, facts, report);
    // The manifest is written only after a successful build and only when a winget folder was
    // given.
    if (code != 0 || request.winget.folder.empty()) return code;
    // Last: the hash is of the file as it is published, signature included.
    if (!writeWingetManifest(request.winget, facts, request.output, &error)) {
        *report += "the winget manifest was not written: " + error + "\n";
        return buildcode::ManifestFailed;
    }
    *report += "wrote the winget manifest into " + shown(request.winget.folder) + "\n";
    return 0;
}
