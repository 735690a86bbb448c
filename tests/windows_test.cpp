// Where Windows differs: file names in labels, the ANSI code page, files that other
// programs hold open, read-only files, pipes, links, names Windows changes or keeps for
// devices, long paths, and the system's error codes. Where Wine answers otherwise than
// Windows, the system calls are swapped for ones that answer as Windows does.
#include "engine/decode.h"
#include "engine/line_list.h"
#include "engine/listing.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "platform/standard_error.h"
#include "platform/windows/errors.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/temporary_names.h"
#include "platform/windows/wide.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace quarvel {
namespace {

using test::ReadBytes;
using test::Sequence;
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
    StringList lines;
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
    } catch (const CreateFileError& e) {
        EXPECT_EQ(e.what(),
                  "Cannot create file \"" + dir.File("in.bin.hex") + "\". Permission denied");
    }
    ::SetFileAttributesW(listing.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(dir.File("in.bin.hex")), ";in.bin_0:\r\nCDATA\t0x7A\r\n");
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");

    const OtherProgramsHandle reader(dir.File("in.bin.hex"), 0); // an editor holding it
    ASSERT_NE(reader.Get(), INVALID_HANDLE_VALUE);
    EXPECT_THROW(ConvertBytes("in.bin", "new"), CreateFileError);
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");
}

TEST_F(WindowsTest, RefusesAnExistingTargetWhenAskedTo) {
    WriteBytes(dir.File("out"), "earlier");
    EXPECT_THROW(OutputFile(dir.File("out"), Existing::kRefuse), FileExistsError);

    {
        OutputFile late(dir.File("late"), Existing::kRefuse);
        late.Write("new");
        WriteBytes(dir.File("late"), "appeared meanwhile");
        EXPECT_THROW(late.Commit(), FileExistsError);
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
    } catch (const CreateFileError& e) {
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
    void Disconnect() { ::DisconnectNamedPipe(pipe_); }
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
    EXPECT_THROW(f.AtEnd(), Cancelled);
    canceller.join();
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
    cancel = true;
    watchdog.join();
}

TEST(WindowsNames, ArgumentsKeepUnpairedSurrogatesAsBytesNoReaderTakes) {
    const struct {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"a\xD800z", "a\xED\xA0\x80z"},
        {L"\xDC00", "\xED\xB0\x80"},
        {L"end\xDBFF", "end\xED\xAF\xBF"},
        {L"\xD83D\xDE00 \xDE00\xD83D", "\xF0\x9F\x98\x80 \xED\xB8\x80\xED\xA0\xBD"},
        {L"caf\xE9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromWideKeepingSurrogates(c.wide), c.utf8) << c.utf8;
}

TEST_F(WindowsTest, NamesCloseToDeviceNamesAreFiles) {
    for (const char* name : {"console.bin", "com10", "nul_x", "lpt", "aux-1.bin", "prn_.d"})
        EXPECT_EQ(ConvertBytes(name, "A"), ";" + std::string(name) + "_0:\r\nCDATA\t0x41\r\n");
}

TEST_F(WindowsTest, RefusesTargetNamesNoFileCanHaveBeforeWriting) {
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {dir.File("aux.hex"), "Is a Windows device name, not a file"},
        {dir.File("x.hex."), "Ends in a dot or space, which Windows drops from file names"},
        {dir.File("x:s.hex"),
         "Has a stream part (name:stream); only whole files are read and written"},
        {"\\\\.\\pipe\\quarvel-test.hex", "A pipe or device path (\\\\.\\...) holds no files"},
        {dir.File(FromWideKeepingSurrogates(L"\xDFFF.hex")), "Invalid file name"},
        // The temporary file's path would be too long, though the target's is not.
        {dir.File(std::string(32767 - 12 - dir.Path().size(), 'f') + "\\x.hex"),
         "File name too long"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW_MSG(OutputFile out(c.path), CreateFileError,
                         "Cannot create file \"" + c.path + "\". " + c.why);
    }
    EXPECT_EQ(dir.Entries(), "");
}

// The system calls as a test leaves them: the real ones back when it ends.
class SystemCallsSwapped {
public:
    SystemCallsSwapped() : saved_(windows::Calls()) {}
    ~SystemCallsSwapped() { windows::Calls() = saved_; }

private:
    const windows::SystemCalls saved_;
};

// The file name (after the last "\") of what handle has open.
std::wstring NameOf(HANDLE handle) {
    wchar_t path[4096];
    const DWORD n = ::GetFinalPathNameByHandleW(handle, path, 4096, 0);
    const std::wstring full(path, n < 4096 ? n : 0);
    return full.substr(full.find_last_of(L'\\') + 1);
}

// Windows refuses a path of MAX_PATH characters or more without the "\\?\" prefix; Wine
// takes it.
HANDLE WINAPI CreateFileWithMaxPath(LPCWSTR path, DWORD access, DWORD share,
                                    LPSECURITY_ATTRIBUTES security, DWORD how, DWORD flags,
                                    HANDLE model) {
    if (std::wstring_view(path).size() >= MAX_PATH &&
        !std::wstring_view(path).starts_with(L"\\\\?\\")) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path, access, share, security, how, flags, model);
}

// Writes and reads through the program's own files, which take long paths.
void WriteLong(const std::string& path, const std::string& bytes) {
    OutputFile out(path);
    out.Write(bytes);
    out.Commit();
}
std::string ReadLong(const std::string& path) {
    InputFile in;
    in.Open(path);
    std::string bytes;
    std::uint8_t b;
    while (!in.AtEnd()) {
        in.ReadByte(b);
        bytes += static_cast<char>(b);
    }
    return bytes;
}

TEST_F(WindowsTest, ConvertsPathsLongerThanMaxPath) {
    const SystemCallsSwapped swapped;
    windows::Calls().createFile = CreateFileWithMaxPath;
    std::string folder = dir.Path();
    for (const char c : {'a', 'b', 'c'}) {
        folder += "\\" + std::string(100, c);
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + Wide(folder)).c_str(), nullptr));
    }
    // 256 to 259 characters: the input is within MAX_PATH, its listing's path is not.
    const std::string nearLimit = folder.substr(0, dir.Path().size() + 202) + "\\" +
                                  std::string(MAX_PATH - 4 - dir.Path().size() - 203, 'n');
    ASSERT_EQ(nearLimit.size(), MAX_PATH - 4u);
    for (const std::string& path : {nearLimit, folder + "\\in.bin"}) {
        WriteLong(path, "A");
        Convert(path, lines);
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        EXPECT_EQ(ReadLong(path + ".hex"), ";" + name + "_0:\r\nCDATA\t0x41\r\n") << path;
    }
    EXPECT_EQ(ReadLong("\\\\?\\" + folder + "\\in.bin.hex"), ";in.bin_0:\r\nCDATA\t0x41\r\n");
}

