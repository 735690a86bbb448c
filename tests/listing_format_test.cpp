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

// A name in labels: one line of the code page (Windows-1252 here and in Wine's English
// Windows), told when that is not the name as given.
TEST(LabelNameOfTest, HoldsWhatTheCodePageHasAndSaysWhenItDiffers) {
    const std::string control = "it holds control characters or bytes that are not UTF-8";
    const std::string lacking = "the listing's code page cannot hold all of its characters";
    const struct {
        std::string name, held, problem; // no problem: no note
    } cases[] = {
        {"rom.bin", "rom.bin", ""},
        {"caf\xC3\xA9 \xE2\x82\xAC.bin", "caf\xC3\xA9 \xE2\x82\xAC.bin", ""}, // in the code page
        {"\xE6\x97\xA5\xE6\x9C\xAC.bin", "??.bin", lacking},                  // CJK
        {"\xC5\x91.bin", "o.bin", lacking},                                   // a look-alike
        {"a\tb\n.bin", "a?b?.bin", control},
        {"bad\xFF.bin", "bad?.bin", control},
    };
    for (const auto& c : cases) {
        const LabelName name = LabelNameOf(c.name);
        EXPECT_EQ(name.held, c.held) << c.name;
        EXPECT_EQ(name.note, c.problem.empty()
                                 ? ""
                                 : "the labels say \"" + c.held +
                                       "\", as the name cannot stand in them: " + c.problem)
            << c.name;
    }
}

} // namespace
} // namespace quarvel
