#include "tests/listing_test.h"
#include "engine/listing.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/expected_listing.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quarvel {
namespace {

using test::Exists;
using test::ExpectedListing;
using test::ListingTest;
using test::Part;
using test::RandomBytes;
using test::ReadBytes;
using test::Sequence;
using test::TempDir;
using test::WriteBytes;

// The README's example, as it shows it (bytes 0 to 16 of data.bin, saved beside it as
// data.bin.hex), and its label rule: a count label before the data line that brings the
// count to a multiple of 128.
TEST_F(ListingTest, WritesTheReadmeExamples) {
    EXPECT_EQ(ConvertBytes("data.bin", Sequence(17)),
              ";data.bin_0:\r\n"
              "CDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,"
              "0x0E,0x0F,_\r\n"
              "\t0x10\r\n");

    // 130 bytes: the label ";data.bin_128:" stands before bytes 112 to 127.
    ConvertBytes("data.bin", Sequence(130));
    ASSERT_EQ(lines.Count(), 11);
    EXPECT_EQ(lines.Get(7),
              "\t0x60,0x61,0x62,0x63,0x64,0x65,0x66,0x67,0x68,0x69,0x6A,0x6B,0x6C,0x6D,"
              "0x6E,0x6F,_");
    EXPECT_EQ(lines.Get(8), ";data.bin_128:");
    EXPECT_EQ(lines.Get(9),
              "\t0x70,0x71,0x72,0x73,0x74,0x75,0x76,0x77,0x78,0x79,0x7A,0x7B,0x7C,0x7D,"
              "0x7E,0x7F,_");
    EXPECT_EQ(lines.Get(10), "\t0x80,0x81");
    EXPECT_SAME_LISTING(ReadBytes(dir.File("data.bin.hex")),
                        ExpectedListing("data.bin", Sequence(130)));
}

// The shortest listings: no bytes give the label alone, with no count; one byte, one line.
TEST_F(ListingTest, WritesListingsOfNoByteAndOneByte) {
    EXPECT_EQ(ConvertBytes("data.bin", ""), ";data.bin_\r\n");
    EXPECT_EQ(ConvertBytes("data.bin", "A"), ";data.bin_0:\r\nCDATA\t0x41\r\n");
}

// Sizes at line and label edges, and on both sides of the reader's block size, through the
// window's kind of list (all lines in memory) and the command line's (streamed to the file).
class ListingSizeTest : public ListingTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ListingSizeTest, MatchesTheFormatWithEitherLineList) {
    const std::string bytes = RandomBytes(GetParam(), static_cast<std::uint32_t>(GetParam()));
    const std::string expected = ExpectedListing("in.bin", bytes);
    EXPECT_SAME_LISTING(ConvertBytes("in.bin", bytes), expected);

    const std::string path = dir.File("in.bin");
    StreamedLines streamed;
    Convert(path, streamed);
    EXPECT_SAME_LISTING(ReadBytes(path + ".hex"), expected);
}

constexpr std::size_t kBlock = InputFile::kBlockSize;
INSTANTIATE_TEST_SUITE_P(Sizes, ListingSizeTest,
                         ::testing::Values(0, 1, 15, 16, 17, 127, 128, 129, 255, 256, 257,
                                           kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 17));

// A front end is told the size of what is converted once the input is open, then how far
// it has been read at every whole mebibyte; of a part, the counts are the part's.
TEST_F(ListingTest, ReportsProgressAtEveryMebibyte) {
    const struct {
        std::size_t size;
        std::int64_t offset;
        std::int64_t length;
        std::vector<std::int64_t> reports; // bytes read
        std::int64_t total;
    } cases[] = {
        {0, 0, -1, {0}, 0},
        {1048575, 0, -1, {0}, 1048575},
        {1048576, 0, -1, {0, 1048576}, 1048576},
        {2 * 1048576 + 17, 0, -1, {0, 1048576, 2097152}, 2 * 1048576 + 17},
        {1048576 + 5, 5, -1, {0, 1048576}, 1048576},
        {1048576 + 5, 5, 100, {0}, 100},
        {1048576 + 5, 2 * 1048576, 100, {0}, 0},
    };
    const std::string path = dir.File("in.bin");
    for (const auto& c : cases) {
        WriteBytes(path, std::string(c.size, 'p'));
        std::vector<JobProgress> reports;
        ConvertOptions part;
        part.offset = c.offset;
        part.length = c.length;
        Convert(path, lines,
                {.progress = [&](const JobProgress& progress) { reports.push_back(progress); }},
                part);
        std::vector<JobProgress> expected;
        for (const std::int64_t read : c.reports)
            expected.push_back({.bytesRead = read, .totalBytes = c.total});
        EXPECT_EQ(reports, expected) << c.size << " bytes from " << c.offset;
    }
}

