/*
 * Builds the text that listing tests compare against: bytes become lines without line ends, which
 * are then joined with the line end asked for.
 */
#include "tests/expected_listing.h"

#include <cstdio>

namespace quarvel::test {

std::vector<std::string> ListingLines(const std::string& name, const std::string& bytes) {
    std::vector<std::string> lines{";" + name + "_0:"};
    for (std::size_t start = 0; start < bytes.size(); start += 16) {
        const std::size_t end = std::min(start + 16, bytes.size());
        // For 128 bytes this holds at start 112, so label 128 goes above the line of bytes 112 to
        // 127.
        if (end % 128 == 0)
            lines.push_back(";" + name + "_" + std::to_string(end) + ":");
        std::string line = start == 0 ? "CDATA\t" : "\t";
        for (std::size_t i = start; i < end; ++i) {
            char item[8];
            // Where char is signed, byte 0xE9 without the cast would sign-extend and print as
            // FFFFFFE9.
            std::snprintf(item, sizeof item, "0x%02X,", static_cast<unsigned char>(bytes[i]));
            line += item;
        }
        lines.push_back(line + "_");
    }
    lines.back().resize(lines.back().size() - 2); // the last ",_", or the empty input's "0:"
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& lineEnd) {
    std::string text;
    for (const auto& line : lines)
        text += line + lineEnd;
    return text;
}

std::string ExpectedListing(const std::string& name, const std::string& bytes) {
    return Joined(ListingLines(name, bytes));
}

} // namespace quarvel::test
