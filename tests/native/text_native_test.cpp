// Text values, code pages and the run-time shims of the native build.
#include "platform/CodePages.h"
#include "platform/TextFunctions.h"
#include "platform/TextValue.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cwchar>
#include <string>

// Assigning a value its own narrow text read that text after freeing it.
TEST(TextValue, NarrowSelfAssignmentKeepsTheText)
{
    TextValue value(L"Program Files\\Caf\xE9");
    value = value.ansi();
    EXPECT_STREQ(L"Program Files\\Caf\xE9", value.wide());
    value = value.coded(); // UTF-8 read as ANSI: each byte one character
    EXPECT_STREQ(L"Program Files\\Caf\xC3\xA9", value.wide());
    TextValue empty;
    empty = empty.ansi();
    EXPECT_TRUE(empty.empty());
}

TEST(CodePages, RoundTripsAndReplacements)
{
    const struct {
        const wchar_t* wide;
        uint32_t codePage;
        const char* narrow;
        bool exact;
    } cases[] = {
        {L"caf\xE9", kUtf8CodePage, "caf\xC3\xA9", true},
        {L"\x4E34\x65F6", kUtf8CodePage, "\xE4\xB8\xB4\xE6\x97\xB6", true},
        {L"\x4E34\x65F6", 936, "\xC1\xD9\xCA\xB1", true},
        {L"caf\xE9", kAnsiCodePage, "caf\xE9", true},
        {L"\x4E34", kAnsiCodePage, "?", false},
        {L"\xD55C", 936, "?", false},
    };
    for (const auto& c : cases) {
        char* narrow = encodeText(c.wide, c.codePage);
        ASSERT_NE(nullptr, narrow) << c.codePage;
        EXPECT_STREQ(c.narrow, narrow) << c.codePage;
        free(narrow);
        char* exact = encodeTextExactly(c.wide, c.codePage);
        EXPECT_EQ(c.exact, exact != nullptr) << c.codePage;
        free(exact);
        if (c.exact) {
            wchar_t* back = decodeText(c.narrow, c.codePage);
            ASSERT_NE(nullptr, back);
            EXPECT_STREQ(c.wide, back);
            free(back);
        }
    }
    wchar_t* broken = decodeText("a\xE9z", kUtf8CodePage);
    ASSERT_NE(nullptr, broken);
    EXPECT_STREQ(L"a\xFFFDz", broken);
    free(broken);
    EXPECT_EQ(nullptr, decodeText("x", 12345));
}

// Formatting reports a cut as the Windows run-time does, and %s in a wide
// format takes a wide argument.
TEST(TextFunctions, FormattingAsOnWindows)
{
    char narrow[4];
    EXPECT_EQ(1, formatText(narrow, sizeof narrow, "%s", "abc"));
    EXPECT_STREQ("abc", narrow);
    EXPECT_EQ(0, formatText(narrow, sizeof narrow, "%d", 1234));
    EXPECT_EQ('\0', narrow[3]);
    wchar_t wide[32];
    EXPECT_EQ(1, formatWideText(wide, 32, L"%sOrviktaPackage_%08X\\", L"C:\\T\\", 0xABCDu));
    EXPECT_STREQ(L"C:\\T\\OrviktaPackage_0000ABCD\\", wide);
    EXPECT_EQ(0, formatWideText(wide, 4, L"%s", L"abcd"));
    EXPECT_EQ(0, compareTextNoCase("Gbk", "gBK"));
    EXPECT_NE(0, compareWideTextNoCase(L"\xC9", L"\xE9")); // ASCII letters only
}
