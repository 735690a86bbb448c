// UTF-16 and UTF-8 (platform/windows/wide.cpp).
#include "platform/windows/wide.h"
#include "tests/windows/windows_test.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <string>

namespace quarvel {
namespace {

// A surrogate without its partner takes the three-byte form that strict UTF-8 forbids: D800 gives
// ED A0 80. Only high before low is a pair: D83D DE00 becomes F0 9F 98 80, while DE00 D83D stays
// two three-byte groups.
TEST(WindowsNames, ArgumentsKeepUnpairedSurrogatesAsBytesNoReaderTakes) {
    const struct {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"a\xD800z", "a\xED\xA0\x80z"},
        {L"\xDC00", "\xED\xB0\x80"},
        {L"end\xDBFF", "end\xED\xAF\xBF"},
        {L"\xD83D\xDE00 \xDE00\xD83D", "\xF0\x9F\x98\x80 \xED\xB8\x80\xED\xA0\xBD"},
        {L"caf\xE9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromWideKeepingSurrogates(c.wide), c.utf8) << c.utf8;
}

} // namespace
} // namespace quarvel
