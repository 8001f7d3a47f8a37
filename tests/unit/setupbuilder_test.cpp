#include "tools/setupbuilder/SetupBuilder.h"

#include "package/PackageArchive.h"
#include "platform/Handles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// Any program serves as the engine: the builder only copies it and adds the
// package resource. The demo's tool is small and always built with the tests.
const wchar_t kStandInEngine[] = L"TessalyTool.exe";
const wchar_t kDemoProduct[] = L"demo";

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

BOOL CALLBACK collectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param)
{
    reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
    return TRUE;
}

std::vector<WORD> packageLanguages(HMODULE module)
{
    std::vector<WORD> languages;
    EnumResourceLanguagesW(module, MAKEINTRESOURCEW(kPackageResourceType),
                           MAKEINTRESOURCEW(kPackageResourceId), collectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

// Full path below the workspace ("\PackageFiles\a\b.txt") -> file content, as
// the engine would extract the program's package.
std::map<std::wstring, std::string> packageOf(const fs::path& program, size_t* resources)
{
    std::map<std::wstring, std::string> files;
    UniqueModule module(LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return files;
    *resources = packageLanguages(module.get()).size();
    unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!loadPackageResource(kPackageResourceId, &data, &size, module.get())) return files;
    PackageArchive archive;
    archive.attach(data, size);
    std::vector<PackageEntry> entries;
    if (archive.readTree(&entries))
        for (const PackageEntry& entry : entries)
            files[entry.fullPath.wide()] =
                std::string(reinterpret_cast<const char*>(data) + entry.offset, entry.size);
    std::free(data);
    return files;
}

std::map<std::wstring, std::string> folderOf(const fs::path& product)
{
    std::map<std::wstring, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(product / L"PackageFiles")) {
        if (!item.is_regular_file()) continue;
        std::wstring relative = fs::relative(item.path(), product).wstring();
        for (wchar_t& c : relative)
            if (c == L'/') c = L'\\';
        files[L"\\" + relative] = readFile(item.path());
    }
    return files;
}

struct OutputFile {
    fs::path path;
    explicit OutputFile(const wchar_t* name) : path(fs::absolute(name)) { fs::remove(path); }
    ~OutputFile() { fs::remove(path); }
};

TEST(SetupBuilder, BuiltProgramCarriesThePackedFolder)
{
    OutputFile out(L"builder_out.exe");
    std::string report;
    ASSERT_EQ(0u, buildSetup({kDemoProduct, kStandInEngine, out.path.wstring()}, &report)) << report;

    size_t resources = 0;
    auto packed = packageOf(out.path, &resources);
    auto folder = folderOf(kDemoProduct);
    EXPECT_EQ(1u, resources);
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.count(L"\\PackageFiles\\SetupScript.xml"));
    EXPECT_TRUE(packed == folder) << "the package does not hold exactly the product's files";
}

TEST(SetupBuilder, RebuildingFromABuiltSetupKeepsOnePackage)
{
    OutputFile first(L"builder_first.exe");
    OutputFile second(L"builder_second.exe");
    std::string report;
    ASSERT_EQ(0u, buildSetup({kDemoProduct, kStandInEngine, first.path.wstring()}, &report)) << report;
    ASSERT_EQ(0u, buildSetup({kDemoProduct, first.path.wstring(), second.path.wstring()}, &report)) << report;

    size_t resources = 0;
    auto packed = packageOf(second.path, &resources);
    EXPECT_EQ(1u, resources);
    EXPECT_TRUE(packed == folderOf(kDemoProduct));
}

TEST(SetupBuilder, ScriptWithErrorsBuildsNothing)
{
    fs::path product = fs::absolute(L"builder_broken_product");
    fs::remove_all(product);
    fs::create_directories(product / L"PackageFiles");
    std::ofstream(product / L"PackageFiles" / L"SetupScript.xml")
        << "<?xml version=\"1.0\" "
           "encoding=\"utf-8\"?>\n<Config>\n<SetupInfo><X>$(Nope)</X></SetupInfo>\n</Config>\n";
    OutputFile out(L"builder_broken.exe");

    std::string report;
    EXPECT_EQ(buildcode::ScriptHasErrors,
              buildSetup({product.wstring(), kStandInEngine, out.path.wstring()}, &report));
    EXPECT_FALSE(fs::exists(out.path));
    EXPECT_NE(std::string::npos, report.find("SetupScript.xml:3: error: undefined macro $(Nope)")) << report;
    fs::remove_all(product);
}

TEST(SetupBuilder, RefusesMissingScriptAndOverwritingTheEngine)
{
    std::string report;
    EXPECT_EQ(buildcode::NoScript,
              buildSetup({L"no_such_product", kStandInEngine, L"builder_none.exe"}, &report));
    EXPECT_FALSE(fs::exists(L"builder_none.exe"));
    fs::path engine = fs::absolute(L"builder_engine.exe");
    fs::copy_file(kStandInEngine, engine, fs::copy_options::overwrite_existing);
    std::string before = readFile(engine);
    EXPECT_EQ(buildcode::SamePath,
              buildSetup({kDemoProduct, engine.wstring(), L".\\builder_engine.exe"}, &report));
    EXPECT_EQ(before, readFile(engine));
    fs::remove(engine);
}

TEST(SetupBuilder, ReadyArchiveIsEmbeddedUncheckedAndUnchanged)
{
    fs::path archive = fs::absolute(L"builder_garbage.bin");
    const std::string garbage("not a package \0 at all", 23);
    std::ofstream(archive, std::ios::binary) << garbage;
    OutputFile out(L"builder_garbage.exe");

    std::string report;
    ASSERT_EQ(0u, buildSetupFromArchive({archive.wstring(), kStandInEngine, out.path.wstring()}, &report))
        << report;
    UniqueModule module(LoadLibraryExW(out.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    unsigned char* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(loadPackageResource(kPackageResourceId, &data, &size, module.get()));
    EXPECT_EQ(garbage, std::string(reinterpret_cast<char*>(data), size));
    std::free(data);
    fs::remove(archive);
}

} // namespace

TEST(SetupBuilder, FolderTooBigForTheStoredFormIsRefusedByName)
{
    fs::path product = fs::absolute(L"builder_big_product");
    fs::remove_all(product);
    fs::create_directories(product / L"PackageFiles");
    {
        // Sparse where the file system allows it: nothing is read before the refusal.
        std::ofstream(product / L"PackageFiles" / L"small.txt") << "abc";
        UniqueFile big(CreateFileW((product / L"PackageFiles" / L"huge.img").c_str(), GENERIC_WRITE, 0,
                                   nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(big);
        LARGE_INTEGER size;
        size.QuadPart = 600ll << 20;
        ASSERT_TRUE(SetFilePointerEx(big.get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(big.get()));
    }
    Bytes blob;
    std::string error;
    EXPECT_FALSE(packProductFolder(product.wstring(), 20127, &blob, &error));
    EXPECT_NE(std::string::npos, error.find("too big for the stored form")) << error;
    EXPECT_NE(std::string::npos, error.find("huge.img")) << error;
    EXPECT_TRUE(blob.empty());
    fs::remove_all(product);
}
