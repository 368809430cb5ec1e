// Brace-list tokens read as hexadecimal: the same value as scanf's %x gives,
// whether the token takes the short way (nothing but up to eight digits) or
// the long one, and refused where scanf finds no digit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "picture/HexTokens.h"

namespace {

TEST(HexTokensTest, TokensReadAsScanfReadsThem) {
    const char* const tokens[] = {
        // Only digits: the short way.
        "0",
        "7",
        "f",
        "F",
        "1f",
        "aB",
        "00",
        "ff",
        "100",
        "0386",
        "deadbeef",
        "FFFFFFFF",
        "00000001",
        "0000000000ff",  // more than eight digits, still 32 bits
        // What the short way must hand on.
        "0x1f",
        "0X1F",
        "0x",
        "0xg",
        "+5",
        "-1",
        "-0x10",
        " 7",
        "\t1a",
        "\v2",
        "1f}",
        "12g",
        "0x0000000000000000ff",
        "x1",
        "-",
        "+",
        "g",
        "}",
        "0x}",
        "\xff"
        "1",
        "1\xff",
    };
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        unsigned expected = 0;
        char rest = 0;
        const int matched = std::sscanf(token, "%x%c", &expected, &rest);
        U32 value = 0xEEEEEEEE;
        const bool read = picture::ScanHex(token, &value);
        EXPECT_EQ(read, matched >= 1);
        if (matched >= 1) {
            EXPECT_EQ(value, expected);
        }
        if (!read) {
            EXPECT_EQ(value, 0xEEEEEEEEu) << "a token without digits leaves the value";
        }
    }
}

TEST(HexTokensTest, DigitsBeyond32BitsAreRefused) {
    for (const char* token : {"100000000", "123456789", "0x1FFFFFFFF", "-100000000"}) {
        SCOPED_TRACE(token);
        U32 value = 0;
        EXPECT_FALSE(picture::ScanHex(token, &value));
    }
}

}  // namespace