// Wine's ReplaceFileW keeps the attributes; Windows' also the access rules, the creation
// time and the streams (only a real Windows shows those).
TEST_F(WindowsTest, AReplacedListingKeepsItsAttributes) {
    WriteBytes(dir.File("in.bin.hex"), "earlier listing");
    const std::wstring listing = Wide(dir.File("in.bin.hex"));
    ASSERT_TRUE(
        ::SetFileAttributesW(listing.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(ConvertBytes("in.bin", "z"), ";in.bin_0:\r\nCDATA\t0x7A\r\n");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(::GetFileAttributesW(listing.c_str()) & kept, kept);
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");
}

// The temporary file is shared for reading only: no other program can delete or rename
// it, or put another file in its place, before it is renamed through its own handle.
TEST_F(WindowsTest, NoOtherProgramCanMoveTheTemporaryFile) {
    {
        OutputFile out(dir.File("x.hex"));
        out.Write("new");
        const std::string temp = dir.Entries();
        ASSERT_EQ(temp.size(), 15u) << temp;
        EXPECT_FALSE(::DeleteFileW(Wide(dir.File(temp)).c_str()));
        EXPECT_FALSE(::MoveFileW(Wide(dir.File(temp)).c_str(), Wide(dir.File("other")).c_str()));
        out.Commit();
    }
    EXPECT_EQ(ReadBytes(dir.File("x.hex")), "new");
    EXPECT_EQ(dir.Entries(), "x.hex");
}

// Files marked for deletion through their handles; Wine, unlike Windows, still opens a
// file so marked, so the mark itself is what the test sees.
std::wstring markedForDeletion;

BOOL WINAPI SetFileInformationRecordingDeletion(HANDLE file, FILE_INFO_BY_HANDLE_CLASS what,
                                                LPVOID info, DWORD size) {
    if (what == FileDispositionInfo && static_cast<FILE_DISPOSITION_INFO*>(info)->DeleteFile)
        markedForDeletion += NameOf(file) + L"|";
    return ::SetFileInformationByHandle(file, what, info, size);
}

// What a console event does before the process ends: the temporary file, which nothing
// else may delete, goes through its handle.
TEST_F(WindowsTest, AConsoleEventRemovesAnOpenTemporaryFile) {
    const SystemCallsSwapped swapped;
    windows::Calls().setFileInformation = SetFileInformationRecordingDeletion;
    markedForDeletion.clear();
    {
        OutputFile out(dir.File("x.hex"));
        out.Write("new");
        const std::string temp = dir.Entries();
        windows::RemoveTemporaries();
        EXPECT_EQ(markedForDeletion, Wide(temp) + L"|");
    }
    EXPECT_EQ(dir.Entries(), "");
}

// An editor holding the listing without sharing its deletion: found when the save is set
// up, before the input is read.
TEST_F(WindowsTest, ATargetInUseIsFoundBeforeWriting) {
    WriteBytes(dir.File("x.hex"), "earlier");
    const OtherProgramsHandle editor(dir.File("x.hex"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(editor.Get(), INVALID_HANDLE_VALUE);
    EXPECT_THROW_MSG(OutputFile out(dir.File("x.hex")), CreateFileError,
                     "Cannot create file \"" + dir.File("x.hex") +
                         "\". File in use by another program");
    EXPECT_EQ(dir.Entries(), "x.hex");
}

// What the fakes below act on, set by each test.
struct Fake {
    std::wstring name; // the file name of the target the fakes answer for
    DWORD attributes = 0;
    DWORD reparseTag = 0;
    DWORD error = 0;
    DWORD roomError = 0;
    bool removeTarget = false;
    int basicInfoCalls = 0;
    std::int64_t writeTimeStep = 0;
    std::int64_t changeTimeStep = 0;
} fake;

BOOL WINAPI TaggedFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS what, LPVOID info,
                                  DWORD size) {
    const BOOL ok = ::GetFileInformationByHandleEx(file, what, info, size);
    if (ok && what == FileAttributeTagInfo && NameOf(file) == fake.name) {
        auto* const tagged = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(info);
        tagged->FileAttributes |= fake.attributes;
        tagged->ReparseTag = fake.reparseTag;
    }
    return ok;
}

// OneDrive placeholders, deduplicated and compressed files carry reparse points that are
// no links: only symbolic links and junctions are refused.
TEST_F(WindowsTest, OnlyNameSurrogateReparsePointsAreLinks) {
    const SystemCallsSwapped swapped;
    windows::Calls().getFileInformation = TaggedFileInformation;
    fake = Fake{};
    fake.name = L"in.bin.hex";
    fake.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    const struct {
        DWORD tag;
        const char* refusal; // "" when the listing is replaced
    } cases[] = {
        {0x9000601A, ""}, // IO_REPARSE_TAG_CLOUD_6, a OneDrive placeholder
        {0x80000013, ""}, // IO_REPARSE_TAG_DEDUP
        {0x80000017, ""}, // IO_REPARSE_TAG_WOF, a compressed file
        {IO_REPARSE_TAG_SYMLINK, "It is a symbolic link, and files are never written through one"},
        {IO_REPARSE_TAG_MOUNT_POINT, "It is a junction, and files are never written through one"},
    };
    for (const auto& c : cases) {
        fake.reparseTag = c.tag;
        WriteBytes(dir.File("in.bin.hex"), "earlier");
        if (*c.refusal == '\0') {
            EXPECT_EQ(ConvertBytes("in.bin", "A"), ";in.bin_0:\r\nCDATA\t0x41\r\n") << c.tag;
        } else {
            EXPECT_THROW_MSG(ConvertBytes("in.bin", "A"), CreateFileError,
                             "Cannot create file \"" + dir.File("in.bin.hex") + "\". " + c.refusal);
            EXPECT_EQ(ReadBytes(dir.File("in.bin.hex")), "earlier");
        }
        EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");
    }
}

// ReplaceFileW as Windows documents its failures without a backup name: the target gone
// and the new file under its temporary name, or nothing changed.
BOOL WINAPI FailingReplaceFile(LPCWSTR target, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    if (fake.removeTarget)
        ::DeleteFileW(target);
    ::SetLastError(fake.error);
    return FALSE;
}

TEST_F(WindowsTest, ReplaceFileFailuresLeaveOneWholeListing) {
    const SystemCallsSwapped swapped;
    windows::Calls().replaceFile = FailingReplaceFile;
    const struct {
        DWORD error;
        bool removeTarget;
        std::string listing;   // in.bin.hex afterwards
        std::string refusal;   // the message's end, "" for none
        std::size_t leftovers; // entries besides in.bin and in.bin.hex
    } cases[] = {
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT, true, ";in.bin_0:\r\nCDATA\t0x41\r\n", "", 0},
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true, ";in.bin_0:\r\nCDATA\t0x41\r\n", "", 0},
        {ERROR_UNABLE_TO_REMOVE_REPLACED, false, "earlier",
         "Unable to remove the file to be replaced", 0},
        {ERROR_ACCESS_DENIED, false, "earlier", "Permission denied", 0},
        // The earlier file is there after all: the new one is kept and named.
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT, false, "earlier", "The new file is kept as", 1},
    };
    for (const auto& c : cases) {
        fake.error = c.error;
        fake.removeTarget = c.removeTarget;
        WriteBytes(dir.File("in.bin.hex"), "earlier");
        try {
            ConvertBytes("in.bin", "A");
            EXPECT_EQ(c.refusal, "") << c.error;
        } catch (const CreateFileError& e) {
            EXPECT_NE(c.refusal, "") << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadBytes(dir.File("in.bin.hex")), c.listing) << c.error;
        EXPECT_EQ(dir.Entries().size(),
                  std::string("in.bin|in.bin.hex").size() + (c.leftovers ? 16 : 0))
            << dir.Entries();
    }
}

