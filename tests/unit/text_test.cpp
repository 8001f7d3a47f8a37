/*
 * Unit tests that fix the contracts of the bounded text and byte helpers and of TextValue: which
 * calls return 1 or 0, what a destination holds after a cut, when a TextValue changes its code
 * page, and how replaceAll and self-assignment behave. Each test builds its own buffers and
 * values, so the tests share no state and may run in any order.
 */
#include "platform/TextFunctions.h"
#include "platform/TextValue.h"
#include "platform/ResultCodes.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>

TEST(BoundedText, CopyCutsAtCapacityAndTerminates)
{
    char buf[5];
    // Five slots hold four of the seven letters plus the terminator, and the cut still counts as
    // success (1).
    EXPECT_EQ(1, copyText(buf, sizeof buf, "abcdefg"));
    EXPECT_STREQ("abcd", buf);
    // A zero capacity, a null destination or a null source is refused with 0.
    EXPECT_EQ(0, copyText(buf, 0, "x"));
    EXPECT_EQ(0, copyText(nullptr, 5, "x"));
    EXPECT_EQ(0, copyText(buf, 5, nullptr));
}

TEST(BoundedText, AppendIntoFullBufferChangesNothing)
{
    wchar_t buf[5] = L"abcd";
    // Four characters and the terminator already fill all five slots, so nothing fits; the call
    // still reports 1 and the text stays as it was.
    EXPECT_EQ(1, appendWideText(buf, 5, L"xyz"));
    EXPECT_STREQ(L"abcd", buf);
    wchar_t unterminated[3] = {L'a', L'b', L'c'};
    // There is no terminator within the capacity, so the current length cannot be found and the
    // append is refused with 0.
    EXPECT_EQ(0, appendWideText(unterminated, 3, L"x"));
    wchar_t part[6] = L"ab";
    // Two characters used of six slots leave room for three more: "cde" is appended and "fg" is
    // dropped, still with result 1.
    EXPECT_EQ(1, appendWideText(part, 6, L"cdefg"));
    EXPECT_STREQ(L"abcde", part);
}

TEST(BoundedText, FormatReportsCutOutput)
{
    char buf[4];
    EXPECT_EQ(1, formatText(buf, 4, "%d", 123));
    EXPECT_STREQ("123", buf);
    // Unlike copyText, formatText reports a cut: 1234 needs five slots in a four-slot buffer, so
    // it returns 0 and the buffer holds the first three digits.
    EXPECT_EQ(0, formatText(buf, 4, "%d", 1234));
    EXPECT_STREQ("123", buf);
    wchar_t wbuf[12];
    // %08X pads 0x4A3F to eight hex digits, so the result needs nine of the twelve slots with its
    // terminator.
    EXPECT_EQ(1, formatWideText(wbuf, 12, L"%08X", 0x4A3Fu));
    EXPECT_STREQ(L"00004A3F", wbuf);
    EXPECT_EQ(0, formatText(buf, 0, "x"));
}

TEST(BoundedText, CompareAndLower)
{
    // A null string compares equal to an empty one.
    EXPECT_EQ(0, compareTextNoCase(nullptr, ""));
    EXPECT_EQ(0, compareWideTextNoCase(L"Uninstall.EXE", L"uninstall.exe"));
    EXPECT_NE(0, compareTextNoCase("a", "b"));
    wchar_t t[] = L"ABC\x00C4Z";
    // Only the first three characters are lowered; Z lies past the count and stays upper case, and
    // the non-ASCII character is kept as it is.
    lowerAsciiWide(t, 3);
    EXPECT_STREQ(L"abc\x00C4Z", t);
}

TEST(BoundedBytes, CopyFillAndCopyOut)
{
    unsigned char small[3] = {1, 2, 3};
    // Four bytes cannot go into three, so the call returns 0 and the destination is zeroed rather
    // than left partly filled.
    EXPECT_EQ(0, copyBytes(small, 3, "abcd", 4));
    EXPECT_EQ(0, small[0] | small[1] | small[2]);
    EXPECT_EQ(1, copyBytes(small, 3, "ab", 2));
    EXPECT_EQ('a', small[0]);
    // Copying zero bytes from null to null is a valid empty copy.
    EXPECT_EQ(1, copyBytes(nullptr, 0, nullptr, 0));

    uint32_t cap = 0;
    // With a null destination the call only reports the needed size through cap.
    EXPECT_EQ(rc::Ok, copyBytesOut("abcd", 4, nullptr, &cap));
    EXPECT_EQ(4u, cap);
    char out[2];
    cap = 2;
    // A capacity of 2 is too small, and cap comes back as the needed 4 so the caller can retry
    // with a big enough buffer.
    EXPECT_EQ(rc::BufferTooSmall, copyBytesOut("abcd", 4, out, &cap));
    EXPECT_EQ(4u, cap);
    EXPECT_EQ(rc::MissingArgument, copyBytesOut("abcd", 4, out, nullptr));
}

