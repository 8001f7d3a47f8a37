/*
 * Tests the name rules shared by the packager and the package reader. windowsNameProblem judges
 * one UTF-8 name, packagenames::nameProblem judges one name given as code-page bytes, and
 * pathProblem judges a relative path part by part and as a whole. checkPayloadName turns a refusal
 * into an error naming the file. The checks return an empty string when Windows can hold the name,
 * otherwise a short reason.
 */
#include "tools/packager/PayloadNames.h"
#include "package/PackageNames.h"

#include <cwchar>

#include <gtest/gtest.h>

namespace {

TEST(PayloadNames, NamesWindowsCannotHoldAreRefusedWithTheReason)
{
    // 255 characters is the longest allowed name, and 256 is one over.
    const std::string n255(255, 'x'), n256(256, 'x');
    // Device names are refused in any case, with or without an extension, and with a space before
    // the dot. This includes CONIN$, CONOUT$ and COM with a superscript digit. Near misses such as
    // CONSOLE, COM10, LPT0, nul_device and CONIN pass.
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
        {".", "a relative name (. or ..)"},
        {"..", "a relative name (. or ..)"},
        {"CONIN$", "a device name"},
        {"conout$.txt", "a device name"},
        {"COM\u00b9.txt", "a device name"},
        {"CON .txt", "a device name"},
        {"CONIN", ""},
        {n255.c_str(), ""},
        {n256.c_str(), "longer than 255 characters"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.problem, windowsNameProblem(c.name)) << "\"" << c.name << "\"";
}

// The readers and the writers share the rule; a path below the workspace is
// checked part by part and as a whole.
TEST(PayloadNames, PathsAreCheckedPartByPartAndWhole)
{
    // A leading, trailing or doubled backslash each produces an empty part, and a forward slash is
    // refused as a character.
    const struct {
        const wchar_t* path;
        const char* problem;
    } cases[] = {
        {L"PackageFiles\\a.txt", ""},
        {L"PackageFiles\\..\\a.txt", "a relative name (. or ..)"},
        {L"\\PackageFiles\\a.txt", "an empty name"},
        {L"PackageFiles\\", "an empty name"},
        {L"PackageFiles\\\\a.txt", "an empty name"},
        {L"C:\\a.txt", "the character :"},
        {L"PackageFiles\\aux\\a.txt", "a device name"},
        {L"PackageFiles/a.txt", "the character /"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.problem, packagenames::pathProblem(c.path, wcslen(c.path))) << c.problem;
    std::wstring longest = L"PackageFiles";
    while (longest.size() + 11 <= packagenames::MaxPathLength) longest += L"\\abcdefghij";
    longest.resize(packagenames::MaxPathLength, L'x');
    // A path of exactly MaxPathLength characters passes, and one more character is refused.
    EXPECT_EQ("", packagenames::pathProblem(longest.data(), longest.size()));
    longest += L'x';
    EXPECT_EQ("a path longer than 259 characters", packagenames::pathProblem(longest.data(), longest.size()));
}

// Names handed over as code-page bytes: the second byte of a double-byte
// character may look like \ or | (Big5 "\xA5\x7C"), and is not a character.
TEST(PayloadNames, CodePageBytesKeepDoubleByteCharacters)
{
    // Both double-byte characters have a second byte equal to | or \, yet the name passes.
    const std::string big5 = "\xA5\x7C\xB3\x5C.txt";
    EXPECT_EQ("", packagenames::nameProblem(big5.data(), big5.size()));
    const std::string pipe = "a|b.txt", device = "nul.txt", dots = "..";
    EXPECT_EQ("the character |", packagenames::nameProblem(pipe.data(), pipe.size()));
    EXPECT_EQ("a device name", packagenames::nameProblem(device.data(), device.size()));
    EXPECT_EQ("a relative name (. or ..)", packagenames::nameProblem(dots.data(), dots.size()));
}

TEST(PayloadNames, TheRefusalNamesTheFile)
{
    std::string error;
    EXPECT_TRUE(checkPayloadName(std::filesystem::u8path("product/PackageFiles/LICENSE.txt"), &error));
    EXPECT_TRUE(error.empty());
    // The error quotes the last path component rather than the whole path, with the reason in
    // parentheses.
    EXPECT_FALSE(checkPayloadName(std::filesystem::u8path("product/PackageFiles/LICENSE."), &error));
    EXPECT_NE(std::string::npos, error.find("\"LICENSE.\" (a trailing dot)")) << error;
}

} // namespace
