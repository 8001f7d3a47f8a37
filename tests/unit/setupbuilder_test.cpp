/*
 * Exercises the setup builder end to end: each test builds a program from a product folder and an
 * engine executable into a scratch file, then reopens the result and compares what it holds with
 * the folder on disk. packageOf reads the stored package resource, extractedOf runs the
 * appended-package extractor, and folderOf reads the product's PackageFiles tree; all three give a
 * map from a backslash path under the workspace to file bytes, so a plain map equality compares
 * them. OutputFile and ProductCopy delete their files both when created and when destroyed, so
 * reruns start clean. The version, icon and header helpers read the Win32 resources the builder
 * writes, and checkerWarnings runs the script checker over one product's script.
 */
#include "tools/setupbuilder/SetupBuilder.h"

#include "tools/scriptcheck/ScriptChecker.h"

#include "package/AppendedPackage.h"
#include "package/PackageArchive.h"
#include "platform/Handles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// Any program serves as the engine: the builder only copies it and adds the
// package resource. The demo's tool is small and always built with the tests.
const wchar_t kStandInEngine[] = L"TessalyTool.exe";
const wchar_t kDemoProduct[] = L"demo";

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty iterator range
// and so an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Callback for EnumResourceLanguagesW: param carries the vector from packageLanguages, and
// returning TRUE keeps the enumeration going over every language copy of the resource.
BOOL CALLBACK collectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param)
{
    reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
    return TRUE;
}

std::vector<WORD> packageLanguages(HMODULE module)
{
    std::vector<WORD> languages;
    // One element per language copy of the package resource, so a program that gained a second
    // package under another language shows up as a count above one.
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
    // Loaded as a data file, so none of the program's code runs; a file that will not load returns
    // an empty map and leaves *resources untouched.
    UniqueModule module(LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return files;
    *resources = packageLanguages(module.get()).size();
    unsigned char* data = nullptr;
    uint32_t size = 0;
    // A program without a package resource, such as the compressed form, yields an empty map here.
    if (!loadPackageResource(kPackageResourceId, &data, &size, module.get())) return files;
    PackageArchive archive;
    archive.attach(data, size);
    std::vector<PackageEntry> entries;
    // Entry offsets index into the buffer loadPackageResource returned, so the bytes are copied
    // out before the buffer is freed below; when readTree fails the map stays empty.
    if (archive.readTree(&entries))
        for (const PackageEntry& entry : entries)
            files[entry.fullPath.wide()] =
                std::string(reinterpret_cast<const char*>(data) + entry.offset, entry.size);
    // The caller owns the buffer and releases it with std::free, also on the path where readTree
    // failed.
    std::free(data);
    return files;
}

std::map<std::wstring, std::string> folderOf(const fs::path& product)
{
    std::map<std::wstring, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(product / L"PackageFiles")) {
        if (!item.is_regular_file()) continue;
        std::wstring relative = fs::relative(item.path(), product).wstring();
        // Forward slashes become backslashes so the keys match the package's backslash paths
        // exactly.
        for (wchar_t& c : relative)
            if (c == L'/') c = L'\\';
        files[L"\\" + relative] = readFile(item.path());
    }
    return files;
}

const wchar_t kUninstallerEntry[] = L"\\PackageFiles\\Uninstall.exe";

// The package without the uninstaller the builder packs in.
std::map<std::wstring, std::string> withoutUninstaller(std::map<std::wstring, std::string> files)
{
    // The map is taken by value, so the caller's copy keeps its entry; erasing a key that is
    // absent changes nothing, so this serves packages with or without an uninstaller.
    files.erase(kUninstallerEntry);
    return files;
}

// The path is made absolute against the current directory once, at construction.
struct OutputFile {
    fs::path path;
    // Any leftover from an earlier run is removed first, so a build that writes nothing cannot be
    // mistaken for one that did.
    explicit OutputFile(const wchar_t* name) : path(fs::absolute(name)) { fs::remove(path); }
    ~OutputFile() { fs::remove(path); }
};

