#include "tools/setupbuilder/SetupBuilder.h"

#include "package/PackageArchive.h"
#include "tools/packager/AppendedPackageWriter.h"
#include "platform/Handles.h"
#include "platform/TextFunctions.h"
#include "tools/scriptcheck/ScriptChecker.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

bool samePath(const std::wstring& a, const std::wstring& b)
{
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
    return compareWideTextNoCase(fs::absolute(a, error).c_str(), fs::absolute(b, error).c_str()) == 0;
}

// The package as the written program will hand it to the engine.
bool carriesPackage(const std::wstring& path, const Bytes& blob)
{
    UniqueModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return false;
    unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!loadPackageResource(kPackageResourceId, &data, &size, module.get())) return false;
    bool same = size == blob.size() && std::memcmp(data, blob.data(), size) == 0;
    std::free(data);
    return same;
}

// Copies the engine to the output and embeds `blob`; the output is removed
// again when that fails.
uint32_t writeSetup(const SetupBuildRequest& request, const Bytes& blob, std::string* report)
{
    if (samePath(request.engine, request.output)) {
        *report += "the output would replace the engine itself\n";
        return buildcode::SamePath;
    }
    if (!CopyFileW(request.engine.c_str(), request.output.c_str(), FALSE)) {
        uint32_t code = GetLastError();
        *report += "cannot copy the engine (code " + hexCode(code) + ")\n";
        return code;
    }
    uint32_t code = embedPackage(request.output, blob);
    if (code == 0 && !carriesPackage(request.output, blob)) code = buildcode::VerifyFailed;
    if (code != 0) {
        DeleteFileW(request.output.c_str());
        *report += "cannot embed the package (code " + hexCode(code) + ")\n";
        return code;
    }
    *report +=
        "packed " + std::to_string(blob.size()) + " bytes into " + fs::path(request.output).u8string() + "\n";
    return 0;
}

// The compressed form: the engine copy loses any package resource and gets
// the package appended after its image.
uint32_t writeCompressedSetup(const SetupBuildRequest& request, std::string* report)
{
    if (samePath(request.engine, request.output)) {
        *report += "the output would replace the engine itself\n";
        return buildcode::SamePath;
    }
    if (!CopyFileW(request.engine.c_str(), request.output.c_str(), FALSE)) {
        uint32_t code = GetLastError();
        *report += "cannot copy the engine (code " + hexCode(code) + ")\n";
        return code;
    }
    uint32_t code = removePackageResources(request.output);
    if (code != 0) {
        DeleteFileW(request.output.c_str());
        *report += "cannot remove the engine's stored package (code " + hexCode(code) + ")\n";
        return code;
    }
    AppendedPackageStats stats;
    std::string error;
    if (!appendCompressedPackage(request.output, fs::path(request.productFolder) / L"PackageFiles",
                                 "PackageFiles", request.nameCodePage, CompressionSettings(), &stats,
                                 &error)) {
        DeleteFileW(request.output.c_str());
        *report += "cannot pack the product folder: " + error + "\n";
        return buildcode::PackFailed;
    }
    *report += "packed " + std::to_string(stats.unpackedBytes) + " bytes of " + std::to_string(stats.files) +
               " files into " + std::to_string(stats.packageBytes) + " compressed bytes in " +
               fs::path(request.output).u8string() + "\n";
    return 0;
}

// The stored form is a resource inside the image, which is mapped whole into
// the installer's 32-bit address space, and the builder holds it in memory.
constexpr uint64_t kStoredFormLimit = 512ull << 20;

bool fitsStoredForm(const fs::path& files, std::string* error)
{
    uint64_t total = 0;
    std::error_code ec;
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

bool packProductFolder(const std::wstring& folder, unsigned codePage, Bytes* blob, std::string* error)
{
    fs::path files = fs::path(folder) / L"PackageFiles";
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

uint32_t buildSetupFromArchive(const SetupBuildRequest& request, std::string* report)
{
    std::ifstream in(fs::path(request.productFolder), std::ios::binary);
    Bytes blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) blob.clear();
    if (blob.empty()) {
        *report += "the archive file cannot be read or is empty\n";
        return buildcode::PackFailed;
    }
    return writeSetup(request, blob, report);
}

uint32_t buildSetup(const SetupBuildRequest& request, std::string* report)
{
    fs::path script = fs::path(request.productFolder) / L"PackageFiles" / L"SetupScript.xml";
    CheckFindings findings;
    ScriptChecker checker;
    checker.setProductFolder(fs::absolute(request.productFolder).wstring());
    uint32_t code = checker.checkFile(script.c_str(), findings);
    if (code != 0) {
        *report += script.u8string() + ": cannot be read (code " + hexCode(code) + ")\n";
        return buildcode::NoScript;
    }
    *report += formatFindings(script.u8string().c_str(), findings);
    if (countErrors(findings) > 0) {
        *report += "the script has errors: no setup was built\n";
        return buildcode::ScriptHasErrors;
    }

    if (!request.store) return writeCompressedSetup(request, report);
    Bytes blob;
    std::string error;
    if (!packProductFolder(request.productFolder, request.nameCodePage, &blob, &error)) {
        *report += "cannot pack the product folder: " + error + "\n";
        return buildcode::PackFailed;
    }
    return writeSetup(request, blob, report);
}