BOOL WINAPI MovingFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS what, LPVOID info,
                                  DWORD size) {
    const BOOL ok = ::GetFileInformationByHandleEx(file, what, info, size);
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
    const struct {
        std::int64_t writeTimeStep;
        std::int64_t changeTimeStep;
        bool changed;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {0, 20000000, true}};
    WriteBytes(dir.File("in.bin"), "A");
    for (const auto& c : cases) {
        fake = Fake{};
        fake.writeTimeStep = c.writeTimeStep;
        fake.changeTimeStep = c.changeTimeStep;
        int code = 0;
        EXPECT_EQ(InputFailure(dir.File("in.bin"), code),
                  c.changed ? "File changed while it was read" : "")
            << c.writeTimeStep << " " << c.changeTimeStep;
    }
}

// A folder that refuses new files, as an access rule makes it on Windows: the save copies
// over the target instead.
HANDLE WINAPI CreateFileRefusingNewFiles(LPCWSTR path, DWORD access, DWORD share,
                                         LPSECURITY_ATTRIBUTES security, DWORD how, DWORD flags,
                                         HANDLE model) {
    if (how == CREATE_NEW) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path, access, share, security, how, flags, model);
}

BOOL WINAPI SetFileInformationFailingRoom(HANDLE file, FILE_INFO_BY_HANDLE_CLASS what, LPVOID info,
                                          DWORD size) {
    if (what == FileAllocationInfo && fake.roomError != 0) {
        ::SetLastError(fake.roomError);
        return FALSE;
    }
    return ::SetFileInformationByHandle(file, what, info, size);
}

