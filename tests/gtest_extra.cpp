/*
 * Compares two long texts and, when they differ, reports the first differing byte with a bounded
 * quotation of each. The equality check comes first, so the search for a position runs only on a
 * mismatch. Both quotations start at the beginning of the line that holds the difference.
 */
#include "tests/gtest_extra.h"

#include <algorithm>
#include <cstdio>

namespace quarvel::test {
namespace {

// Counted before escaping: 100 bytes such as 0xE9 show as 400 characters.
constexpr std::size_t kExcerptBytes = 100;

// Up to kExcerptBytes of text from start, with line ends, tabs, quotes and every byte
// outside printable ASCII as escapes, so that the excerpt stays on one line.
std::string Excerpt(std::string_view text, std::size_t start) {
    std::string shown = "\"";
    for (const char c : text.substr(start, kExcerptBytes)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '"' || c == '\\')
            shown.append(1, '\\') += c;
        else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else
            shown += c;
    }
    shown += "\"";
    // The subtraction can't wrap, since substr above throws when start is past the end.
    if (text.size() - start > kExcerptBytes)
        shown += "...";
    return shown;
}

} // namespace

::testing::AssertionResult SameListing(const char* actualExpression, const char* expectedExpression,
                                       std::string_view actual, std::string_view expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Stopping at the shorter length keeps the search inside both texts. If one is a prefix of the
    // other, offset is the shorter size: 7 for sizes 7 and 17.
    const auto differs =
        std::mismatch(actual.begin(), actual.begin() + std::min(actual.size(), expected.size()),
                      expected.begin())
            .first;
    const auto offset = static_cast<std::size_t>(differs - actual.begin());
    // The texts agree before offset, so this line start is valid in both.
    const std::size_t lineStart = actual.substr(0, offset).rfind('\n') + 1; // 0 when none
    const auto line = std::count(actual.begin(), actual.begin() + offset, '\n') + 1;
    return ::testing::AssertionFailure()
           << actualExpression << " and " << expectedExpression << " differ at byte " << offset
           << " (line " << line << ")\n  sizes: " << actual.size() << " and " << expected.size()
           << "\n  " << actualExpression << " from that line: " << Excerpt(actual, lineStart)
           << "\n  " << expectedExpression << " from that line: " << Excerpt(expected, lineStart);
}

} // namespace quarvel::test
