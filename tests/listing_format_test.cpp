// The rules of the listing file that the writer and the reader share.
#include "engine/listing_format.h"

#include "platform/errors.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace quarvel {
namespace {

// Every byte value's item: "0x", its two uppercase digits and ",".
TEST(ItemTextTest, IsTheHexTextOfEveryByteAndAComma) {
    EXPECT_EQ(ItemText(0x00), "0x00,");
    EXPECT_EQ(ItemText(0x0A), "0x0A,");
    EXPECT_EQ(ItemText(0xFF), "0xFF,");
    for (int byte = 0; byte < 256; ++byte) {
        char expected[8];
        std::snprintf(expected, sizeof expected, "0x%02X,", byte);
        EXPECT_EQ(ItemText(static_cast<std::uint8_t>(byte)), expected);
        EXPECT_EQ(ItemText(static_cast<std::uint8_t>(byte)).size(), kItemLength);
    }
}

TEST(DecodedPathTest, DropsTheFinalHexOrRefuses) {
    EXPECT_EQ(DecodedPath("rom.bin.hex"), "rom.bin");
    EXPECT_EQ(DecodedPath("/work/rom.hex"), "/work/rom");
    EXPECT_EQ(DecodedPath("a.hex.hex"), "a.hex");
    EXPECT_EQ(DecodedPath("dir.hex/x y.hex"), "dir.hex/x y");
    for (const std::string refused : {"rom.bin", "rom.HEX", "rom.hex.bak", ".hex", "/work/.hex",
                                      "dir.hex/rom", "rom.hex/", ""}) {
        EXPECT_THROW(DecodedPath(refused), Exception) << refused;
    }
}

} // namespace
} // namespace quarvel