BOOL WINAPI WriteFileFailingOnTarget(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                     LPOVERLAPPED overlapped) {
    if (NameOf(file) == fake.name && fake.error != 0) {
        ::SetLastError(fake.error);
        return FALSE;
    }
    return ::WriteFile(file, data, size, written, overlapped);
}

// Room is reserved before the first byte is written, so a full disk leaves the earlier
// listing whole; the new one replaces it exactly, longer or shorter.
TEST_F(WindowsTest, CopiesOverTheTargetOnlyWithRoomAndKeepsItWholeOnAFullDisk) {
    const SystemCallsSwapped swapped;
    windows::Calls().createFile = CreateFileRefusingNewFiles;
    windows::Calls().setFileInformation = SetFileInformationFailingRoom;
    windows::Calls().writeFile = WriteFileFailingOnTarget;
    const std::string earlier = "an earlier listing, 41 bytes long........";
    const std::string longer =
        ";in.bin_0:\r\nCDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08\r\n";
    const struct {
        std::string input;
        DWORD roomError;
        DWORD writeError;
        std::string listing; // afterwards
        const char* failure; // "" for none
    } cases[] = {
        {"A", 0, 0, ";in.bin_0:\r\nCDATA\t0x41\r\n", ""},
        {Sequence(9), 0, 0, longer, ""},
        {Sequence(9), ERROR_DISK_FULL, 0, earlier, "Stream write error: No space left on device"},
        {Sequence(9), 0, ERROR_WRITE_PROTECT, earlier, "Stream write error: Read-only file system"},
        {"A", 0, ERROR_WRITE_PROTECT, earlier, "Stream write error: Read-only file system"},
    };
    for (const auto& c : cases) {
        fake = Fake{};
        fake.name = L"in.bin.hex";
        fake.roomError = c.roomError;
        fake.error = c.writeError;
        WriteBytes(dir.File("in.bin.hex"), earlier);
        std::string failure;
        try {
            ConvertBytes("in.bin", c.input);
        } catch (const OutputError& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, c.failure) << c.input.size();
        EXPECT_EQ(ReadBytes(dir.File("in.bin.hex")), c.listing) << c.input.size();
        EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex");
    }
}

