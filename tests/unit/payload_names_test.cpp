#include "tools/packager/PayloadNames.h"

#include <gtest/gtest.h>

namespace {

TEST(PayloadNames, NamesWindowsCannotHoldAreRefusedWithTheReason)
{
    const struct {
        const char* name;
        const char* problem; // empty: Windows holds it
    } cases[] = {
        {"LICENSE", ""},
        {"LICENSE.txt", ""},
        {".hidden", ""},
        {"a b.txt", ""},
        {"CONSOLE.txt", ""},
        {"COM10", ""},
        {"LPT0.txt", ""},
        {"nul_device", ""},
        {"说明.txt", ""},
        {"LICENSE.", "a trailing dot"},
        {"notes..", "a trailing dot"},
        {"readme ", "a trailing space"},
        {"CON", "a device name"},
        {"con.txt", "a device name"},
        {"Nul.tar.gz", "a device name"},
        {"AUX", "a device name"},
        {"prn.log", "a device name"},
        {"COM1", "a device name"},
        {"com9.dat", "a device name"},
        {"LPT1", "a device name"},
        {"lpt9.txt", "a device name"},
        {"a<b", "the character <"},
        {"a>b", "the character >"},
        {"c:d", "the character :"},
        {"say\"hi\"", "the character \""},
        {"a|b", "the character |"},
        {"what?", "the character ?"},
        {"*.dll", "the character *"},
        {"back\\slash", "the character \\"},
        {"tab\there", "a control character"},
        {"", "an empty name"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.problem, windowsNameProblem(c.name)) << "\"" << c.name << "\"";
}

TEST(PayloadNames, TheRefusalNamesTheFile)
{
    std::string error;
    EXPECT_TRUE(checkPayloadName(std::filesystem::u8path("product/PackageFiles/LICENSE.txt"), &error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(checkPayloadName(std::filesystem::u8path("product/PackageFiles/LICENSE."), &error));
    EXPECT_NE(std::string::npos, error.find("\"LICENSE.\" (a trailing dot)")) << error;
}

} // namespace