// A cancel stops the job at its next block read.
TEST_F(ListingTest, CancelStopsAtTheNextBlock) {
    const std::string path = dir.File("in.bin");
    WriteBytes(path, std::string(3 * 1048576, 'p'));
    CancelFlag cancel{false};
    std::vector<std::int64_t> reports;
    JobControl job{.progress =
                       [&](const JobProgress& progress) {
                           reports.push_back(progress.bytesRead);
                           cancel = progress.bytesRead > 0;
                       },
                   .cancel = &cancel};
    EXPECT_THROW(Convert(path, lines, job), Cancelled);
    EXPECT_EQ(reports, (std::vector<std::int64_t>{0, 1048576}));
    EXPECT_FALSE(Exists(path + ".hex"));
}

// What Convert saved, as its caller is told: the listing's path, beside the input or as
// asked, and the size of the file, through either kind of line list.
TEST_F(ListingTest, TellsWhereItSavedAndHowMuch) {
    const std::string input = dir.File("in.bin");
    WriteBytes(input, "ABC");
    const std::string listing = ";in.bin_0:\r\nCDATA\t0x41,0x42,0x43\r\n";
    StreamedLines streamed;
    for (TStrings* list : std::initializer_list<TStrings*>{&lines, &streamed}) {
        const SavedListing saved = Convert(input, *list);
        EXPECT_EQ(saved.path, input + ".hex");
        EXPECT_EQ(saved.bytes, listing.size());
        EXPECT_EQ(ReadBytes(saved.path), listing);
    }
    ConvertOptions elsewhere;
    elsewhere.listingPath = dir.File("out.txt");
    const SavedListing saved = Convert(input, lines, {}, elsewhere);
    EXPECT_EQ(saved.path, dir.File("out.txt"));
    EXPECT_EQ(saved.bytes, listing.size());
    EXPECT_EQ(ReadBytes(dir.File("out.txt")), listing);
}

// The command line's list hands its lines to the file in pieces of megabytes: a listing
// several pieces long, with a name that must be converted in every label.
TEST_F(ListingTest, StreamsAListingLongerThanOnePiece) {
    const std::string bytes = RandomBytes(1 << 20, 7);
    const std::string path = dir.File("caf\xC3\xA9.bin");
    WriteBytes(path, bytes);
    StreamedLines streamed;
    Convert(path, streamed);
    EXPECT_SAME_LISTING(ReadBytes(path + ".hex"), ExpectedListing("caf\xE9.bin", bytes));
}

// A part of the input is listed as if it were the whole file, the counts in labels starting
// at its first byte; a name given is the labels' name, even an empty one.
TEST_F(ListingTest, ConvertsThePartAndNameAskedFor) {
    const struct {
        std::int64_t offset;
        std::int64_t length;
        std::string name;
        std::string listing;
    } cases[] = {
        {2, 3, "part", ";part_0:\r\nCDATA\t0x43,0x44,0x45\r\n"},
        {8, -1, "part", ";part_0:\r\nCDATA\t0x49,0x4A\r\n"},
        {9, 99, "part", ";part_0:\r\nCDATA\t0x4A\r\n"},
        {0, 1, "", ";_0:\r\nCDATA\t0x41\r\n"},
        {0, 0, "part", ";part_\r\n"},
        {10, -1, "part", ";part_\r\n"},
        {99, 5, "part", ";part_\r\n"},
        {0, -1, "t\xC3\xA9",
         ";t\xE9_0:\r\nCDATA\t0x41,0x42,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4A\r\n"},
    };
    const std::string input = dir.File("in.bin");
    WriteBytes(input, "ABCDEFGHIJ");
    for (const auto& c : cases) {
        Convert(input, lines, {}, Part(c.name, c.offset, c.length));
        EXPECT_EQ(ReadBytes(input + ".hex"), c.listing) << c.offset << " " << c.length;
    }
}

