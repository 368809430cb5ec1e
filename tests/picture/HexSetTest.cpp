// Items of the keypad's hexadecimal sets: the same byte on every word size,
// and no sign taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardTree.h"
#include "SystemInfo.h"

namespace {

TEST(HexSetTest, EachItemIsTheLowByteOfItsHexadecimalValue) {
    struct Case {
        const char* item;
        unsigned char expected;
    } cases[] = {
        {"10", 0x10},
        {"0x1A", 0x1A},
        {"0XbC", 0xBC},
        {"  \t7f", 0x7F},
        {"1FF", 0xFF},
        {"0x", 0x00},     // a prefix without digits is the 0 before it
        {"0xg1", 0x00},
        {"12}", 0x12},    // the closing brace ends the digits
        {"3 4", 0x03},
        {"}", 0x00},
        {"zz", 0x00},
        // Beyond 32 and 64 bits: still the last two digits, not a clamp to
        // the all-ones of an overflowing conversion.
        {"1000000F0", 0xF0},
        {"FFFFFFFF01", 0x01},
        {"123456789ABCDEF0123", 0x23},
        {"0x00000000000000000000000000000000AB", 0xAB},
        // A sign is no digit: nothing is read, not the sign's wrap-around.
        {"-1", 0x00},
        {"+5", 0x00},
        {" -0x10", 0x00},
    };
    testsupport::BoardTree board;
    SystemInfo* si = SystemInfo::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::string text = std::string("{") + c.item;
        unsigned char out[2] = {0xEE, 0xEE};
        ASSERT_TRUE(si->qelParseHexSetToArray(&text[0], 1, out));
        EXPECT_EQ(out[0], c.expected);
        EXPECT_EQ(out[1], 0xEE);
    }
    delete si;
}

TEST(HexSetTest, SignedAndWideItemsInAWholeList) {
    testsupport::BoardTree board;
    SystemInfo* si = SystemInfo::GetInstance();
    std::string text = "{-1, 1000000F0, +7f, 0x1FFFFFFFFFF, 5, -0, 0x80, 100}";
    std::vector<unsigned char> out(8, 0xEE);
    EXPECT_TRUE(si->qelParseHexSetToArray(&text[0], 8, out.data()));
    EXPECT_EQ(out, (std::vector<unsigned char>{0x00, 0xF0, 0x00, 0xFF, 0x05, 0x00, 0x80, 0x00}));
    delete si;
}

}  // namespace
