// What only POSIX systems have, through the conversion: pipes and FIFOs, names as bytes in
// any encoding, permission bits, users, file-size limits. Windows has its own cases in
// tests/windows/.
#include "engine/listing.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/child_process.h"
#include "tests/expected_listing.h"
#include "tests/gtest_extra.h"
#include "tests/listing_test.h"
#include "tests/test_files.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quarvel {
namespace {

using test::Exists;
using test::ExpectedListing;
using test::ListingTest;
using test::Part;
using test::RandomBytes;
using test::ReadBytes;
using test::WriteBytes;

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
    EXPECT_SAME_LISTING(ReadBytes(listing), ExpectedListing(std::to_string(fds[0]), bytes));
}

// Parts that start and end at line, label and block edges, read from a stream, which reads
// up to the offset.
TEST_F(ListingTest, ConvertsPartsAcrossBlocksOfStreams) {
    const std::string bytes = RandomBytes(3 * InputFile::kBlockSize, 11);
    const std::string listing = dir.File("fifo.hex");
    const std::string fifo = dir.File("fifo");
    const auto previous = std::signal(SIGPIPE, SIG_IGN); // the reader may close early
    for (const auto& [offset, length] : test::kPartsAtBlockEdges) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
        StreamedLines streamed([&](const std::string&) { return OutputFile(listing); });
        Convert(fifo, streamed, {}, Part("part", offset, length));
        writer.join();
        std::filesystem::remove(fifo);
        EXPECT_SAME_LISTING(ReadBytes(listing), test::ExpectedPart(bytes, offset, length))
            << offset << " " << length;
    }
    std::signal(SIGPIPE, previous);
}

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

} // namespace
} // namespace quarvel
