#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {
namespace {

#ifndef _WIN32 // Windows converts the system's way: see windows_test.cpp
TEST(CodePage, ConvertsUtf8ToWindows1252) {
    const struct {
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"plain ASCII ;_:", "plain ASCII ;_:"},
        {"\xC3\xA9\xC3\x9F\xC3\xBF", "\xE9\xDF\xFF"}, // é ß ÿ
        {"\xE2\x82\xAC\xE2\x80\x94", "\x80\x97"},     // € and the em dash
        {"\xC5\x91\xC5\x82", "ol"},                   // ő ł: look-alikes
        {"\xE6\x97\xA5\xF0\x9F\x98\x80", "??"},       // 日 and an emoji: none
        {"a\xFF"
         "b\xC3",
         "a?b?"}, // not UTF-8, and a cut sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToAnsi(c.utf8), c.ansi) << c.utf8;
}
#endif

// Every character of the code page survives the way to UTF-8 and back.
TEST(CodePage, RoundTripsEveryDefinedByte) {
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
            continue; // no character there
        const std::string ansi(1, static_cast<char>(byte));
        EXPECT_EQ(ToAnsi(FromAnsi(ansi)), ansi) << byte;
    }
}

#ifndef _WIN32 // Windows converts the system's way: see windows_test.cpp
// Bytes with no character in the code page read back as the replacement character U+FFFD,
// so that a name shown from a listing is always valid UTF-8.
TEST(CodePage, ShowsUndefinedBytesAsTheReplacementCharacter) {
    for (const char byte : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'}) {
        EXPECT_EQ(FromAnsi(std::string("a") + byte + "\xE9"), "a\xEF\xBF\xBD\xC3\xA9")
            << static_cast<int>(static_cast<unsigned char>(byte));
    }
}

// The system's words for an errno value, as messages end them: with no final period.
TEST(OsReason, GivesTheSystemsWords) {
    const struct {
        int code;
        const char* reason;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {ENOSPC, "No space left on device"},
        {123456, "Unknown error 123456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsReason(c.code), c.reason) << c.code;
}

#endif

class InputFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    InputFile f;
    std::uint8_t b = 0;
};

TEST_F(InputFileTest, ReadingPastTheEndFails) {
    test::WriteBytes(dir.File("two"), "ab");
    f.Open(dir.File("two"));
    f.ReadByte(b);
    f.ReadByte(b);
    EXPECT_EQ(b, 'b');
    EXPECT_TRUE(f.AtEnd());
    EXPECT_THROW_MSG(f.ReadByte(b), EInOutError, "Read beyond end of file");
}

TEST_F(InputFileTest, UseWithoutOpeningFails) {
    EXPECT_THROW(f.AtEnd(), EInOutError);
    EXPECT_THROW(f.ReadByte(b), EInOutError);
    EXPECT_THROW(f.Close(), EInOutError);
}

#ifndef _WIN32 // a pipe reopened through /proc
// A stream announces no size: the limit holds as its bytes arrive.
TEST_F(InputFileTest, AStreamIsHeldToTheSizeLimitAsItIsRead) {
    // Everything an InputFile limited to 10 bytes reads from a pipe that holds bytes.
    auto readPipe = [](const std::string& bytes) {
        int ends[2];
        if (::pipe(ends) != 0 || ::write(ends[1], bytes.data(), bytes.size()) < 0)
            throw std::runtime_error("pipe failed");
        ::close(ends[1]);
        InputFile limited(10);
        limited.Open("/proc/self/fd/" + std::to_string(ends[0]));
        ::close(ends[0]);
        std::string read;
        std::uint8_t byte;
        while (!limited.AtEnd()) {
            limited.ReadByte(byte);
            read += static_cast<char>(byte);
        }
        return read;
    };
    EXPECT_EQ(readPipe("0123456789"), "0123456789");
    EXPECT_THROW_MSG(readPipe("0123456789A"), EInOutError, "File too large: 2 GiB or more");
}

#endif

} // namespace
} // namespace quarvel