// Parts that start and end at line, label and block edges, read from a file, which seeks to
// the offset (listing_posix_test.cpp reads them from a stream).
TEST_F(ListingTest, ConvertsPartsAcrossBlocksOfFiles) {
    const std::string bytes = RandomBytes(3 * InputFile::kBlockSize, 11);
    const std::string input = dir.File("in.bin");
    WriteBytes(input, bytes);
    for (const auto& [offset, length] : test::kPartsAtBlockEdges) {
        Convert(input, lines, {}, Part("part", offset, length));
        EXPECT_SAME_LISTING(ReadBytes(input + ".hex"), test::ExpectedPart(bytes, offset, length))
            << offset << " " << length;
    }
}

TEST(StreamedLinesTest, KeepsTheLastLineAsAddedAndTakesLinesLongerThanAPiece) {
    TempDir dir;
    const std::string path = dir.File("out.hex");
    StreamedLines lines;
    lines.WillSaveTo(path);
    EXPECT_THROW(lines.WillSaveTo(dir.File("elsewhere.hex")), std::logic_error);
    lines.Add(";\xC3\xA9_0:");
    EXPECT_EQ(lines.Get(0), ";\xC3\xA9_0:"); // as added, not in the file's code page
    lines.Put(0, ";\xC3\xA9_");
    const std::string longLine(5 << 20, 'x');
    lines.AddAscii(longLine);
    lines.Add("end");
    lines.Put(2, "en");
    EXPECT_EQ(lines.Get(2), "en");
    EXPECT_THROW(lines.Get(1), std::out_of_range);
    lines.Save();
    EXPECT_EQ(ReadBytes(path), ";\xE9_\r\n" + longLine + "\r\nen\r\n");
}

TEST_F(ListingTest, ConvertsAReadOnlyInput) {
    const std::string path = dir.File("rom");
    WriteBytes(path, "\n\xAB");
    ::chmod(path.c_str(), 0444);
    Convert(path, lines);
    EXPECT_EQ(ReadBytes(dir.File("rom.hex")), ";rom_0:\r\nCDATA\t0x0A,0xAB\r\n");
}

TEST_F(ListingTest, RefusesAFileOfTwoGibibytesBeforeReadingIt) {
    const std::string path = dir.File("huge.bin");
    if (!test::MakeSparseFile(path, InputFile::kMaxSize + 1))
        GTEST_SKIP() << test::kNoSparseFiles;
    EXPECT_THROW_MSG(Convert(path, lines), EInOutError, "File too large: 2 GiB or more");
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(dir.Entries(), "huge.bin");
}

// One byte less is taken: its last bytes, asked for as a part, so that the test reads little.
TEST_F(ListingTest, TakesAFileOfTwoGibibytesLessOneByte) {
    const std::string path = dir.File("huge.bin");
    if (!test::MakeSparseFile(path, InputFile::kMaxSize))
        GTEST_SKIP() << test::kNoSparseFiles;
    Convert(path, lines, {}, Part("huge", InputFile::kMaxSize - 3, -1));
    EXPECT_EQ(ReadBytes(path + ".hex"), ";huge_0:\r\nCDATA\t0x00,0x00,0x00\r\n");
}

TEST_F(ListingTest, KeepsTheWholeListingWhenTheListingCannotBeCreated) {
    const std::string listing = dir.File("in.bin.hex");
    ASSERT_TRUE(std::filesystem::create_directory(listing));
    EXPECT_THROW_MSG(ConvertBytes("in.bin", Sequence(40)), CreateFileError,
                     "Cannot create file \"" + listing + "\". Is a directory");
    EXPECT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines.Get(3), "\t0x20,0x21,0x22,0x23,0x24,0x25,0x26,0x27");
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");
}

TEST_F(ListingTest, ReportsAMissingOutputFolderWithTheFullPath) {
    const std::string input = dir.File("in.bin");
    WriteBytes(input, "1");
    StreamedLines toElsewhere(
        [&](const std::string&) { return OutputFile(dir.File("gone/in.bin.hex")); });
    const int filesBefore = test::OpenFileCount();
    EXPECT_THROW_MSG(Convert(input, toElsewhere), CreateFileError,
                     "Cannot create file \"" + dir.File("gone/in.bin.hex") + "\". " +
                         test::kMissingFolderReason);
    EXPECT_EQ(test::OpenFileCount(), filesBefore); // the input was closed
}

} // namespace
} // namespace quarvel
