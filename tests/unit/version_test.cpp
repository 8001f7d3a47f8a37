/*
 * Unit tests that fix how version texts become ProductVersion parts, how two versions compare and
 * how one packs into 64 bits. parseVersion accepts exactly four parts; parseProductVersion accepts
 * one to four, fills the missing ones with zero, and agrees with parseVersion on every four-part
 * text the shared table accepts. A part above 16 bits keeps only its low 16 bits, and a number
 * beyond the long range first saturates.
 */
#include "platform/ProductVersion.h"

#include <gtest/gtest.h>

namespace {

// One table row holds the text, the expected return (0 or -1) and the parts expected on success.
struct ParseCase {
    const wchar_t* text;
    int result;
    ProductVersion version;
};

// Commas count as dots and spaces around parts are skipped; signs, non-ASCII digits, empty parts
// and trailing text are refused. For example, 70000 keeps 70000 - 65536 = 4464.
const ParseCase kParseCases[] = {
    {L"6.2.5.6", 0, {6, 2, 5, 6}},
    {L"6, 2, 5, 6", 0, {6, 2, 5, 6}},
    {L"6,2,5,5", 0, {6, 2, 5, 5}},
    {L" 1 . 2 . 3 . 4 ", 0, {1, 2, 3, 4}},
    {L"0.0.0.0", 0, {0, 0, 0, 0}},
    {L"1.2.3.70000", 0, {1, 2, 3, 4464}},
    {L"65535.65536.131071.007", 0, {65535, 0, 65535, 7}},
    {L"99999999999999999999.1.1.1", 0, {65535, 1, 1, 1}}, // saturates like wcstol
    {L"1.,2.3", -1, {}},                                  // "," is a dot: adjacent dots
    {L"6.2.5", -1, {}},
    {L"6.2.5.6.1", -1, {}},
    {L"ver6.2.5.6", -1, {}},
    {L"6..2.5.6", -1, {}},
    {L".1.2.3", -1, {}},
    {L"1.2.3.", -1, {}},
    {L"6.2.5.6 beta", -1, {}},
    {L"1.2.3.-4", -1, {}},
    {L"1.2.3.+4", -1, {}},
    {L"1.2.3.\x0664", -1, {}}, // Arabic-Indic digit is not a decimal digit here
    {L"", -1, {}},
    {L"   ", -1, {}},
    {L"...", -1, {}},
};

TEST(ParseVersion, Cases)
{
    for (const ParseCase& c : kParseCases) {
        // Failing rows expect all-zero parts, so seeding with 9 shows that a failed parse clears
        // the output.
        ProductVersion v{9, 9, 9, 9};
        EXPECT_EQ(c.result, parseVersion(c.text, &v)) << c.text;
        EXPECT_EQ(c.version.major, v.major) << c.text;
        EXPECT_EQ(c.version.minor, v.minor) << c.text;
        EXPECT_EQ(c.version.build, v.build) << c.text;
        EXPECT_EQ(c.version.revision, v.revision) << c.text;
    }
}

// The product's own version: one to four parts; a four-part text reads as
// parseVersion reads it.
TEST(ParseProductVersion, Cases)
{
    const ParseCase cases[] = {
        {L"2.4.1", 0, {2, 4, 1, 0}},
        {L"2.5", 0, {2, 5, 0, 0}},
        {L"7", 0, {7, 0, 0, 0}},
        {L" 2, 4, 1 ", 0, {2, 4, 1, 0}},
        {L"1.2.3.70000", 0, {1, 2, 3, 4464}},
        {L"6.2.5.6.1", -1, {}},
        {L"2.4.", -1, {}},
        {L".2", -1, {}},
        {L"2..4", -1, {}},
        {L"v2", -1, {}},
        {L"", -1, {}},
        {L" ", -1, {}},
    };
    for (const ParseCase& c : cases) {
        ProductVersion v{9, 9, 9, 9};
        EXPECT_EQ(c.result, parseProductVersion(c.text, &v)) << c.text;
        // Comparing packed values checks all four parts at once.
        EXPECT_EQ(packVersion(c.version), packVersion(v)) << c.text;
    }
    // Every four-part text that parseVersion accepts must give parseProductVersion the same parts.
    for (const ParseCase& c : kParseCases) {
        ProductVersion v{9, 9, 9, 9};
        if (c.result == 0) EXPECT_EQ(0, parseProductVersion(c.text, &v)) << c.text;
        if (c.result == 0) EXPECT_EQ(packVersion(c.version), packVersion(v)) << c.text;
    }
}

TEST(ParseVersion, MissingArguments)
{
    ProductVersion v{1, 1, 1, 1};
    EXPECT_EQ(-1, parseVersion(nullptr, &v));
    // A null text fails and still clears the output.
    EXPECT_EQ(0u, v.major);
    EXPECT_EQ(-1, parseVersion(L"1.2.3.4", nullptr));
}

struct CompareCase {
    ProductVersion a, b;
    int result;
};

// Parts compare from major down, so a higher major wins whatever the lower parts hold.
const CompareCase kCompareCases[] = {
    {{6, 2, 5, 6}, {6, 2, 5, 6}, 0},     {{6, 2, 5, 10}, {6, 2, 5, 6}, 1}, // numbers, not text
    {{6, 2, 5, 5}, {6, 2, 5, 6}, -1},    {{1, 0, 0, 0}, {0, 65535, 65535, 65535}, 1},
    {{0, 0, 1, 0}, {0, 0, 0, 65535}, 1}, {{65535, 0, 0, 0}, {1, 0, 0, 0}, 1}, // top part compares unsigned
    {{0, 0, 0, 0}, {0, 0, 0, 1}, -1},
};

TEST(CompareVersions, Cases)
{
    for (const CompareCase& c : kCompareCases) {
        EXPECT_EQ(c.result, compareVersions(c.a, c.b));
        // Swapping the arguments must negate the result, so each row checks symmetry too.
        EXPECT_EQ(-c.result, compareVersions(c.b, c.a));
    }
}

TEST(PackVersion, PartsInTheirSixteenBitSlots)
{
    // Major fills the top 16 bits and revision the lowest 16 bits.
    EXPECT_EQ(0x0006000200050006ull, packVersion({6, 2, 5, 6}));
    EXPECT_EQ(0xFFFF000000000001ull, packVersion({65535, 0, 0, 1}));
}

} // namespace
