#include "engine/listing.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/expected_listing.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace quarvel {
namespace {

using test::Exists;
using test::ExpectedListing;
using test::RandomBytes;
using test::ReadBytes;
using test::Sequence;
using test::TempDir;
using test::WriteBytes;

class ListingTest : public ::testing::Test {
protected:
    // Converts bytes saved under name through an in-memory list; returns the listing file.
    std::string ConvertBytes(const std::string& name, const std::string& bytes) {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        Convert(path, lines);
        return ReadBytes(path + ".hex");
    }

    TempDir dir;
    StringList lines;
};

TEST_F(ListingTest, WritesTheDocumentedExamples) {
    const struct {
        std::string bytes;
        std::string listing;
    } cases[] = {
        {"", ";data.bin_\r\n"},
        {"A", ";data.bin_0:\r\nCDATA\t0x41\r\n"},
        {Sequence(17), ";data.bin_0:\r\n"
                       "CDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,"
                       "0x0C,0x0D,0x0E,0x0F,_\r\n"
                       "\t0x10\r\n"},
        {Sequence(130), ExpectedListing("data.bin", Sequence(130))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertBytes("data.bin", c.bytes), c.listing) << c.bytes.size() << " bytes";

    // The 130-byte example line by line: the count label stands before bytes 112 to 127.
    ConvertBytes("data.bin", Sequence(130));
    ASSERT_EQ(lines.Count(), 11);
    EXPECT_EQ(lines.Get(8), ";data.bin_128:");
    EXPECT_EQ(lines.Get(9).substr(0, 5), "\t0x70");
    EXPECT_EQ(lines.Get(10), "\t0x80,0x81");
}

// Sizes at line and label edges, and on both sides of the reader's block size, through the
// window's kind of list (all lines in memory) and the command line's (streamed to the file).
class ListingSizeTest : public ListingTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ListingSizeTest, MatchesTheFormatWithEitherLineList) {
    const std::string bytes = RandomBytes(GetParam(), static_cast<std::uint32_t>(GetParam()));
    const std::string expected = ExpectedListing("in.bin", bytes);
    EXPECT_EQ(ConvertBytes("in.bin", bytes), expected);

    const std::string path = dir.File("in.bin");
    StreamedLines streamed;
    Convert(path, streamed);
    EXPECT_EQ(ReadBytes(path + ".hex"), expected);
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
    EXPECT_EQ(ReadBytes(path + ".hex"), ExpectedListing("caf\xE9.bin", bytes));
}

#ifndef _WIN32
// Bytes that come in pieces of any size, as from a pipe, give the same listing.
TEST_F(ListingTest, ConvertsBytesArrivingInOddPieces) {
    const std::string bytes = RandomBytes(100000, 3);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        for (std::size_t at = 0, piece = 1; at < bytes.size();
             at += piece, piece = piece % 37 + 1) {
            const std::size_t n = std::min(piece, bytes.size() - at);
            if (::write(fds[1], bytes.data() + at, n) != static_cast<ssize_t>(n))
                break;
        }
        ::close(fds[1]);
    });
    const std::string listing = dir.File("pipe.hex");
    StreamedLines streamed([&](const std::string&) { return OutputFile(listing); });
    Convert("/proc/self/fd/" + std::to_string(fds[0]), streamed);
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(ReadBytes(listing), ExpectedListing(std::to_string(fds[0]), bytes));
}
#endif

