// The brief report of two listings that differ.
#include "tests/gtest_extra.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel::test {
namespace {

// Calls SameListing directly and checks both its verdict and the exact wording of its report. The
// cases cover equal texts, a difference within the second line, a text that ends where the other
// goes on, and a line too long to quote whole. In that last case the 100 quoted bytes are the 5 of
// the label and 95 of the 200 x's.
TEST(SameListing, TellsWhereTwoListingsFirstDiffer) {
    const struct {
        std::string actual;
        std::string expected;
        std::string report; // "" for the same
    } cases[] = {
        {";a_0:\r\nCDATA\t0x41", ";a_0:\r\nCDATA\t0x41", ""},
        {";a_0:\r\nCDATA\t0x41", ";a_0:\r\nCDATA\t0x42",
         "a and e differ at byte 16 (line 2)\n  sizes: 17 and 17\n"
         "  a from that line: \"CDATA\\t0x41\"\n  e from that line: \"CDATA\\t0x42\""},
        {";a_0:\r\n", ";a_0:\r\nCDATA\t0xE9",
         "a and e differ at byte 7 (line 2)\n  sizes: 7 and 17\n"
         "  a from that line: \"\"\n  e from that line: \"CDATA\\t0xE9\""},
        {";\xE9_0:" + std::string(200, 'x'), ";\xE9_1:",
         "a and e differ at byte 3 (line 1)\n  sizes: 205 and 5\n"
         "  a from that line: \";\\xE9_0:" +
             std::string(95, 'x') + "\"...\n  e from that line: \";\\xE9_1:\""},
    };
    for (const auto& c : cases) {
        // Called as a function, a mismatch is a value to inspect and doesn't fail the test.
        const ::testing::AssertionResult result = SameListing("a", "e", c.actual, c.expected);
        EXPECT_EQ(static_cast<bool>(result), c.report.empty()) << c.report;
        if (!result) {
            EXPECT_EQ(result.message(), c.report);
        }
    }
}

} // namespace
} // namespace quarvel::test
