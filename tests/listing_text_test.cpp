// The listing file's bytes as the text areas show them, whatever pieces they are read in.
#include "session/listing_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

// Line ends stand only between lines here, so the file's final CR LF adds nothing to the text;
// with kCrLf it is kept.
constexpr auto kLf = TextLineEnds::kLfBetweenLines;
constexpr auto kCrLf = TextLineEnds::kCrLfAsInFile;

// The text of file when read in pieces of pieceBytes.
std::string TextOf(const std::string& file, std::size_t pieceBytes, TextLineEnds ends) {
    ListingText listing(ends);
    std::string text;
    // An empty file gives no pieces, so only Finish is called for it.
    for (std::size_t at = 0; at < file.size(); at += pieceBytes)
        listing.Take(std::string_view(file).substr(at, pieceBytes), text);
    listing.Finish(text);
    return text;
}

TEST(ListingTextTest, ShowsTheFilesLinesWithTheTextAreasLineEnds) {
    const std::string file = ";a.bin_0:\r\nCDATA\t0x00,_\r\n\t0x10\r\n";
    // One byte, 0xE9, must come out as two in UTF-8, 0xC3 0xA9, so the text can be longer than the
    // file.
    const std::string latin = ";caf\xE9.bin_0:\r\nCDATA\t0x41\r\n"; // Windows-1252
    const struct {
        const char* name;
        std::string file;
        TextLineEnds ends;
        std::string text;
    } cases[] = {
        {"lf", file, kLf, ";a.bin_0:\nCDATA\t0x00,_\n\t0x10"},
        {"cr lf", file, kCrLf, file},
        {"empty input", ";e.bin_\r\n", kLf, ";e.bin_"},
        {"code page", latin, kLf, ";caf\xC3\xA9.bin_0:\nCDATA\t0x41"},
        {"code page, cr lf", latin, kCrLf, ";caf\xC3\xA9.bin_0:\r\nCDATA\t0x41\r\n"},
        {"no file", "", kLf, ""},
        {"a name with a CR", ";a\rb_0:\r\nCDATA\t0x41\r\n", kLf, ";a\rb_0:\nCDATA\t0x41"},
    };
    // Pieces of 1 part each CR from its LF, so whether a CR ends a line or belongs to a name shows
    // only in the next piece; 100 is longer than any file here, which then comes whole.
    for (const auto& c : cases)
        for (const std::size_t piece : {1, 2, 3, 7, 100})
            EXPECT_EQ(TextOf(c.file, piece, c.ends), c.text) << c.name << ", pieces of " << piece;
}

} // namespace
} // namespace quarvel