TEST(TextValue, EmptyAndAppend)
{
    TextValue v(L"abc");
    v.render(936);
    // Appending empty text changes nothing, so the code page stays 936 and does not take the 65001
    // passed here.
    v.appendWide(L"", 65001);
    EXPECT_STREQ(L"abc", v.wide());
    EXPECT_EQ(936u, v.codePage());
    v = L"";
    EXPECT_TRUE(v.empty());
    // An empty value still gives empty narrow strings, never null.
    EXPECT_STREQ("", v.ansi());
    EXPECT_STREQ("", v.coded());
    // Assigning new text drops the earlier render, so the code page goes back to 65001.
    EXPECT_EQ(65001u, v.codePage());
}

TEST(TextValue, IntegerReadsInAllForms)
{
    // An integer becomes its decimal text, and that text reads the same in the wide, ANSI and
    // coded forms.
    TextValue v(-5);
    EXPECT_STREQ(L"-5", v.wide());
    EXPECT_STREQ("-5", v.ansi());
    EXPECT_STREQ("-5", v.coded());
}

TEST(TextValue, ReplaceAllNeverRescansReplacement)
{
    TextValue v(L"Copy $[src] to $[src]");
    v.replaceAll(L"$[src]", L"C:\\a");
    EXPECT_STREQ(L"Copy C:\\a to C:\\a", v.wide());

    TextValue a(L"aaa");
    // The scan resumes after each inserted replacement, so three a become six instead of growing
    // without end.
    a.replaceAll(L"a", L"aa");
    EXPECT_STREQ(L"aaaaaa", a.wide());

    TextValue c(L"x $[src]");
    // Matching is case-sensitive, so $[Src] leaves $[src] alone.
    c.replaceAll(L"$[Src]", L"y");
    EXPECT_STREQ(L"x $[src]", c.wide());

    TextValue all(L"abab");
    all.replaceAll(L"ab", L"");
    EXPECT_TRUE(all.empty());
}

TEST(TextValue, RenderInOtherCodePageAndBack)
{
    TextValue v(L"\x4E2D\x6587"); // 中文
    // render encodes the wide text in code page 936 and records that code page for coded().
    ASSERT_TRUE(v.render(936));
    EXPECT_EQ(936u, v.codePage());
    EXPECT_STREQ("\xD6\xD0\xCE\xC4", v.coded());
    // Appending encodes the whole value again in code page 65001, so coded() now returns the new
    // bytes.
    v += L"!";
    EXPECT_EQ(65001u, v.codePage());
    EXPECT_STREQ("\xE4\xB8\xAD\xE6\x96\x87!", v.coded());
    TextValue empty;
    // An empty value has nothing to render, so render returns false.
    EXPECT_FALSE(empty.render(936));
}

TEST(TextValue, NarrowSourcesAndCopies)
{
    // The bytes are read in code page 936 and decoded into the wide text.
    TextValue gbk("\xD6\xD0", 936, 65001);
    EXPECT_STREQ(L"\x4E2D", gbk.wide());
    TextValue copy(gbk);
    // Appending a value to itself doubles its text.
    copy += copy;
    EXPECT_STREQ(L"\x4E2D\x4E2D", copy.wide());
    copy = copy;
    EXPECT_STREQ(L"\x4E2D\x4E2D", copy.wide());
    // A character outside the ANSI code page still converts (default character).
    TextValue greek(L"\x03A9");
    EXPECT_FALSE(greek.empty());
}

// Assigning a value its own narrow text: the old text may be freed only once
// the copy is made (the native tests show the read of freed memory under
// AddressSanitizer; here the heap's own bookkeeping in freed blocks shows it).
TEST(TextValue, NarrowSelfAssignmentKeepsTheText)
{
    // The texts differ in length, and one holds a non-ASCII letter, so each self-assignment copies
    // a block of a different size.
    for (const wchar_t* text :
         {L"C:\\Program Files\\Orvikta", L"x", L"Caf\xE9 and more text than a heap header"}) {
        TextValue value(text);
        // The value is assigned from its own ansi() buffer, and the wide text must come through
        // unchanged.
        value = value.ansi();
        EXPECT_STREQ(text, value.wide());
        TextValue coded(text, CP_ACP); // coded in the ANSI code page: the same bytes
        // The same self-assignment, this time through the buffer returned by coded().
        coded = coded.coded();
        EXPECT_STREQ(text, coded.wide());
    }
}
