// setup.exe imports statically only DLLs Windows never looks for beside the
// program (tests/support/KnownDlls.h); its import table is read with the
// setup builder's portable PE reader.
#include "tests/support/KnownDlls.h"
#include "tools/setupbuilder/PeImage.h"

#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> importsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    ResourceBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    PeImage image;
    std::string error;
    std::vector<std::string> names;
    if (!image.read(bytes, &error)) {
        ADD_FAILURE() << path << ": " << error;
        return names;
    }
    EXPECT_TRUE(image.importedLibraries(&names)) << path;
    return names;
}

} // namespace

TEST(EngineImports, OnlyKnownDlls)
{
    const std::vector<std::string> names = importsOf(ORV_ENGINE_DIR "/setup.exe");
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        EXPECT_TRUE(knowndlls::isAllowedImport(name))
            << name << " is no KnownDLL: Windows looks for it beside setup.exe first";
    }
}

// The check sees what it must refuse: the planting test's probe imports msimg32.dll.
TEST(EngineImports, ReaderFindsANonKnownDll)
{
    const std::vector<std::string> names = importsOf(ORV_ENGINE_DIR "/planted/planted_probe.exe");
    bool msimg32 = false;
    for (const std::string& name : names) msimg32 = msimg32 || name == "MSIMG32.DLL" || name == "msimg32.dll";
    EXPECT_TRUE(msimg32);
    EXPECT_FALSE(knowndlls::isAllowedImport("VERSION.dll"));
    EXPECT_FALSE(knowndlls::isAllowedImport("msimg32"));
    EXPECT_TRUE(knowndlls::isAllowedImport("SHELL32.dll"));
}