// Packing the demo must add exactly one package resource whose files equal the folder's plus the
// uninstaller; the folder holds the script but no uninstaller, so that extra entry can only come
// from the builder.
TEST(SetupBuilder, BuiltProgramCarriesThePackedFolder)
{
    OutputFile out(L"builder_out.exe");
    std::string report;
    // A nonzero result stops the test at once and prints the builder's report.
    ASSERT_EQ(0u, buildSetup({kDemoProduct, kStandInEngine, out.path.wstring()}, &report)) << report;

    size_t resources = 0;
    auto packed = packageOf(out.path, &resources);
    auto folder = folderOf(kDemoProduct);
    EXPECT_EQ(1u, resources);
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.count(L"\\PackageFiles\\SetupScript.xml"));
    EXPECT_FALSE(folder.count(kUninstallerEntry));
    EXPECT_TRUE(packed.count(kUninstallerEntry)) << "the demo script takes the builder's uninstaller";
    EXPECT_TRUE(withoutUninstaller(packed) == folder)
        << "the package does not hold exactly the product's files";
}

// A finished setup used as the engine of a second build must have its package replaced, not joined
// by a second one, which the resource count of one checks.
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
    EXPECT_TRUE(withoutUninstaller(packed) == folderOf(kDemoProduct));
}

