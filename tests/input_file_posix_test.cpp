// Reading on POSIX systems (platform/posix/input_file.cpp, input_source.cpp): FIFOs read
// as `cat` reads them, pipes reopened through /proc, terminals, files that change while
// read, and a message of its own for every error a user meets opening or reading a file.
#include "engine/decode.h"
#include "engine/listing.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/gtest_extra.h"
#include "tests/input_file_test.h"
#include "tests/test_files.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace quarvel {
namespace {

using namespace std::chrono_literals;
using test::InputFileTest;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

class FifoTest : public ::testing::Test {
protected:
    FifoTest() { EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0); }

    // Reads everything the FIFO gives, as Convert and Decode read.
    std::string ReadAll() {
        InputFile f(InputFile::kMaxSize, &cancel);
        f.Open(fifo);
        std::string bytes;
        while (!f.AtEnd()) {
            std::uint8_t b;
            f.ReadByte(b);
            bytes += static_cast<char>(b);
        }
        f.Close();
        return bytes;
    }

    // Another thread cancels after a while.
    std::thread CancelLater() {
        return std::thread([this] {
            std::this_thread::sleep_for(200ms);
            cancel = true;
        });
    }

    TempDir dir;
    const std::string fifo = dir.File("pipe");
    CancelFlag cancel{false};
};

// The writer comes late and pauses between writes: every byte is still read.
TEST_F(FifoTest, WaitsForALateWriterAndReadsEveryByte) {
    std::thread writer([this] {
        std::this_thread::sleep_for(300ms);
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        EXPECT_EQ(::write(fd, "da", 2), 2);
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(::write(fd, "ta", 2), 2);
        ::close(fd);
    });
    EXPECT_EQ(ReadAll(), "data");
    writer.join();
}

TEST_F(FifoTest, ACancelEndsTheWaitForAWriter) {
    std::thread canceller = CancelLater();
    EXPECT_THROW(ReadAll(), Cancelled);
    canceller.join();
}

// Convert and Decode stop while waiting, save nothing and leave the earlier file alone.
TEST_F(FifoTest, ACancelledJobSavesNothing) {
    const struct {
        const char* name;
        std::string fifoName;
        std::function<void(const std::string&, const JobControl&)> job;
        std::string target;
    } cases[] = {
        {"convert", "pipe",
         [](const std::string& path, const JobControl& job) {
             StringList lines;
             Convert(path, lines, job);
         },
         "pipe.hex"},
        {"decode", "pipe.hex",
         [](const std::string& path, const JobControl& job) {
             Decode(
                 path, [&] { return OutputFile(DecodedPath(path)); }, job);
         },
         "pipe"},
    };
    ::unlink(fifo.c_str());
    for (const auto& c : cases) {
        ASSERT_EQ(::mkfifo(dir.File(c.fifoName).c_str(), 0600), 0);
        WriteBytes(dir.File(c.target), "earlier");
        const std::string before = dir.Entries();
        cancel = false;
        std::thread canceller = CancelLater();
        EXPECT_THROW(c.job(dir.File(c.fifoName), {.progress = {}, .cancel = &cancel}), Cancelled)
            << c.name;
        canceller.join();
        EXPECT_EQ(ReadBytes(dir.File(c.target)), "earlier") << c.name;
        EXPECT_EQ(dir.Entries(), before) << c.name;
        ::unlink(dir.File(c.fifoName).c_str());
        ::unlink(dir.File(c.target).c_str());
    }
}

