// The platform layer where POSIX systems have their own ways: Windows-1252 through iconv,
// pipes reopened through /proc. Windows has its own cases in tests/windows/.
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/gtest_extra.h"
#include "tests/platform_test.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace quarvel {
namespace {

using test::InputFileTest;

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

// A terminal's end of input (Ctrl+D) is needed once: reading stops there and asks no more,
// and what is typed after it is left to whoever reads next. A cancel after two seconds
// stops a read that would wait for a second Ctrl+D.
TEST_F(InputFileTest, ATerminalsEndOfInputIsNeededOnce) {
    int master = -1;
    int slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ASSERT_EQ(::write(master,
                      "AB\n\x04"
                      "CD\n",
                      7),
              7);
    CancelFlag cancel{false};
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    InputFile terminal(InputFile::kMaxSize, &cancel);
    std::string read;
    EXPECT_NO_THROW({
        terminal.Open(name);
        while (!terminal.AtEnd()) {
            terminal.ReadByte(b);
            read += static_cast<char>(b);
        }
        EXPECT_TRUE(terminal.AtEnd()); // asked again
        terminal.Close();
    });
    done = true;
    watchdog.join();
    EXPECT_EQ(read, "AB\n");
    char rest[8] = {};
    EXPECT_EQ(::read(slave, rest, sizeof rest), 3);
    EXPECT_STREQ(rest, "CD\n");
    ::close(master);
    ::close(slave);
}

} // namespace
} // namespace quarvel