ConvertOptions Part(const std::string& name, std::int64_t offset, std::int64_t length) {
    ConvertOptions options;
    options.name = name;
    options.offset = offset;
    options.length = length;
    return options;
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

// Parts that start and end at line, label and block edges, read from a file (which seeks to
// the offset) and from a stream (which reads up to it).
TEST_F(ListingTest, ConvertsPartsAcrossBlocksOfFilesAndStreams) {
    constexpr std::int64_t kBlockBytes = InputFile::kBlockSize;
    const std::string bytes = RandomBytes(3 * kBlockBytes, 11);
    const std::string input = dir.File("in.bin");
    WriteBytes(input, bytes);
    const std::pair<std::int64_t, std::int64_t> parts[] = {
        {100, 150},
        {kBlockBytes - 1, 2},
        {kBlockBytes, kBlockBytes},
        {kBlockBytes + 1, -1},
        {1, 2 * kBlockBytes},
        {2 * kBlockBytes + 17, 3 * kBlockBytes},
    };
    for (const auto& [offset, length] : parts) {
        const std::size_t size = length < 0 ? std::string::npos : static_cast<std::size_t>(length);
        const std::string expected =
            ExpectedListing("part", bytes.substr(static_cast<std::size_t>(offset), size));
        const ConvertOptions part = Part("part", offset, length);
        Convert(input, lines, {}, part);
        EXPECT_EQ(ReadBytes(input + ".hex"), expected) << "file " << offset << " " << length;
#ifndef _WIN32
        const std::string fifo = dir.File("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const auto previous = std::signal(SIGPIPE, SIG_IGN); // the reader may close early
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
                if (n <= 0)
                    break;
                at += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        StreamedLines streamed([&](const std::string&) { return OutputFile(input + ".hex"); });
        Convert(fifo, streamed, {}, part);
        writer.join();
        std::signal(SIGPIPE, previous);
        std::filesystem::remove(fifo);
        EXPECT_EQ(ReadBytes(input + ".hex"), expected) << "stream " << offset << " " << length;
#endif
    }
}

#ifndef _WIN32
// The offset of a regular file is reached with a seek: the bytes before it are never read.
TEST_F(ListingTest, SeeksToThePartOfARegularFile) {
    const std::string input = dir.File("in.bin");
    if (!test::MakeSparseFile(input, 256 << 20))
        GTEST_SKIP() << "the temporary folder cannot hold a sparse file";
    const auto bytesRead = [] { // by this process so far, as the kernel counts them
        std::ifstream io("/proc/self/io");
        std::string key;
        std::int64_t value = 0;
        while (io >> key >> value && key != "rchar:") {
        }
        return value;
    };
    const std::int64_t before = bytesRead();
    Convert(input, lines, {}, Part("end", (256 << 20) - 2, -1));
    EXPECT_LT(bytesRead() - before, 1 << 20);
    EXPECT_EQ(ReadBytes(input + ".hex"), ";end_0:\r\nCDATA\t0x00,0x00\r\n");
}
#endif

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

// POSIX names; Windows has its own cases in windows_test.cpp.
#ifndef _WIN32
TEST_F(ListingTest, WritesTheFileNameIntoLabelsInWindows1252) {
    const struct {
        std::string name;
        std::string label; // as the listing file holds it
    } cases[] = {
        {"my rom.bin", "my rom.bin"},
        {"a.b.c.bin", "a.b.c.bin"},
        {"noext", "noext"},
        {"-odd_name:1\\x", "-odd_name:1\\x"},
        {"caf\xC3\xA9.bin", "caf\xE9.bin"},        // é is in the code page
        {"\xE2\x82\xAC.bin", "\x80.bin"},          // so is the euro sign
        {"\xC5\x91.bin", "o.bin"},                 // ő is not: a look-alike
        {"\xE6\x97\xA5.bin", "?.bin"},             // nor any look-alike for 日
        {"bad\xFF.bin", "bad?.bin"},               // not UTF-8
        {"two\nlines\r\t.bin", "two?lines??.bin"}, // control characters would break the line
    };
    for (const auto& c : cases) {
        const std::string listing = ConvertBytes(c.name, std::string(200, 'x'));
        const std::string first = ";" + c.label + "_0:\r\n";
        EXPECT_EQ(listing.substr(0, first.size()), first) << c.name;
        EXPECT_NE(listing.find("\r\n;" + c.label + "_128:\r\n"), std::string::npos) << c.name;
        EXPECT_TRUE(Exists(dir.File(c.name + ".hex"))) << c.name;

        StreamedLines streamed; // converts the name its own way: once for all labels
        Convert(dir.File(c.name), streamed);
        EXPECT_EQ(ReadBytes(dir.File(c.name + ".hex")), listing) << c.name;
    }
}

#endif

TEST_F(ListingTest, ConvertsAReadOnlyInput) {
    const std::string path = dir.File("rom");
    WriteBytes(path, "\n\xAB");
    ::chmod(path.c_str(), 0444);
    Convert(path, lines);
    EXPECT_EQ(ReadBytes(dir.File("rom.hex")), ";rom_0:\r\nCDATA\t0x0A,0xAB\r\n");
}

#ifndef _WIN32
TEST_F(ListingTest, ConvertsAPathLongerThanTheOldWindowsLimit) {
    std::string folder = dir.Path();
    while (folder.size() < 300) {
        folder += "/" + std::string(60, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    WriteBytes(folder + "/f", "\x01");
    Convert(folder + "/f", lines);
    EXPECT_EQ(ReadBytes(folder + "/f.hex"), ";f_0:\r\nCDATA\t0x01\r\n");
}

TEST_F(ListingTest, ReplacesAnEarlierListingKeepingItsPermissions) {
    const std::string listing = dir.File("in.bin.hex");
    WriteBytes(listing, "old listing, longer than the new one");
    ::chmod(listing.c_str(), 0640);
    EXPECT_EQ(ConvertBytes("in.bin", "z"), ";in.bin_0:\r\nCDATA\t0x7A\r\n");
    struct stat st;
    ASSERT_EQ(::stat(listing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex"); // no temporary file left
}

// Input failures: the message, nothing written, the list as far as it got.
TEST_F(ListingTest, ReportsInputFailures) {
    WriteBytes(dir.File("file"), "x");
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
    const struct {
        std::string path;
        int code;
        const char* message;
    } cases[] = {
        {dir.File("missing.bin"), ENOENT, "File not found"},
        {dir.File("file/inside"), ENOTDIR, "Path not found"},
        {dir.File("folder"), EISDIR, "Is a directory"},
        {dir.File(std::string(5000, 'n')), ENAMETOOLONG, "File name too long"},
    };
    for (const auto& c : cases) {
        lines.Add("from an earlier conversion");
        const auto e = test::ThrownBy<EInOutError>([&] { Convert(c.path, lines); }, c.message);
        if (e) {
            EXPECT_EQ(e->ErrorCode, c.code);
            EXPECT_STREQ(e->what(), c.message);
        }
        EXPECT_EQ(lines.Count(), 0) << c.message;
        EXPECT_FALSE(Exists(c.path + ".hex")) << c.message;
    }
    EXPECT_EQ(dir.Entries(), "file|folder");
}

#endif

TEST_F(ListingTest, RefusesAFileOfTwoGibibytesBeforeReadingIt) {
    const std::string path = dir.File("huge.bin");
    if (!test::MakeSparseFile(path, InputFile::kMaxSize + 1))
        GTEST_SKIP() << test::kNoSparseFiles;
    EXPECT_THROW_MSG(Convert(path, lines), EInOutError, "File too large: 2 GiB or more");
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(dir.Entries(), "huge.bin");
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
                     "Cannot create file \"" + dir.File("gone/in.bin.hex") +
                         "\". No such file or directory");
    EXPECT_EQ(test::OpenFileCount(), filesBefore); // the input was closed
}

#ifndef _WIN32
// A full disk, played by a file-size limit that root meets too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int);
};

TEST_F(ListingTest, KeepsTheEarlierListingWhenTheDiskFills) {
    const std::string input = dir.File("in.bin");
    WriteBytes(input, RandomBytes(3 << 20));
    WriteBytes(dir.File("in.bin.hex"), "earlier listing");
    const int filesBefore = test::OpenFileCount();

    for (const bool streamed : {false, true}) {
        StreamedLines streamedLines;
        TStrings& target = streamed ? static_cast<TStrings&>(streamedLines) : lines;
        const FileSizeLimit limit(1 << 20);
        EXPECT_THROW_MSG(Convert(input, target), WriteError, "Stream write error: File too large");
    }
    EXPECT_EQ(ReadBytes(dir.File("in.bin.hex")), "earlier listing");
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");
    EXPECT_EQ(test::OpenFileCount(), filesBefore);
}

// An earlier listing as an ordinary user meets it: one they may not write is kept whatever
// the folder allows; one they may write is replaced in place where the folder refuses the
// temporary file.
TEST_F(ListingTest, ReplacesAnEarlierListingOnlyWhereTheUserMayWriteIt) {
    const struct {
        const char* what;
        mode_t listingMode;
        bool folderIsTheUsers;
        int exitCode;
        const char* error;   // on stderr
        std::string listing; // afterwards
    } cases[] = {
        {"listing read-only", 0444, true, 1,
         "Cannot create file \".*in.bin.hex\". Permission denied", "earlier listing"},
        {"folder refuses new files", 0666, false, 0, "", ";in.bin_0:\r\nCDATA\t0x31\r\n"},
    };
    const std::string input = dir.File("in.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(input, "1");
        WriteBytes(input + ".hex", "earlier listing");
        ::chmod(input.c_str(), 0644);
        ::chmod((input + ".hex").c_str(), c.listingMode);
        ::chmod(dir.Path().c_str(), c.folderIsTheUsers ? 0777 : 0755);
        if (::geteuid() != 0 && !c.folderIsTheUsers)
            GTEST_SKIP() << "needs root to own the folder as someone else";
        const test::User owner = c.folderIsTheUsers ? test::Nobody() : test::User{};
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(dir.Path().c_str(), owner.uid, owner.gid), 0);
        }
        EXPECT_EXIT(test::RunAsNobodyAndExit([&] {
                        StringList list;
                        Convert(input, list);
                    }),
                    ::testing::ExitedWithCode(c.exitCode), c.error);
        EXPECT_EQ(ReadBytes(input + ".hex"), c.listing);
        EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");
    }
}
#endif // _WIN32

} // namespace
} // namespace quarvel
