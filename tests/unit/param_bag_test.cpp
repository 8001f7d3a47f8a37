/*
 * Tests ParamBag, a fixed-capacity store of byte values under numeric keys. Each record costs six
 * header bytes plus its value, and setting an existing key replaces its record. Passing null data
 * removes the key's record. get reports sizes through a length that is both input and output.
 */
#include "app/ParamBag.h"
#include "platform/ResultCodes.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

TEST(ParamBag, CapacityCountsSixHeaderBytesPerRecord)
{
    struct Case {
        uint32_t length;
        uint32_t result;
    } cases[] = {{2042, rc::Ok}, {2043, rc::OutOfMemory}, {0xFFFFFFFF, rc::OutOfMemory}};
    std::vector<unsigned char> value(2043, 0x41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ParamBag bag(2048);
        EXPECT_EQ(c.result, bag.set(7, value.data(), c.length));
        // A failed set stores nothing.
        EXPECT_EQ(c.result == rc::Ok ? 2048u : 0u, bag.usedBytes());
    }
}

TEST(ParamBag, SameKeyReplacesAndLaterRecordsMoveDown)
{
    ParamBag bag(2048);
    uint32_t a = 1, b = 2;
    const char text[] = "dialog";
    ASSERT_EQ(rc::Ok, bag.set(20, &a, 4));
    ASSERT_EQ(rc::Ok, bag.set(21, text, sizeof text));
    ASSERT_EQ(rc::Ok, bag.set(20, &b, 4));
    // The first record for key 20 costs 4 + 6 = 10 bytes and the text record 6 + 7 = 13, so the
    // replacement adds no second record for key 20.
    EXPECT_EQ(10u + 6u + sizeof text, bag.usedBytes());

    uint32_t out = 0, length = 4;
    // On success get returns the value's length.
    EXPECT_EQ(4u, bag.get(20, &out, &length));
    EXPECT_EQ(2u, out);
    char textOut[16] = {};
    length = sizeof textOut;
    EXPECT_EQ(sizeof text, bag.get(21, textOut, &length));
    EXPECT_EQ(sizeof text, length);
    EXPECT_STREQ("dialog", textOut);
}

TEST(ParamBag, NullDataRemoves)
{
    ParamBag bag(2048);
    uint32_t v = 5;
    ASSERT_EQ(rc::Ok, bag.set(3, &v, 4));
    EXPECT_EQ(rc::Ok, bag.set(3, nullptr, 0));
    EXPECT_EQ(0u, bag.usedBytes());
    EXPECT_EQ(rc::NotFound, bag.set(3, nullptr, 0));
    uint32_t length = 4;
    EXPECT_EQ(rc::NotFound, bag.get(3, &v, &length));
}

TEST(ParamBag, ValueThatDoesNotFitKeepsTheOldOne)
{
    ParamBag bag(64);
    unsigned char big[64] = {};
    uint32_t v = 9;
    ASSERT_EQ(rc::Ok, bag.set(1, &v, 4));
    // The old record's space counts as free for its replacement.
    EXPECT_EQ(rc::Ok, bag.set(1, big, 58));
    EXPECT_EQ(rc::OutOfMemory, bag.set(1, big, 59));
    uint32_t length = sizeof big;
    // The 58-byte value survives the failed attempt.
    EXPECT_EQ(58u, bag.get(1, big, &length));
}

TEST(ParamBag, SmallBufferGetsNothingAndTheNeededLength)
{
    ParamBag bag(2048);
    const char value[] = "0123456789";
    ASSERT_EQ(rc::Ok, bag.set(2, value, sizeof value));
    char small[4] = "xyz";
    uint32_t length = sizeof small;
    // The buffer is left untouched, and length is set to the 11 bytes needed.
    EXPECT_EQ(rc::BufferTooSmall, bag.get(2, small, &length));
    EXPECT_EQ(sizeof value, length);
    EXPECT_STREQ("xyz", small);
    // A null length pointer is refused as a missing argument.
    EXPECT_EQ(rc::MissingArgument, bag.get(2, small, nullptr));
}
