// Reading on Windows (platform/windows/input_file.cpp): files other programs hold open,
// the system's error codes, inputs that change while read, pipes.
#include "platform/input_file.h"
#include "platform/windows/errors.h"
#include "platform/windows/wide.h"
#include "tests/gtest_extra.h"
#include "tests/windows/windows_test.h"

#include <windows.h>

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace quarvel {
namespace {

using test::Fake;
using test::fake;
using test::OtherProgramsHandle;
using test::ReadBytes;
using test::SystemCallsSwapped;
using test::Wide;
using test::WindowsTest;
using test::WriteBytes;

// Runs the reader against real files, handles and named pipes, and checks both the error code and
// the words for each failure. Other handles play the programs that lock, hold or truncate an
// input, and PipeServer plays a pipe's writer. Pipe reads can block, so threads supply the late
// data or the cancel request while the main thread waits in AtEnd. The last test replaces a system
// call through the Calls() table and steers it through the shared fake, which has to be reset for
// each case.
TEST_F(WindowsTest, ReadsAFileThatAnotherProgramHasOpenForWriting) {
    WriteBytes(dir.File("in.bin"), "A");
    // Windows checks sharing both ways: the reader gets in only if its own share mode also allows
    // the writing this handle already holds.
    const OtherProgramsHandle writer(dir.File("in.bin"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(writer.Get(), INVALID_HANDLE_VALUE);
    Convert(dir.File("in.bin"), lines);
    EXPECT_EQ(ReadBytes(dir.File("in.bin.hex")), ";in.bin_0:\r\nCDATA\t0x41\r\n");
}

TEST_F(WindowsTest, ReportsInputFailuresWithTheSystemsCodes) {
    WriteBytes(dir.File("file"), "x");
    ASSERT_TRUE(::CreateDirectoryW(Wide(dir.File("folder")).c_str(), nullptr));
    WriteBytes(dir.File("locked"), "x");
    // Has to stay open through the loop, or the "locked" case would find a file it can read.
    const OtherProgramsHandle owner(dir.File("locked"), 0); // shares nothing
    ASSERT_NE(owner.Get(), INVALID_HANDLE_VALUE);
    // Device names count in any letter case and with an extension, even after a space. "file"
    // exists, so "file." would reach it once Windows drops the dot; it is refused rather than read
    // under another name. The same goes for a folder inside the path.
    const struct {
        std::string path;
        int code;
        const char* message;
    } cases[] = {
        {dir.File("missing.bin"), ERROR_FILE_NOT_FOUND, "File not found"},
        {dir.File("gone\\in.bin"), ERROR_PATH_NOT_FOUND, "Path not found"},
        {dir.File("folder"), 336, "Is a directory"},
        {dir.File(std::string(32800, 'n')), ERROR_FILENAME_EXCED_RANGE, "File name too long"},
        {dir.File("bad\xFF"), ERROR_NO_UNICODE_TRANSLATION, "Invalid file name"},
        {dir.File(FromWideKeepingSurrogates(L"half\xD800")), ERROR_NO_UNICODE_TRANSLATION,
         "Invalid file name"},
        {dir.File("locked"), ERROR_SHARING_VIOLATION, "File in use by another program"},
        {"CON", kErrDeviceName, "Is a Windows device name, not a file"},
        {dir.File("nul.txt"), kErrDeviceName, "Is a Windows device name, not a file"},
        {dir.File("Com1"), kErrDeviceName, "Is a Windows device name, not a file"},
        {dir.File("lpt9 .bin"), kErrDeviceName, "Is a Windows device name, not a file"},
        {"\\\\.\\NUL", kErrIsDevice, "Is a device, not a file"},
        {dir.File("file."), kErrNameChanged,
         "Ends in a dot or space, which Windows drops from file names"},
        {dir.File("file "), kErrNameChanged,
         "Ends in a dot or space, which Windows drops from file names"},
        {dir.File("folder.\\file"), kErrNameChanged,
         "Ends in a dot or space, which Windows drops from file names"},
        {dir.File("file:stream"), kErrStreamName,
         "Has a stream part (name:stream); only whole files are read and written"},
        {dir.File("file::$DATA"), kErrStreamName,
         "Has a stream part (name:stream); only whole files are read and written"},
    };
    for (const auto& c : cases) {
        // Reset for each path, so a code left by the case before cannot pass.
        int code = 0;
        EXPECT_EQ(InputFailure(c.path, code), c.message) << c.path;
        EXPECT_EQ(code, c.code) << c.path;
    }
    // No refused path has left a listing or a new file behind.
    EXPECT_EQ(dir.Entries(), "file|folder|locked");
}

TEST_F(WindowsTest, AnInputThatChangesWhileReadFails) {
    const std::string path = dir.File("in.bin");
    // Several blocks long, so that much of the file is still to be read after the first byte.
    WriteBytes(path, std::string(3 * InputFile::kBlockSize, 'x'));
    InputFile f;
    f.Open(path);
    std::uint8_t b;
    // Starts the read before the file is cut; a file already short when opened would not count as
    // changed.
    f.ReadByte(b);
    {
        // Opens only if the InputFile shares writing. The inner scope closes this handle before
        // reading goes on.
        const OtherProgramsHandle writer(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(::SetFilePointer(writer.Get(), 1000, nullptr, FILE_BEGIN) == 1000);
        ASSERT_TRUE(::SetEndOfFile(writer.Get())); // truncated by another program
    }
    try {
        while (!f.AtEnd())
            f.ReadByte(b);
        // Reached only if the reader takes the shortened file for a complete one.
        ADD_FAILURE() << "read to the end";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "File changed while it was read");
    }
}

// A named pipe, the server end; its client is the InputFile.
class PipeServer {
public:
    // Allows one instance, and data flows only from server to client. A client can connect as soon
    // as the instance exists, so the tests open it without a ConnectNamedPipe call.
    explicit PipeServer(const std::wstring& name)
        : pipe_(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 65536,
                                   65536, 0, nullptr)) {}
    ~PipeServer() { Close(); }
    void Write(const std::string& bytes) {
        DWORD n;
        ::WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    }
    // Unlike Close, this throws away data the client has not read and leaves the server's handle
    // open; the client sees an error instead of an end.
    void Disconnect() { ::DisconnectNamedPipe(pipe_); }
    // Can be called again: the handle is set to invalid after closing, so the destructor does
    // nothing after an explicit Close.
    void Close() {
        if (pipe_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }
    bool Ok() const { return pipe_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE pipe_;
};

TEST(WindowsPipes, APipeIsReadUntilItsWriterCloses) {
    PipeServer server(L"\\\\.\\pipe\\quarvel-test-late-writer");
    ASSERT_TRUE(server.Ok());
    InputFile f;
    f.Open("\\\\.\\pipe\\quarvel-test-late-writer");
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // a late writer
        server.Write("data");
        server.Close();
    });
    std::string read;
    std::uint8_t b;
    // AtEnd has to wait while the pipe is empty but its writer is open. Taking the first 200 ms
    // for the end would leave the string empty.
    while (!f.AtEnd()) {
        f.ReadByte(b);
        read += static_cast<char>(b);
    }
    // The thread uses the server by reference, so it has to finish before the server is destroyed.
    writer.join();
    EXPECT_EQ(read, "data");
}

TEST(WindowsPipes, ACancelRequestEndsTheWaitForAWriter) {
    PipeServer server(L"\\\\.\\pipe\\quarvel-test-no-writer");
    ASSERT_TRUE(server.Ok());
    // Declared before the InputFile, which keeps its address, so the flag outlives it.
    CancelFlag cancel{false};
    InputFile f(InputFile::kMaxSize, &cancel);
    f.Open("\\\\.\\pipe\\quarvel-test-no-writer");
    const auto start = std::chrono::steady_clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    // The server stays open and writes nothing, so only the flag can end this wait.
    EXPECT_THROW(f.AtEnd(), Cancelled);
    canceller.join();
    // Includes the 100 ms before the request, leaving about 1.9 seconds to notice it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(WindowsPipes, APipeDisconnectedByItsServerIsAnError) {
    PipeServer server(L"\\\\.\\pipe\\quarvel-test-disconnect");
    ASSERT_TRUE(server.Ok());
    InputFile f;
    f.Open("\\\\.\\pipe\\quarvel-test-disconnect");
    server.Disconnect();
    EXPECT_THROW_MSG(f.AtEnd(), EInOutError, "Pipe disconnected by its other end");
}

// Its listing would be "\\.\pipe\...hex", which cannot be: refused before the pipe is
// read, here while it holds no data, which a read would wait for (until the cancel).
TEST(WindowsPipes, APipeIsRefusedBeforeItIsReadWhenItsListingCannotBeSaved) {
    PipeServer server(L"\\\\.\\pipe\\quarvel-test-unsaved");
    ASSERT_TRUE(server.Ok());
    CancelFlag cancel{false};
    // Keeps a failure from hanging the test: if Convert does wait on the empty pipe, the flag is
    // set after 5 seconds and the wrong exception is reported.
    std::thread watchdog([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!cancel && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        cancel = true;
    });
    StreamedLines lines;
    JobControl job;
    job.cancel = &cancel;
    EXPECT_THROW_MSG(Convert("\\\\.\\pipe\\quarvel-test-unsaved", lines, job), CreateFileError,
                     "Cannot create file \"\\\\.\\pipe\\quarvel-test-unsaved.hex\". A pipe or "
                     "device path (\\\\.\\...) holds no files");
    // Lets the watchdog leave its loop at once, so the join does not take the full 5 seconds.
    cancel = true;
    watchdog.join();
}

BOOL WINAPI MovingFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS what, LPVOID info,
                                  DWORD size) {
    const BOOL ok = ::GetFileInformationByHandleEx(file, what, info, size);
    // The first successful basic-information call returns the real times as the baseline; later
    // ones add the steps. Other kinds of information pass through and are not counted.
    if (ok && what == FileBasicInfo && fake.basicInfoCalls++ > 0) {
        auto* const basic = static_cast<FILE_BASIC_INFO*>(info);
        basic->LastWriteTime.QuadPart += fake.writeTimeStep;
        basic->ChangeTime.QuadPart += fake.changeTimeStep;
    }
    return ok;
}

// A same-size rewrite whose last write time is not yet updated (Windows sets it for sure
// only when the writer's handle closes) or falls within FAT's 2 seconds still moves the
// change time.
TEST_F(WindowsTest, AnInputWhoseChangeTimeMovesWhileReadFails) {
    const SystemCallsSwapped swapped;
    windows::Calls().getFileInformation = MovingFileInformation;
    // Steps are in units of 100 ns, so 20000000 is 2 seconds. The case with no steps shows that
    // the replaced call alone causes no failure.
    const struct {
        std::int64_t writeTimeStep;
        std::int64_t changeTimeStep;
        bool changed;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {0, 20000000, true}};
    WriteBytes(dir.File("in.bin"), "A");
    for (const auto& c : cases) {
        // Sets the call count back to zero, so each case gets a real baseline; it has to come
        // before the steps, which it would clear.
        fake = Fake{};
        fake.writeTimeStep = c.writeTimeStep;
        fake.changeTimeStep = c.changeTimeStep;
        int code = 0;
        EXPECT_EQ(InputFailure(dir.File("in.bin"), code),
                  c.changed ? "File changed while it was read" : "")
            << c.writeTimeStep << " " << c.changeTimeStep;
    }
}

} // namespace
} // namespace quarvel