// A console event that arrives mid-copy: its handler runs on a thread of its own, as
// Windows runs it; the copy goes on for up to a second to give it every chance to end
// the process first.
struct ConsoleEvent {
    std::thread handler;
    std::atomic<bool> handled{false};
    bool handledMidCopy = false;
} event;

BOOL WINAPI WriteFileWithAConsoleEvent(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                       LPOVERLAPPED overlapped) {
    if (NameOf(file) == fake.name && !event.handler.joinable()) {
        event.handler = std::thread([] {
            windows::RemoveTemporariesAndEnd(CTRL_CLOSE_EVENT);
            event.handled = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!event.handled && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        event.handledMidCopy = event.handled;
    }
    return ::WriteFile(file, data, size, written, overlapped);
}

TEST_F(WindowsTest, AConsoleEventWaitsForTheCopyOverTheTarget) {
    const SystemCallsSwapped swapped;
    windows::Calls().createFile = CreateFileRefusingNewFiles;
    windows::Calls().writeFile = WriteFileWithAConsoleEvent;
    fake = Fake{};
    fake.name = L"in.bin.hex";
    WriteBytes(dir.File("in.bin.hex"), "earlier");
    EXPECT_EQ(ConvertBytes("in.bin", "A"), ";in.bin_0:\r\nCDATA\t0x41\r\n");
    ASSERT_TRUE(event.handler.joinable());
    event.handler.join();
    EXPECT_FALSE(event.handledMidCopy);
    EXPECT_TRUE(event.handled);
}

// The program's words where it has its own; the system's elsewhere (their wording differs
// between Windows and Wine), without the final period: never a bare number.
TEST(WindowsErrors, EveryCodeHasWords) {
    EXPECT_EQ(IOErrorMessage(ERROR_PIPE_BUSY), "Pipe busy: all its instances are in use");
    EXPECT_EQ(IOErrorMessage(ERROR_PIPE_NOT_CONNECTED), "Pipe disconnected by its other end");
    for (const int code : {ERROR_BAD_NETPATH, ERROR_NOT_ENOUGH_MEMORY,
                           ERROR_UNABLE_TO_REMOVE_REPLACED, ERROR_CANT_ACCESS_FILE}) {
        const std::string message = IOErrorMessage(code);
        EXPECT_GT(message.size(), 8u) << code;
        EXPECT_EQ(message.find_first_of("0123456789."), std::string::npos) << message;
    }
}

// A console, as Windows has it: one that takes escapes (Windows 10 and later) or one that
// does not, which refuses the mode that turns them on.
struct FakeConsole {
    bool takesEscapes = false;
    std::wstring shown;
} console;

BOOL WINAPI ConsoleMode(HANDLE, LPDWORD mode) {
    *mode = ENABLE_PROCESSED_OUTPUT;
    return TRUE;
}
BOOL WINAPI SetConsoleModeIfEscapes(HANDLE, DWORD) {
    return console.takesEscapes;
}
BOOL WINAPI WriteToFakeConsole(HANDLE, const VOID* text, DWORD n, LPDWORD written, LPVOID) {
    console.shown.append(static_cast<const wchar_t*>(text), n);
    *written = n;
    return TRUE;
}

TEST(WindowsConsole, ShowsEveryCharacterAndEscapesOnlyWhereTheyAreTaken) {
    const SystemCallsSwapped swapped;
    windows::Calls().getConsoleMode = ConsoleMode;
    windows::Calls().setConsoleMode = SetConsoleModeIfEscapes;
    windows::Calls().writeConsole = WriteToFakeConsole;
    const struct {
        bool takesEscapes;
        std::string text;
        std::wstring shown;
    } cases[] = {
        {false, "quarvel-cli: caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80: 50%",
         L"quarvel-cli: caf\xE9 \x65E5\xD83D\xDE00: 50%"},
        {false, "\r\033[K", L"\r"},
        {false, "a\033[Kb\033[K", L"ab"},
        {true, "\r\033[K", L"\r\x1B[K"},
        {true, "\xC3\xA9\n", L"\xE9\n"},
    };
    for (const auto& c : cases) {
        console = {c.takesEscapes, L""};
        WriteStandardError(c.text);
        EXPECT_EQ(console.shown, c.shown) << c.text;
    }
}

} // namespace
} // namespace quarvel
