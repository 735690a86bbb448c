// Where Windows differs: file names in labels, the ANSI code page, files that other
// programs hold open, read-only files, pipes, links, and the system's error codes.
#include "engine/decode.h"
#include "engine/listing.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/test_files.h"

#include <windows.h>

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace quarvel {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::wstring Wide(const std::string& utf8) {
    return std::wstring(utf8.begin(), utf8.end()); // the tests' own paths are ASCII
}

// Another program's handle on a file: opened with the given sharing, closed at the end.
class OtherProgramsHandle {
public:
    OtherProgramsHandle(const std::string& path, DWORD share)
        : file_(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {}
    ~OtherProgramsHandle() { ::CloseHandle(file_); }
    HANDLE Get() const { return file_; }

private:
    const HANDLE file_;
};

class WindowsTest : public ::testing::Test {
protected:
    std::string ConvertBytes(const std::string& name, const std::string& bytes) {
        WriteBytes(dir.File(name), bytes);
        Convert(dir.File(name), lines);
        return ReadBytes(dir.File(name) + ".hex");
    }

    // The message of the EInOutError that converting path raises, "" if none.
    std::string InputFailure(const std::string& path, int& code) {
        try {
            Convert(path, lines);
        } catch (const EInOutError& e) {
            code = e.ErrorCode;
            return e.what();
        }
        return "";
    }

    TempDir dir;
    TStringList lines;
};

TEST(WindowsPaths, TheFileNameFollowsTheLastBackslashSlashOrColon) {
    const struct {
        std::string path;
        std::string name;
    } cases[] = {
        {"C:\\work\\rom.bin", "rom.bin"},
        {"C:rom.bin", "rom.bin"},
        {"\\\\server\\share\\my rom.bin", "my rom.bin"},
        {"C:\\work/sub\\a.b.c", "a.b.c"},
        {"C:\\work\\sub/x", "x"},
        {"rom", "rom"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListingName(c.path), c.name) << c.path;
        EXPECT_EQ(ListingPath(c.path), c.path + ".hex");
    }
    EXPECT_EQ(DecodedPath("C:\\work\\rom.bin.hex"), "C:\\work\\rom.bin");
    EXPECT_THROW(DecodedPath("C:\\work\\.hex"), Exception);
    EXPECT_THROW(DecodedPath("C:.hex"), Exception);
}

TEST_F(WindowsTest, ConvertsAPathWrittenWithBackslashes) {
    std::string path = dir.Path() + "\\in.bin";
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    WriteBytes(path, "A");
    Convert(path, lines);
    EXPECT_EQ(ReadBytes(path + ".hex"), ";in.bin_0:\r\nCDATA\t0x41\r\n");
}

// Wine, like a Western Windows, has ANSI code page 1252.
TEST(WindowsCodePage, ConvertsToTheAnsiCodePageTheSystemsWay) {
    ASSERT_EQ(::GetACP(), 1252u);
    const struct {
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"plain ASCII ;_:", "plain ASCII ;_:"},
        {"\xC3\xA9\xC3\x9F\xC3\xBF", "\xE9\xDF\xFF"}, // é ß ÿ
        {"\xE2\x82\xAC\xE2\x80\x94", "\x80\x97"},     // € and the em dash
        {"\xC5\x91", "o"},                            // ő: its look-alike
        {"\xE6\x97\xA5", "?"},                        // 日: none
        {"\xF0\x9F\x98\x80", "??"},                   // an emoji: "?" for each UTF-16 half
        {"a\xFF"
         "b",
         "a?b"}, // not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToAnsi(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(FromAnsi("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(ListingByteOrderMark(), "");
}

TEST(WindowsCodePage, OnlyTheUtf8CodePageHasAByteOrderMark) {
    EXPECT_EQ(ByteOrderMark(65001), "\xEF\xBB\xBF");
    EXPECT_EQ(ByteOrderMark(1252), "");
    EXPECT_EQ(ByteOrderMark(932), "");
}

TEST_F(WindowsTest, WritesUnicodeFileNamesIntoLabelsInTheAnsiCodePage) {
    const struct {
        std::string name;
        std::string label;
    } cases[] = {
        {"caf\xC3\xA9.bin", "caf\xE9.bin"},
        {"\xE2\x82\xAC.bin", "\x80.bin"},
        {"\xC5\x91.bin", "o.bin"},
        {"\xE6\x97\xA5.bin", "?.bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertBytes(c.name, "A"), ";" + c.label + "_0:\r\nCDATA\t0x41\r\n") << c.name;
        EXPECT_EQ(lines.Get(0), ";" + c.name + "_0:"); // the list keeps the name as it is
    }
}

TEST_F(WindowsTest, ReadsAFileThatAnotherProgramHasOpenForWriting) {
    WriteBytes(dir.File("in.bin"), "A");
    const OtherProgramsHandle writer(dir.File("in.bin"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(writer.Get(), INVALID_HANDLE_VALUE);
    Convert(dir.File("in.bin"), lines);
    EXPECT_EQ(ReadBytes(dir.File("in.bin.hex")), ";in.bin_0:\r\nCDATA\t0x41\r\n");
}

TEST_F(WindowsTest, ReportsInputFailuresWithTheSystemsCodes) {
    WriteBytes(dir.File("file"), "x");
    ASSERT_TRUE(::CreateDirectoryW(Wide(dir.File("folder")).c_str(), nullptr));
    WriteBytes(dir.File("locked"), "x");
    const OtherProgramsHandle owner(dir.File("locked"), 0); // shares nothing
    ASSERT_NE(owner.Get(), INVALID_HANDLE_VALUE);
    const struct {
        std::string path;
        int code;
        const char* message;
    } cases[] = {
        {dir.File("missing.bin"), ERROR_FILE_NOT_FOUND, "File not found"},
        {dir.File("gone\\in.bin"), ERROR_PATH_NOT_FOUND, "Path not found"},
        {dir.File("folder"), 336, "Is a directory"},
        {dir.File(std::string(260, 'n')), ERROR_FILENAME_EXCED_RANGE, "File name too long"},
        {dir.File("bad\xFF"), ERROR_NO_UNICODE_TRANSLATION, "Invalid file name"},
        {dir.File("locked"), ERROR_SHARING_VIOLATION, "File in use by another program"},
    };
    for (const auto& c : cases) {
        int code = 0;
        EXPECT_EQ(InputFailure(c.path, code), c.message) << c.path;
        EXPECT_EQ(code, c.code) << c.path;
    }
    EXPECT_EQ(dir.Entries(), "file|folder|locked");
}

// The listing is replaced whole or not at all; no temporary file is left either way.
TEST_F(WindowsTest, ReplacesAnEarlierListingOnlyWhenItMay) {
    WriteBytes(dir.File("in.bin.hex"), "earlier listing");
    EXPECT_EQ(ConvertBytes("in.bin", "z"), ";in.bin_0:\r\nCDATA\t0x7A\r\n");
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");

    const std::wstring listing = Wide(dir.File("in.bin.hex"));
    ASSERT_TRUE(::SetFileAttributesW(listing.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        ConvertBytes("in.bin", "new");
        ADD_FAILURE() << "replaced a read-only listing";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.what(),
                  "Cannot create file \"" + dir.File("in.bin.hex") + "\". Permission denied");
    }
    ::SetFileAttributesW(listing.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(dir.File("in.bin.hex")), ";in.bin_0:\r\nCDATA\t0x7A\r\n");
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");

    const OtherProgramsHandle reader(dir.File("in.bin.hex"), 0); // an editor holding it
    ASSERT_NE(reader.Get(), INVALID_HANDLE_VALUE);
    EXPECT_THROW(ConvertBytes("in.bin", "new"), EFCreateError);
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");
}

TEST_F(WindowsTest, RefusesAnExistingTargetWhenAskedTo) {
    WriteBytes(dir.File("out"), "earlier");
    EXPECT_THROW(OutputFile(dir.File("out"), Existing::kRefuse), EFileExists);

    {
        OutputFile late(dir.File("late"), Existing::kRefuse);
        late.Write("new");
        WriteBytes(dir.File("late"), "appeared meanwhile");
        EXPECT_THROW(late.Commit(), EFileExists);
    }
    EXPECT_EQ(ReadBytes(dir.File("late")), "appeared meanwhile");
    EXPECT_EQ(dir.Entries(), "late|out");
}

// Windows reports the link and it is refused; Wine hides it, and the rename replaces the
// link itself. Either way the file it leads to stays as it was.
TEST_F(WindowsTest, NeverWritesThroughASymbolicLink) {
    WriteBytes(dir.File("private"), "secret");
    if (!::CreateSymbolicLinkW(Wide(dir.File("in.bin.hex")).c_str(),
                               Wide(dir.File("private")).c_str(), 0))
        GTEST_SKIP() << "this system makes no symbolic links: error " << ::GetLastError();
    try {
        EXPECT_EQ(ConvertBytes("in.bin", "A"), ";in.bin_0:\r\nCDATA\t0x41\r\n");
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("It is a symbolic link"), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(dir.File("private")), "secret");
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex|private");
}

TEST_F(WindowsTest, AnInputThatChangesWhileReadFails) {
    const std::string path = dir.File("in.bin");
    WriteBytes(path, std::string(3 * InputFile::kBlockSize, 'x'));
    InputFile f;
    f.Open(path);
    std::uint8_t b;
    f.ReadByte(b);
    {
        const OtherProgramsHandle writer(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(::SetFilePointer(writer.Get(), 1000, nullptr, FILE_BEGIN) == 1000);
        ASSERT_TRUE(::SetEndOfFile(writer.Get())); // truncated by another program
    }
    try {
        while (!f.AtEnd())
            f.ReadByte(b);
        ADD_FAILURE() << "read to the end";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "File changed while it was read");
    }
}

// A named pipe, the server end; its client is the InputFile.
class PipeServer {
public:
    explicit PipeServer(const std::wstring& name)
        : pipe_(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 65536,
                                   65536, 0, nullptr)) {}
    ~PipeServer() { Close(); }
    void Write(const std::string& bytes) {
        DWORD n;
        ::WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    }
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
    while (!f.AtEnd()) {
        f.ReadByte(b);
        read += static_cast<char>(b);
    }
    writer.join();
    EXPECT_EQ(read, "data");
}

TEST(WindowsPipes, ACancelRequestEndsTheWaitForAWriter) {
    PipeServer server(L"\\\\.\\pipe\\quarvel-test-no-writer");
    ASSERT_TRUE(server.Ok());
    CancelFlag cancel{false};
    InputFile f(InputFile::kMaxSize, &cancel);
    f.Open("\\\\.\\pipe\\quarvel-test-no-writer");
    const auto start = std::chrono::steady_clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    EXPECT_THROW(f.AtEnd(), ECancelled);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
} // namespace quarvel