TEST(SetupBuilder, ScriptWithErrorsBuildsNothing)
{
    fs::path product = fs::absolute(L"builder_broken_product");
    fs::remove_all(product);
    fs::create_directories(product / L"PackageFiles");
    // The script uses an undefined macro on its third line, so the build must stop with
    // ScriptHasErrors, write no output and report the file and line.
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

// A product folder without a script gives NoScript and no output; an output path that names the
// engine through another spelling (relative, with .\) gives SamePath and the engine's bytes stay
// the same.
TEST(SetupBuilder, RefusesMissingScriptAndOverwritingTheEngine)
{
    std::string report;
    EXPECT_EQ(buildcode::NoScript,
              buildSetup({L"no_such_product", kStandInEngine, L"builder_none.exe"}, &report));
    EXPECT_FALSE(fs::exists(L"builder_none.exe"));
    fs::path engine = fs::absolute(L"builder_engine.exe");
    // A throwaway copy of the engine takes the refused overwrite, so the shared engine file is
    // never at risk.
    fs::copy_file(kStandInEngine, engine, fs::copy_options::overwrite_existing);
    std::string before = readFile(engine);
    EXPECT_EQ(buildcode::SamePath,
              buildSetup({kDemoProduct, engine.wstring(), L".\\builder_engine.exe"}, &report));
    EXPECT_EQ(before, readFile(engine));
    fs::remove(engine);
}

// A ready archive is embedded without being parsed: bytes that are no package come back out of the
// resource byte for byte.
TEST(SetupBuilder, ReadyArchiveIsEmbeddedUncheckedAndUnchanged)
{
    fs::path archive = fs::absolute(L"builder_garbage.bin");
    // The length 23 covers the whole literal, the inner NUL, the text after it and the literal's
    // terminator; a C-string constructor would stop at the first NUL.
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

// The real engine, for what Windows shows about the built programs.
const wchar_t kEngine[] = L"setup.exe";

// Keeps ASCII characters and turns every other character into '?', enough for gtest failure
// messages.
std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// A value of the version resource as Explorer's Details tab reads it; "<none>" when absent.
std::wstring versionString(const fs::path& program, const wchar_t* key)
{
    // Distinct texts tell apart a program without a version resource, one that cannot be read and
    // a key that is absent.
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (size == 0) return L"<no version resource>";
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(program.c_str(), 0, size, data.data())) return L"<unreadable>";
    wchar_t* value = nullptr;
    UINT length = 0;
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return L"<none>";
    return std::wstring(value, length && value[length - 1] == 0 ? length - 1 : length);
}

std::string fixedVersion(const fs::path& program)
{
    DWORD ignored = 0;
    std::vector<unsigned char> data(GetFileVersionInfoSizeW(program.c_str(), &ignored) + 1);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(data.size()), data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return "<none>";
    // High then low word of the MS and LS parts; for example MS 0x00010002 with LS 0 gives
    // 1.2.0.0.
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    // trunc replaces the file's whole content, so a script that got shorter keeps no old bytes at
    // its end.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A copy of the demo product whose script says `extraInfo` in CustomInfo.
struct ProductCopy {
    fs::path folder;
    // Copies the demo under a fresh absolute folder and inserts extraInfo right after the
    // 12-character opening CustomInfo tag, so a test can add script elements without touching the
    // demo; the folder is removed when the copy goes out of scope.
    ProductCopy(const wchar_t* name, const std::string& extraInfo) : folder(fs::absolute(name))
    {
        fs::remove_all(folder);
        fs::copy(kDemoProduct, folder, fs::copy_options::recursive);
        fs::path script = folder / L"PackageFiles" / L"SetupScript.xml";
        std::string text = readFile(script);
        text.replace(text.find("<CustomInfo>"), 12, "<CustomInfo>" + extraInfo);
        writeBytes(script, text);
    }
    ~ProductCopy() { fs::remove_all(folder); }
};

// What the demo's uninstaller carries: the script, the wizard's logos and
// the tool that the uninstall finish list starts from the package.
std::map<std::wstring, std::string> demoUninstallerFiles()
{
    // A listed name missing from the demo is reported here and still enters the result with empty
    // content, so the comparison that uses this map fails as well.
    auto folder = folderOf(kDemoProduct);
    std::map<std::wstring, std::string> files;
    for (const wchar_t* name : {L"\\PackageFiles\\SetupScript.xml", L"\\PackageFiles\\Logo.png",
                                L"\\PackageFiles\\ProgramFiles(x86)\\Halvoria\\Tessaly\\Res\\Logo_Long.bmp",
                                L"\\PackageFiles\\ProgramFiles(x86)\\Halvoria\\Tessaly\\TessalyTool.exe"}) {
        EXPECT_TRUE(folder.count(name));
        files[name] = folder[name];
    }
    return files;
}

// Writes the uninstaller out of the built setup's package as a program of its own; it must stay
// under 3 << 20 bytes (3 MiB) and carry a single package holding only the files
// demoUninstallerFiles lists.
TEST(SetupBuilder, SlimUninstallerHoldsTheScriptTheLogoAndWhatTheUninstallListsUse)
{
    OutputFile out(L"builder_slim.exe");
    OutputFile uninstaller(L"builder_slim_uninstall.exe");
    std::string report;
    // Built on the real engine, so the uninstaller it carries is a real program.
    ASSERT_EQ(0u, buildSetup({kDemoProduct, kEngine, out.path}, &report)) << report;
    size_t resources = 0;
    auto packed = packageOf(out.path, &resources);
    ASSERT_TRUE(packed.count(kUninstallerEntry));
    writeBytes(uninstaller.path, packed[kUninstallerEntry]);

    EXPECT_LT(fs::file_size(uninstaller.path), 3u << 20);
    auto slim = packageOf(uninstaller.path, &resources);
    EXPECT_EQ(1u, resources);
    EXPECT_TRUE(slim == demoUninstallerFiles()) << slim.size() << " entries";
}

TEST(SetupBuilder, SetupAndUninstallerShowTheProductsProperties)
{
    ProductCopy product(L"builder_copyright_product", "<Copyright>\xC2\xA9 2026 Halvoria</Copyright>");
    OutputFile out(L"builder_properties.exe");
    OutputFile uninstaller(L"builder_properties_uninstall.exe");
    std::string report;
    ASSERT_EQ(0u, buildSetup({product.folder, kEngine, out.path}, &report)) << report;
    size_t resources = 0;
    // operator[] gives empty bytes when the uninstaller entry is missing, so the version checks
    // below fail instead of reading a missing key.
    writeBytes(uninstaller.path, packageOf(out.path, &resources)[kUninstallerEntry]);

    const struct {
        const wchar_t* key;
        std::wstring value;
    } expected[] = {
        {L"CompanyName", L"Halvoria"},
        {L"ProductName", L"Tessaly"},
        {L"ProductVersion", L"1.2.0.0"},
        {L"FileVersion", L"1.2.0.0"},
        {L"LegalCopyright", L"\u00A9 2026 Halvoria"},
    };
    // The setup and its uninstaller share every listed string and the fixed version; only
    // FileDescription differs, as checked after the loop.
    for (const fs::path& program : {out.path, uninstaller.path}) {
        for (const auto& row : expected)
            EXPECT_EQ(row.value, versionString(program, row.key))
                << narrow(program.filename().wstring()) << " " << narrow(row.key);
        EXPECT_EQ("1.2.0.0", fixedVersion(program));
    }
    EXPECT_EQ(L"Tessaly Setup", versionString(out.path, L"FileDescription"));
    EXPECT_EQ(L"Tessaly Uninstall", versionString(uninstaller.path, L"FileDescription"));
}

// Most products are versioned with three parts: the strings keep the text,
// the fixed version fills the missing part with 0.
TEST(SetupBuilder, AThreePartVersionIsWrittenAsGivenAndPaddedInTheFixedVersion)
{
    ProductCopy product(L"builder_three_part_product", "<Version>2.4.1</Version>");
    OutputFile out(L"builder_three_part.exe");
    std::string report;
    ASSERT_EQ(0u, buildSetup({product.folder, kEngine, out.path}, &report)) << report;
    EXPECT_EQ(L"2.4.1", versionString(out.path, L"ProductVersion"));
    EXPECT_EQ("2.4.1.0", fixedVersion(out.path));
}

TEST(SetupBuilder, LegalCopyrightOnlyWhenTheScriptGivesOne)
{
    OutputFile out(L"builder_nocopyright.exe");
    std::string report;
    ASSERT_EQ(0u, buildSetup({kDemoProduct, kEngine, out.path}, &report)) << report;
    EXPECT_EQ(L"<none>", versionString(out.path, L"LegalCopyright"));
    EXPECT_EQ(L"Tessaly", versionString(out.path, L"ProductName"));
}

BOOL CALLBACK collectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    auto* names = reinterpret_cast<std::vector<std::wstring>*>(param);
    // Integer ids are recorded as #<number>, the form FindResource also accepts for numbered
    // resources, and string names are copied into the vector.
    names->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name)) : name);
    return TRUE;
}

