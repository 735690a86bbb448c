#include "common/common.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace quarvel {
namespace {

TEST(Quarvel, FormatsAllEightDigitsUppercase) {
    const struct {
        std::uint32_t value;
        const char* text;
    } cases[] = {
        {0, "$00000000"},          {10, "$0000000A"},         {255, "$000000FF"},
        {0x1234ABCD, "$1234ABCD"}, {0xFFFFFFFF, "$FFFFFFFF"}, {0x80000001, "$80000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quarvel(c.value), c.text) << c.value;
}

// Every byte value, alone and with higher bytes set that must play no part.
TEST(Quarvel2, FormatsTheLowestByteOfEveryValue) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        char expected[8];
        std::snprintf(expected, sizeof expected, "0x%02X", byte);
        EXPECT_EQ(Quarvel2(byte), expected);
        EXPECT_EQ(Quarvel2(0xABCDEF00 | byte), expected);
        EXPECT_EQ(Quarvel2(byte << 8 | byte), expected);
    }
}

// The way back: exactly the sixteen uppercase digits have a value, each its own.
TEST(HexDigitValues, AreThoseOfTheUppercaseDigitsOnly) {
    const std::string digits = "0123456789ABCDEF";
    for (int c = 0; c < 256; ++c) {
        const auto at = digits.find(static_cast<char>(c));
        const int expected = at == std::string::npos ? -1 : static_cast<int>(at);
        EXPECT_EQ(kHexDigitValues[c], expected) << "character " << c;
    }
}

} // namespace
} // namespace quarvel
