/*
 * Checks, through tables of raw names and expected text, how a name is made fit to print on a
 * terminal. The first test fixes which bytes ShownName turns into a backslash, an x and two
 * capital hex digits, and which it leaves as they are. The second covers ShortenedName, which cuts
 * a long name to its two ends and escapes what is left in the same way.
 */
#include "engine/shown_name.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(ShownName, EscapesWhatATerminalWouldObeyAndNothingElse) {
    // Escaping goes byte by byte: U+009B is C2 9B in UTF-8 and becomes \xC2\x9B, while U+00A0,
    // just past the C1 range, is kept. A backslash is not doubled, so text already escaped comes
    // through unchanged. The explicit length 6 keeps the bytes from the NUL on, and literals are
    // split where a hex escape would swallow the next letter or digit.
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "rom.bin", "rom.bin"},
        {"empty", "", ""},
        {"spaces and quotes", "my 'rom' \"x\".bin", "my 'rom' \"x\".bin"},
        {"backslashes kept", "C:\\data\\rom.bin", "C:\\data\\rom.bin"},
        {"UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"escape sequences", "evil\x1B]0;PWNED\a\x1B[2J", "evil\\x1B]0;PWNED\\x07\\x1B[2J"},
        {"line ends", "a\nquarvel-cli: b\r", "a\\x0Aquarvel-cli: b\\x0D"},
        {"tab, NUL, DEL", std::string("t\tn\0d\x7F", 6), "t\\x09n\\x00d\\x7F"},
        {"C1 controls",
         "\xC2\x9B"
         "2J \xC2\x85 \xC2\xA0",
         "\\xC2\\x9B2J \\xC2\\x85 \xC2\xA0"},
        {"stray bytes", "bad\xFF\xFE.bin \x80", "bad\\xFF\\xFE.bin \\x80"},
        {"cut sequence at the end", "caf\xC3", "caf\\xC3"},
        {"cut sequence mid-way",
         "\xE2\x82"
         "A",
         "\\xE2\\x82A"},
        {"overlong", "\xC0\xAF \xE0\x80\xAF", "\\xC0\\xAF \\xE0\\x80\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"shown again", "evil\\x1B", "evil\\x1B"},
        {"bidirectional override", "cod\xE2\x80\xAEnib.exe", "cod\\xE2\\x80\\xAEnib.exe"},
        {"bidirectional marks, embeddings, isolates",
         "\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9",
         "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xE2\\x80\\xAA\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9"},
        {"neighbours kept: U+2027, U+202F, U+2065, U+206A",
         "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
         "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownName(c.text), c.shown) << c.what;
}

// A long name is quoted by its ends, never cut inside a character, and shown.
TEST(ShortenedName, KeepsShortNamesAndTheEndsOfLongOnes) {
    const auto repeated = [](const std::string& text, int times) {
        std::string all;
        for (int i = 0; i < times; ++i)
            all += text;
        return all;
    };
    const std::string eighty(80, 'n');
    // "é" across bytes 31 and 32 of the head, and across the tail's first byte.
    const std::string wide = std::string(31, 'a') + "\xC3\xA9" + std::string(100, 'n') +
                             "\xC3\xA9" + std::string(31, 'z');
    // The limit counts raw bytes: 80 stay whole, 81 become 32 + "..." + 32. In wide both cuts fall
    // inside an é, so each end gives up its half character and keeps 31 bytes. Cutting comes
    // before escaping: 100 escape bytes leave 32 at each end, shown as 128 characters apiece.
    const struct {
        std::string name, shortened;
    } cases[] = {
        {"", ""},
        {eighty, eighty},
        {eighty + "x", std::string(32, 'n') + "..." + std::string(31, 'n') + "x"},
        {std::string(40, 'a') + std::string(4000, 'n') + std::string(40, 'z'),
         std::string(32, 'a') + "..." + std::string(32, 'z')},
        {wide, std::string(31, 'a') + "..." + std::string(31, 'z')},
        {repeated("\x1B", 100), repeated("\\x1B", 32) + "..." + repeated("\\x1B", 32)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenedName(c.name), c.shortened) << c.name.size();
}

} // namespace
} // namespace quarvel