std::vector<std::wstring> resourceNames(HMODULE module, LPCWSTR type)
{
    std::vector<std::wstring> names;
    EnumResourceNamesW(module, type, collectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

// Returns an empty string when the resource is not found; otherwise the bytes are copied out of
// the loaded module.
std::string resourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name)
{
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return std::string();
    HGLOBAL loaded = LoadResource(module, found);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
}

// An icon file with one 16x16 image of 32 bits per pixel, filled with `shade`.
std::string iconFile(unsigned char shade)
{
    // A 40-byte header, 16*16*4 = 1024 pixel bytes filled below and 64 more bytes left zero, 1128
    // bytes in all.
    std::string image(40 + 16 * 16 * 4 + 16 * 4, '\0');
    const unsigned char header[16] = {40, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0, 1, 0, 32, 0};
    image.replace(0, 16, reinterpret_cast<const char*>(header), 16);
    for (size_t i = 40; i < 40 + 16 * 16 * 4; ++i) image[i] = static_cast<char>(shade);
    // image.size() is 1128 and is stored as its low byte then its high byte, so images up to 65535
    // bytes fit.
    const unsigned char directory[22] = {0,
                                         0,
                                         1,
                                         0,
                                         1,
                                         0,
                                         16,
                                         16,
                                         0,
                                         0,
                                         1,
                                         0,
                                         32,
                                         0,
                                         static_cast<unsigned char>(image.size()),
                                         static_cast<unsigned char>(image.size() >> 8),
                                         0,
                                         0,
                                         22,
                                         0,
                                         0,
                                         0};
    return std::string(reinterpret_cast<const char*>(directory), 22) + image;
}

// Building with an icon must keep the engine's group names, drop all of the engine's images and
// leave one image whose bytes equal the file's image; the group then holds a 6-byte header and one
// 14-byte entry.
TEST(SetupBuilder, IconReplacesTheEnginesIconGroup)
{
    fs::path icon = fs::absolute(L"builder_product.ico");
    const std::string ico = iconFile(0x5A);
    writeBytes(icon, ico);
    OutputFile out(L"builder_icon.exe");
    SetupBuildRequest request(kDemoProduct, kEngine, out.path);
    request.icon = icon;
    std::string report;
    ASSERT_EQ(0u, buildSetup(request, &report)) << report;

    UniqueModule engine(LoadLibraryExW(kEngine, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    UniqueModule built(LoadLibraryExW(out.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(engine && built);
    auto engineGroups = resourceNames(engine.get(), RT_GROUP_ICON);
    auto groups = resourceNames(built.get(), RT_GROUP_ICON);
    ASSERT_FALSE(engineGroups.empty());
    ASSERT_EQ(engineGroups, groups) << "the group keeps its name";
    auto icons = resourceNames(built.get(), RT_ICON);
    ASSERT_EQ(1u, icons.size()) << "the engine's own images are gone";

    // The group is read by the number 128; if the engine's group used another id the lookup would
    // return empty and the size check would fail.
    std::string group = resourceBytes(built.get(), RT_GROUP_ICON, MAKEINTRESOURCEW(128));
    ASSERT_EQ(6u + 14u, group.size());
    EXPECT_EQ(ico.substr(0, 6), group.substr(0, 6));
    // The header and the entry's first 12 bytes match the file's directory; the group's entry ends
    // in a 2-byte resource id instead of the file's offset.
    EXPECT_EQ(ico.substr(6, 12), group.substr(6, 12));
    // Little-endian, byte 18 is the low part; for example bytes 0x02 0x00 give id 2, which
    // collectName lists as #2.
    unsigned id = static_cast<unsigned char>(group[18]) | (static_cast<unsigned char>(group[19]) << 8);
    EXPECT_EQ(L"#" + std::to_wstring(id), icons[0]);
    EXPECT_EQ(ico.substr(22), resourceBytes(built.get(), RT_ICON, MAKEINTRESOURCEW(id)));
    // The shell draws it: the first icon of the file is the new image.
    HICON drawn = nullptr;
    // Asks for one small icon at index 0 and expects one back, so the shell finds a first icon it
    // can draw.
    EXPECT_EQ(1u, ExtractIconExW(out.path.c_str(), 0, nullptr, &drawn, 1));
    if (drawn) DestroyIcon(drawn);
    fs::remove(icon);
}

// Bytes that are not an icon file stop the build with BadIcon before any output exists.
TEST(SetupBuilder, RefusesAnIconFileThatIsNone)
{
    fs::path icon = fs::absolute(L"builder_not.ico");
    writeBytes(icon, "GIF89a not an icon");
    OutputFile out(L"builder_badicon.exe");
    SetupBuildRequest request(kDemoProduct, kEngine, out.path);
    request.icon = icon;
    std::string report;
    EXPECT_EQ(buildcode::BadIcon, buildSetup(request, &report));
    EXPECT_NE(std::string::npos, report.find("not an icon file")) << report;
    EXPECT_FALSE(fs::exists(out.path));
    fs::remove(icon);
}

TEST(SetupBuilder, EngineIsLargeAddressAware)
{
    std::string bytes = readFile(kEngine);
    ASSERT_GT(bytes.size(), 0x40u);
    // The DOS header keeps the offset of the PE headers at 0x3c; the check below ensures the
    // 32-bit NT headers fit inside the file before they are read.
    uint32_t pe = *reinterpret_cast<const uint32_t*>(&bytes[0x3c]);
    ASSERT_LT(pe + sizeof(IMAGE_NT_HEADERS32), bytes.size());
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS32*>(&bytes[pe]);
    EXPECT_TRUE(headers->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
}

// The checker's warnings about the script of `product`.
std::string checkerWarnings(const fs::path& product)
{
    // Returns <unreadable> when checkFile gives a nonzero status, otherwise the message of every
    // finding that is not an error, one per line.
    CheckFindings findings;
    ScriptChecker checker;
    // The folder is given before checkFile; the big-package cases below depend on the checker
    // seeing the product's files.
    checker.setProductFolder(product.wstring());
    fs::path script = product / L"PackageFiles" / L"SetupScript.xml";
    if (checker.checkFile(script.c_str(), findings) != 0) return "<unreadable>";
    std::string warnings;
    for (const CheckFinding& finding : findings)
        if (!finding.error) warnings += finding.message + "\n";
    return warnings;
}

// The warning about copying the whole setup must appear only when the script copies $(srcexe) and
// the package is big, and it must then suggest the $(srcroot) path to the packaged uninstaller.
TEST(SetupBuilder, CheckerWarnsAboutCopyingTheWholeSetupOfABigPackage)
{
    const std::string uninstaller = "<File Src=\"$(PackageDir)\\Uninstall.exe\"";
    const struct {
        const char* name;
        bool big;
        bool copiesSetup;
        bool warns;
    } cases[] = {
        {"big package, $(srcexe)", true, true, true},
        {"small package, $(srcexe)", false, true, false},
        {"big package, slim uninstaller", true, false, false},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy under the same name; the copy from the previous pass
        // was removed by its destructor.
        ProductCopy product(L"builder_srcexe_product", "");
        fs::path script = product.folder / L"PackageFiles" / L"SetupScript.xml";
        std::string text = readFile(script);
        ASSERT_NE(std::string::npos, text.find(uninstaller));
        if (c.copiesSetup)
            text.replace(text.find(uninstaller), uninstaller.size(), "<File Src=\"$(srcexe)\"");
        writeBytes(script, text);
        // 5 << 20 bytes (5 MiB) of filler makes the package count as big for the checker.
        if (c.big)
            writeBytes(product.folder / L"PackageFiles" / L"Components" / L"Big.dat",
                       std::string(5 << 20, 'b'));

        std::string warnings = checkerWarnings(product.folder);
        bool warned = warnings.find("copies the whole setup") != std::string::npos;
        EXPECT_EQ(c.warns, warned) << c.name << ":\n" << warnings;
        if (warned) {
            EXPECT_NE(std::string::npos, warnings.find("write Src=\"$(srcroot)PackageFiles\\Uninstall.exe\""))
                << warnings;
        }
    }
}

TEST(SetupBuilder, ScriptCopyingTheWholeSetupStillBuildsWithoutAnUninstaller)
{
    // With $(srcexe) in place of the packaged uninstaller the builder adds no uninstaller, so the
    // package equals the copied folder exactly.
    ProductCopy product(L"builder_srcexe_build", "");
    fs::path script = product.folder / L"PackageFiles" / L"SetupScript.xml";
    std::string text = readFile(script);
    const std::string uninstaller = "$(PackageDir)\\Uninstall.exe";
    text.replace(text.find(uninstaller), uninstaller.size(), "$(srcexe)");
    writeBytes(script, text);
    OutputFile out(L"builder_srcexe.exe");
    std::string report;
    ASSERT_EQ(0u, buildSetup({product.folder, kEngine, out.path}, &report)) << report;
    size_t resources = 0;
    EXPECT_TRUE(packageOf(out.path, &resources) == folderOf(product.folder));
}

// The files the engine extracts from a compressed setup, as folderOf names them.
std::map<std::wstring, std::string> extractedOf(const fs::path& program, appended::Outcome* outcome)
{
    // Extracts into a fresh workspace and reads it back with folderOf, so keys match packageOf's;
    // the workspace is removed afterwards and *outcome keeps the extractor's result.
    fs::path workspace = fs::absolute(L"builder_workspace");
    fs::remove_all(workspace);
    fs::create_directories(workspace);
    *outcome = appended::extractAppendedPackage(program.c_str(), workspace.c_str());
    std::map<std::wstring, std::string> files = folderOf(workspace);
    fs::remove_all(workspace);
    return files;
}

// With store off, the package is appended after the image instead of stored as a resource:
// packageOf finds nothing, the extractor finds the folder plus the uninstaller, and the version
// strings are still present; the uninstaller inside is built the same way.
TEST(SetupBuilder, CompressedSetupCarriesTheFolderAndTheUninstallerAfterItsImage)
{
    OutputFile out(L"builder_compressed.exe");
    SetupBuildRequest request(kDemoProduct, kEngine, out.path);
    request.store = false;
    std::string report;
    ASSERT_EQ(0u, buildSetup(request, &report)) << report;
    size_t resources = 0;
    EXPECT_TRUE(packageOf(out.path, &resources).empty()) << "no package resource in the compressed form";

    // Starts as Failed, so the check passes only when the extractor itself reports Extracted.
    appended::Outcome outcome = appended::Outcome::Failed;
    auto extracted = extractedOf(out.path, &outcome);
    ASSERT_EQ(appended::Outcome::Extracted, outcome);
    EXPECT_TRUE(extracted.count(kUninstallerEntry));
    EXPECT_TRUE(withoutUninstaller(extracted) == folderOf(kDemoProduct));
    EXPECT_EQ(L"Tessaly Setup", versionString(out.path, L"FileDescription"));

    // The uninstaller is compressed too.
    OutputFile uninstaller(L"builder_compressed_uninstall.exe");
    writeBytes(uninstaller.path, extracted[kUninstallerEntry]);
    EXPECT_TRUE(packageOf(uninstaller.path, &resources).empty());
    EXPECT_TRUE(extractedOf(uninstaller.path, &outcome) == demoUninstallerFiles());
    EXPECT_EQ(appended::Outcome::Extracted, outcome);
    EXPECT_EQ(L"Tessaly Uninstall", versionString(uninstaller.path, L"FileDescription"));
}

} // namespace

// Packing must refuse a folder holding a file too big for the stored form, name that file in the
// error and leave the blob empty.
TEST(SetupBuilder, FolderTooBigForTheStoredFormIsRefusedByName)
{
    fs::path product = fs::absolute(L"builder_big_product");
    fs::remove_all(product);
    fs::create_directories(product / L"PackageFiles");
    {
        // Sparse where the file system allows it: nothing is read before the refusal.
        std::ofstream(product / L"PackageFiles" / L"small.txt") << "abc";
        // huge.img is made 600 << 20 bytes (600 MiB) by moving the end of file; the block closes
        // the handle before packing starts.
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
