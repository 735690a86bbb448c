#include "engine/decode.h"
#include "engine/listing.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/expected_listing.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace quarvel {
namespace {

using test::Joined;
using test::ReadBytes;
using test::Sequence;
using test::TempDir;
using test::WriteBytes;

class DecodeTest : public ::testing::Test {
protected:
    // Decodes the listing at listingPath into dir's "out" and returns what it holds.
    std::string DecodeFile(const std::string& listingPath) {
        Decode(listingPath, [&] { return OutputFile(Output()); });
        return ReadBytes(Output());
    }
    std::string DecodeText(const std::string& listing) {
        WriteBytes(dir.File("in.hex"), listing);
        return DecodeFile(dir.File("in.hex"));
    }
    std::string Output() const { return dir.File("out"); }

    TempDir dir;
};

// The listing Convert writes for bytes 0, 1, 2... n-1 of a file named d.bin, as lines.
std::vector<std::string> SequenceLines(int n) {
    return test::ListingLines("d.bin", Sequence(n));
}

// A file name of 1 to 20 characters drawn from ones that stress the labels: "_" and ":"
// (label punctuation), digits, spaces, dots, and letters outside ASCII, in and out of
// Windows-1252.
std::string RandomName(std::mt19937& random) {
    static const std::vector<std::string> pieces = {"a",
                                                    "Z",
                                                    "0",
                                                    "1",
                                                    "9",
                                                    "_",
                                                    ":",
                                                    " ",
                                                    ".",
                                                    "-",
                                                    "\xC3\xA9",
                                                    "\xC3\x84",
                                                    "\xE2\x82\xAC",
                                                    "\xC5\x91"};
    std::string name;
    do {
        name.clear();
        const int length = std::uniform_int_distribution<int>(1, 20)(random);
        for (int i = 0; i < length; ++i)
            name += pieces[random() % pieces.size()];
    } while (!test::IsFileName(name));
    return name;
}

// The same cases on every run unless QUARVEL_DECODE_SEED asks for others.
std::uint32_t PropertySeed() {
    if (const char* chosen = std::getenv("QUARVEL_DECODE_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(chosen, nullptr, 10));
    return 20261215;
}

// Encode then decode gives back the bytes, for random files of random sizes and names,
// through both kinds of line list the program saves from. The seed is printed; set
// QUARVEL_DECODE_SEED to another to try other cases, or to a failing one to run it again.
TEST(DecodeRoundTrip, GivesBackEveryFile) {
    const std::uint32_t seed = PropertySeed();
    std::printf("QUARVEL_DECODE_SEED=%u\n", seed);
    SCOPED_TRACE("QUARVEL_DECODE_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    constexpr std::size_t kBlock = InputFile::kBlockSize;
    std::vector<std::size_t> sizes = {0, 1, 15, 16, 17, 112, 127, 128, 129, 256};
    for (int i = 0; i < 150; ++i)
        sizes.push_back(std::uniform_int_distribution<std::size_t>(0, 5000)(random));
    // Around the reader's block size, for the file and for its listing (5.3 bytes a byte).
    for (const std::size_t size :
         {kBlock - 1, kBlock, kBlock + 1, kBlock / 5, kBlock / 5 + 1, 3 * kBlock + 7})
        sizes.push_back(size);

    // A name that looks like labels, where the system takes ":" in a name.
    const std::string labelLike = test::IsFileName("x_0:_128:") ? "x_0:_128:" : "x_0_128_";
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        TempDir dir;
        const std::string name = i % 10 == 0 ? labelLike : RandomName(random);
        const std::string path = dir.File(name);
        const std::string bytes = test::RandomBytes(sizes[i], random());
        WriteBytes(path, bytes);
        if (i % 2 == 0) {
            StringList lines;
            Convert(path, lines);
        } else {
            StreamedLines lines;
            Convert(path, lines);
        }

        const std::string decoded = dir.File("decoded");
        ASSERT_NO_THROW(Decode(ListingPath(path), [&] { return OutputFile(decoded); }))
            << "name \"" << name << "\", " << bytes.size() << " bytes";
        ASSERT_EQ(ReadBytes(decoded), bytes) << "name \"" << name << "\"";
    }
}

// Listings edited on other systems: LF line ends, no final line end, or a mix.
TEST_F(DecodeTest, AcceptsOtherLineEnds) {
    const std::vector<int> sizes = {0, 1, 16, 128, 300};
    for (const int size : sizes) {
        const std::vector<std::string> lines = SequenceLines(size);
        const std::string crlf = Joined(lines);
        const std::string lf = Joined(lines, "\n");
        std::string mixed;
        for (std::size_t i = 0; i < lines.size(); ++i)
            mixed += lines[i] + (i % 2 ? "\n" : "\r\n");
        for (const std::string& listing :
             {crlf, lf, crlf.substr(0, crlf.size() - 2), lf.substr(0, lf.size() - 1), mixed}) {
            EXPECT_EQ(DecodeText(listing), Sequence(size)) << listing;
        }
    }
}

// A listing written where the ANSI code page is UTF-8 starts with its byte-order mark, on
// every system whatever its own code page.
TEST_F(DecodeTest, AcceptsAByteOrderMark) {
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF;d.bin_0:\r\nCDATA\t0x00,0x01"), Sequence(2));
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF;d.bin_"), "");
}

// Without an output file (as the fuzzer decodes): the same bytes, handed on as they come,
// and the same refusals.
TEST_F(DecodeTest, DecodesIntoASinkWithNoFile) {
    const std::string bytes = test::RandomBytes(5000, 3);
    WriteBytes(dir.File("in.hex"), test::ExpectedListing("d.bin", bytes));
    std::string decoded;
    DecodeTo(dir.File("in.hex"), [&](std::string_view some) { decoded.append(some); });
    EXPECT_SAME_LISTING(decoded, bytes);

    WriteBytes(dir.File("bad.hex"), ";d.bin_0:\r\nCDATA\t0x0g");
    EXPECT_THROW_MSG(DecodeTo(dir.File("bad.hex"), [](std::string_view) {}), ListingError,
                     "line 2, column 10: expected an uppercase hex digit");
    EXPECT_EQ(dir.Entries(), "bad.hex|in.hex");
}

TEST_F(DecodeTest, MissingListingFailsBeforeOpeningTheOutput) {
    bool opened = false;
    EXPECT_THROW(Decode(dir.File("none.hex"),
                        [&] {
                            opened = true;
                            return OutputFile(Output());
                        }),
                 EInOutError);
    EXPECT_FALSE(opened);
}

TEST_F(DecodeTest, MalformedListingLeavesAnEarlierOutputIntact) {
    WriteBytes(Output(), "earlier");
    EXPECT_THROW(DecodeText(Joined(SequenceLines(300)) + "junk"), ListingError);
    EXPECT_EQ(dir.Entries(), "in.hex|out");
    EXPECT_EQ(ReadBytes(Output()), "earlier");
}

// Listings of inputs past about 380 MiB pass 2 GiB themselves: the reader must open them.
// (Of sparse zeros, it then stops at the first byte.)
TEST_F(DecodeTest, OpensListingsOfTwoGibibytesAndMore) {
    const std::string listing = dir.File("big.hex");
    if (!test::MakeSparseFile(listing, InputFile::kMaxSize + 1))
        GTEST_SKIP() << test::kNoSparseFiles;
    EXPECT_THROW_MSG(DecodeFile(listing), ListingError, "line 1, column 1: expected \";\"");
}

// A front end is told how many listing bytes have been read, about every mebibyte: after
// the first data line (and its label) that reaches each whole mebibyte.
TEST_F(DecodeTest, ReportsProgressAtEveryMebibyte) {
    const std::string listing = test::ExpectedListing("d.bin", test::RandomBytes(400'000));
    ASSERT_GT(listing.size(), 2u * 1048576);
    ASSERT_LT(listing.size(), 3u * 1048576);
    WriteBytes(dir.File("in.hex"), listing);
    std::vector<JobProgress> reports;
    Decode(dir.File("in.hex"), [&] { return OutputFile(Output()); },
           {.progress = [&](const JobProgress& progress) { reports.push_back(progress); }});
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].bytesRead, 0); // told once the listing is open
    for (std::size_t i = 1; i < reports.size(); ++i) {
        const std::int64_t mark = i * 1048576;
        EXPECT_GE(reports[i].bytesRead, mark);
        EXPECT_LT(reports[i].bytesRead, mark + 100); // a label and a data line past it at most
    }
    for (const JobProgress& report : reports)
        EXPECT_EQ(report.totalBytes, static_cast<std::int64_t>(listing.size()));
}

// Every fault is reported at its first character, with what should have stood there,
// and no output is left behind.
TEST_F(DecodeTest, RefusesMalformedListings) {
    const std::string head = ";d.bin_0:\r\n";
    const std::string full = SequenceLines(16)[1]; // a first data line, less ",_"
    // 128 bytes of listing: label 128 on line 9, bytes 112 to 127 on line 10.
    auto with128 = [](int lineIndex, const std::string& text) {
        std::vector<std::string> lines = SequenceLines(128);
        lines[lineIndex] = text;
        return Joined(lines);
    };
    std::vector<std::string> noLabel = SequenceLines(128);
    noLabel.erase(noLabel.begin() + 8);
    std::vector<std::string> labelTooEarly = SequenceLines(120);
    labelTooEarly.insert(labelTooEarly.end() - 1, ";d.bin_128:");
    std::vector<std::string> extraLabel = SequenceLines(40);
    extraLabel.insert(extraLabel.begin() + 2, ";d.bin_16:");

    const struct {
        std::string listing;
        int line;
        int column;
        std::string expected;
    } cases[] = {
        {"", 1, 1, "\";\""},
        {"\xEF\xBB" + head + "CDATA\t0x00", 1, 3, "the byte-order mark"}, // a part of one
        {";d.bin\r\n", 1, 7, "\"_0:\""},
        {";d.bin_1:\r\nCDATA\t0x00", 1, 8, "\"0:\""},
        {";" + std::string(5000, 'a') + "_0:", 1, 4097, "line end"},
        {";d.bin_0:", 1, 10, "line end"},
        {";d.bin_0:\rCDATA\t0x00", 1, 11, "line feed"},
        {head, 2, 1, "a data line"},
        {";d.bin_\r\n\r\n", 2, 1, "end of file"},
        {head + "CDAT\t0x00", 2, 5, "\"CDATA\" and a tab"},
        {head + "CDATA 0x00", 2, 6, "\"CDATA\" and a tab"},
        {head + "\t0x00", 2, 1, "\"CDATA\" and a tab"},
        {head + "CDATA\t", 2, 7, "\"0x\""},
        {head + "CDATA\t0X41", 2, 8, "\"0x\""},
        {head + "CDATA\t0xab", 2, 9, "an uppercase hex digit"},
        {head + "CDATA\t0x4", 2, 10, "an uppercase hex digit"},
        {head + "CDATA\t0x4G", 2, 10, "an uppercase hex digit"},
        {head + "CDATA\t0x41;0x42", 2, 11, "line end"},
        {head + "CDATA\t0x41,", 2, 12, "\"0x\""},
        {head + "CDATA\t0x41, 0x42", 2, 12, "\"0x\""},
        {head + "CDATA\t0x41,_\r\n\t0x42", 2, 12, "\"0x\""},
        {head + full + ",\r\n\t0x10", 2, 87, "\"_\""},
        {head + full + ",0x10", 2, 87, "\"_\""},
        {head + full + ",_", 2, 88, "line end"},
        {head + full + ",_\r\n", 3, 1, "a data line"},
        {head + full + ",_\r\nCDATA\t0x10", 3, 1, "a tab"},
        {head + "CDATA\t0x41\r\nxyz", 3, 1, "end of file"},
        {head + "CDATA\t0x41\r\n\r\n", 3, 1, "end of file"},
        {with128(8, ";d.bin_256:"), 9, 8, "\";d.bin_128:\""},
        {with128(8, ";e.bin_128:"), 9, 2, "\";d.bin_128:\""},
        {with128(8, ";d.bin_128"), 9, 11, "\";d.bin_128:\""},
        {with128(8, ";d.bin_128: "), 9, 12, "line end"},
        {Joined(noLabel), 9, 1, "\";d.bin_128:\""},
        {Joined(labelTooEarly), 10, 41, "\",\""},
        {Joined(extraLabel), 3, 1, "a tab"},
        // The name is shown as the terminal reads it, not in the listing's code page.
        {";\xE9_0:\r\n" + with128(8, ";e_128:").substr(head.size()), 9, 2, "\";\xC3\xA9_128:\""},
        // A hostile label: shown, never obeyed by a terminal, on one line.
        {";\x1B]0;X\a_0:\r\n" + with128(8, ";\x1B_128:").substr(head.size()), 9, 3,
         "\";\\x1B]0;X\\x07_128:\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing.substr(0, 200));
        const auto e = test::ThrownBy<ListingError>([&] { DecodeText(c.listing); }, "decoding");
        if (e) {
            EXPECT_EQ(e->Line, c.line);
            EXPECT_EQ(e->Column, c.column);
            EXPECT_EQ(std::string(e->what()), "line " + std::to_string(c.line) + ", column " +
                                                  std::to_string(c.column) + ": expected " +
                                                  c.expected);
        }
        EXPECT_EQ(dir.Entries(), "in.hex");
    }
}

// Lines are taken whole from the reader's buffer when they are all there: with names of
// every length up to a line's, some line ends at every place around a buffer's end.
TEST_F(DecodeTest, ReadsLinesCutByTheEndOfTheReadersBuffer) {
    const std::string bytes = test::RandomBytes(InputFile::kBlockSize / 5 + 1000, 11);
    for (std::size_t length = 1; length <= 90; ++length) {
        const std::string path = dir.File(std::string(length, 'n'));
        WriteBytes(path, bytes);
        StringList lines;
        Convert(path, lines);
        std::string lf = ReadBytes(path + ".hex");
        for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
            lf.erase(at, 1);
        for (const std::string& listing : {ReadBytes(path + ".hex"), lf}) {
            ASSERT_EQ(DecodeText(listing), bytes) << "name of " << length << ", " << listing.size();
        }
    }
}

// A wrong byte anywhere in a count label or a full data line deep inside a long listing,
// its line end included, is reported at its own line and column.
TEST_F(DecodeTest, FindsAWrongByteAnywhereInALine) {
    const std::vector<std::string> lines = SequenceLines(400);
    ASSERT_EQ(lines[17], ";d.bin_256:");
    for (const std::size_t index : {std::size_t{17}, std::size_t{18}}) {
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < index; ++i)
            lineStart += lines[i].size() + 2;
        const std::size_t lineLength = lines[index].size() + 2;
        for (std::size_t column = 1; column <= lineLength; ++column) {
            std::string listing = Joined(lines);
            listing[lineStart + column - 1] = 'g';
            SCOPED_TRACE("line " + std::to_string(index + 1) + ", column " +
                         std::to_string(column));
            try {
                DecodeText(listing);
                ADD_FAILURE() << "accepted";
            } catch (const ListingError& e) {
                EXPECT_EQ(e.Line, static_cast<std::int64_t>(index + 1));
                EXPECT_EQ(e.Column, static_cast<std::int64_t>(column));
            }
        }
    }
}

} // namespace
} // namespace quarvel
