// Windows-1252 through iconv (platform/posix/code_page.cpp). Windows has its own cases in
// tests/windows/.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

TEST(CodePage, ConvertsUtf8ToWindows1252) {
    const struct {
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"plain ASCII ;_:", "plain ASCII ;_:"},
        {"\xC3\xA9\xC3\x9F\xC3\xBF", "\xE9\xDF\xFF"}, // é ß ÿ
        {"\xE2\x82\xAC\xE2\x80\x94", "\x80\x97"},     // € and the em dash
        {"\xC5\x91\xC5\x82", "ol"},                   // ő ł: look-alikes
        {"\xE6\x97\xA5\xF0\x9F\x98\x80", "??"},       // 日 and an emoji: none
        {"a\xFF"
         "b\xC3",
         "a?b?"}, // not UTF-8, and a cut sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToAnsi(c.utf8), c.ansi) << c.utf8;
}

// Bytes with no character in the code page read back as the replacement character U+FFFD,
// so that a name shown from a listing is always valid UTF-8.
TEST(CodePage, ShowsUndefinedBytesAsTheReplacementCharacter) {
    for (const char byte : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'}) {
        EXPECT_EQ(FromAnsi(std::string("a") + byte + "\xE9"), "a\xEF\xBF\xBD\xC3\xA9")
            << static_cast<int>(static_cast<unsigned char>(byte));
    }
}

} // namespace
} // namespace quarvel
