// The ANSI code page, as the system converts to it, and the listing's byte-order mark
// (platform/windows/code_page.cpp).
#include "platform/code_page.h"
#include "platform/windows/system_calls.h"
#include "tests/windows/windows_test.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <string>

namespace quarvel {
namespace {

using test::SystemCallsSwapped;
using test::WindowsTest;

// Wine, like a Western Windows, has ANSI code page 1252.
TEST(WindowsCodePage, ConvertsToTheAnsiCodePageTheSystemsWay) {
    ASSERT_EQ(::GetACP(), 1252u);
    const struct {
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"plain ASCII ;_:", "plain ASCII ;_:"},
        {"\xC3\xA9\xC3\x9F\xC3\xBF", "\xE9\xDF\xFF"}, // é ß ÿ
        {"\xE2\x82\xAC\xE2\x80\x94", "\x80\x97"},     // € and the em dash
        {"\xC5\x91", "o"},                            // ő: its look-alike
        {"\xE6\x97\xA5", "?"},                        // 日: none
        {"\xF0\x9F\x98\x80", "??"},                   // an emoji: "?" for each UTF-16 half
        {"a\xFF"
         "b",
         "a?b"}, // not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToAnsi(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(FromAnsi("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(ListingByteOrderMark(), "");
}

TEST(WindowsCodePage, OnlyTheUtf8CodePageHasAByteOrderMark) {
    EXPECT_EQ(ByteOrderMark(65001), "\xEF\xBB\xBF");
    EXPECT_EQ(ByteOrderMark(1252), "");
    EXPECT_EQ(ByteOrderMark(932), "");
}

UINT WINAPI Utf8CodePage() {
    return 65001;
}

// Where the ANSI code page is UTF-8, a listing starts with its byte-order mark.
TEST_F(WindowsTest, ASaveUnderTheUtf8CodePageStartsWithTheByteOrderMark) {
    const SystemCallsSwapped swapped;
    windows::Calls().getAnsiCodePage = Utf8CodePage;
    EXPECT_EQ(ConvertBytes("in.bin", "A"), "\xEF\xBB\xBF;in.bin_0:\r\nCDATA\t0x41\r\n");
}

TEST_F(WindowsTest, WritesUnicodeFileNamesIntoLabelsInTheAnsiCodePage) {
    const struct {
        std::string name;
        std::string label; // in the file
        std::string held;  // in the list: the file's label as UTF-8
    } cases[] = {
        {"caf\xC3\xA9.bin", "caf\xE9.bin", "caf\xC3\xA9.bin"},
        {"\xE2\x82\xAC.bin", "\x80.bin", "\xE2\x82\xAC.bin"},
        {"\xC5\x91.bin", "o.bin", "o.bin"},
        {"\xE6\x97\xA5.bin", "?.bin", "?.bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertBytes(c.name, "A"), ";" + c.label + "_0:\r\nCDATA\t0x41\r\n") << c.name;
        EXPECT_EQ(lines.Get(0), ";" + c.held + "_0:") << c.name;
    }
}

} // namespace
} // namespace quarvel