// Another process changes the input half-way, played by the progress report after the
// first MiB: the job fails and the earlier listing stays. So does the conversion of a part
// that ends before the file does, at the part's end.
TEST(ChangedInputTest, FailsAndSavesNothing) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"truncated", [](const std::string& path) { ::truncate(path.c_str(), 1000); }},
        {"grown",
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
             EXPECT_EQ(::write(fd, "more", 4), 4);
             ::close(fd);
         }},
        {"rewritten in place", // with what it held: the time tells, not the bytes
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_RDWR);
             char bytes[3];
             EXPECT_EQ(::pread(fd, bytes, 3, 2 << 20), 3);
             EXPECT_EQ(::pwrite(fd, bytes, 3, 2 << 20), 3);
             ::close(fd);
         }},
    };
    for (const char* job : {"convert", "convert a part", "decode"}) {
        const bool decode = job == std::string("decode");
        for (const auto& c : cases) {
            TempDir dir;
            const std::string input = dir.File(decode ? "in.hex" : "in");
            const std::string target = dir.File(decode ? "in" : "in.hex");
            WriteBytes(dir.File("in"), test::RandomBytes(decode ? 600 << 10 : 3 << 20));
            if (decode) { // a listing of 3.3 MB
                StringList lines;
                Convert(dir.File("in"), lines);
            }
            // An old modification time, so that a change now shows whatever the clock's grain.
            const timespec old[2] = {{.tv_sec = 946684800, .tv_nsec = 0},
                                     {.tv_sec = 946684800, .tv_nsec = 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, input.c_str(), old, 0), 0);
            WriteBytes(target, "earlier");
            bool changed = false;
            const JobControl control{.progress = [&](const JobProgress& progress) {
                if (progress.bytesRead > 0 && !std::exchange(changed, true))
                    c.change(input);
            }};
            SCOPED_TRACE(std::string(job) + ", " + c.name);
            ConvertOptions part;
            if (job != std::string("convert"))
                part.length = 5 << 19;
            auto convertOrDecode = [&] {
                if (decode) {
                    Decode(
                        input, [&] { return OutputFile(target); }, control);
                } else {
                    StringList lines;
                    Convert(input, lines, control, part);
                }
            };
            EXPECT_THROW_MSG(convertOrDecode(), EInOutError, "File changed while it was read");
            EXPECT_SAME_LISTING(ReadBytes(target), "earlier") << c.name;
            EXPECT_EQ(dir.Entries(), "in|in.hex") << c.name;
        }
    }
}

TEST(ChangedInputTest, ReadsProcFilesWhoseSizeMeansNothing) {
    InputFile f;
    f.Open("/proc/self/status"); // size 0, yet it holds text
    std::uint8_t b = 0;
    ASSERT_FALSE(f.AtEnd());
    f.ReadByte(b);
    EXPECT_EQ(b, 'N'); // "Name:"
    while (!f.AtEnd())
        f.ReadByte(b);
    f.Close();
}

// What a user sees for the errors met opening or reading a file, through the engine.
TEST(InputErrorTest, EveryErrorUsersMeetHasAMessageOfItsOwn) {
    TempDir dir;
    ::symlink(dir.File("loop2").c_str(), dir.File("loop1").c_str());
    ::symlink(dir.File("loop1").c_str(), dir.File("loop2").c_str());
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {.sun_family = AF_UNIX, .sun_path = {}};
    const std::string socketPath = dir.File("socket");
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::mkdir(dir.File("folder").c_str(), 0755);

    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {dir.File("missing"), "File not found"},
        {dir.File("missing/x"), "File not found"},
        {dir.File("folder"), "Is a directory"},
        {dir.File("loop1"), "Symbolic link loop, or too many symbolic links"},
        {socketPath, "Not a file that can be read: a socket, or a device that is not there"},
        {"/proc/self/mem", "Read error on the device"}, // unmapped at offset 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        StringList lines;
        EXPECT_THROW_MSG(Convert(c.path, lines), EInOutError, c.message);
    }
    ::close(sock);

    for (const int code : {ENOENT, ENOTDIR, EACCES, EPERM, EISDIR, ELOOP, ENXIO, EIO, ENAMETOOLONG,
                           EMFILE, ENFILE, EOVERFLOW, ETXTBSY, EROFS, ENOSPC, EDQUOT, EFBIG})
        EXPECT_EQ(IOErrorMessage(code).rfind("I/O error", 0), std::string::npos) << code;
    EXPECT_EQ(IOErrorMessage(EPROTO), "I/O error 71");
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
    // What is left for the next reader, without waiting should a fault have read it.
    ASSERT_EQ(::fcntl(slave, F_SETFL, O_NONBLOCK), 0);
    char rest[8] = {};
    EXPECT_EQ(::read(slave, rest, sizeof rest), 3);
    EXPECT_STREQ(rest, "CD\n");
    ::close(master);
    ::close(slave);
}

} // namespace
} // namespace quarvel
