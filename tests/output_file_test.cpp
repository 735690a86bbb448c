// Saves (platform/posix/output_file.cpp) as a hostile world tests them: links planted at the
// target, folders that refuse new files, files that appear meanwhile, signals, names at the file
// system's length limit.
#include "engine/decode.h"
#include "engine/listing.h"
#include "platform/errors.h"
#include "platform/output_file.h"
#include "platform/posix/process_settings.h"
#include "platform/posix/save_seams.h"
#include "platform/process.h"
#include "tests/child_process.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace quarvel {
namespace {

using test::Exists;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Every case runs twice: with files that have no name until committed, and as on a file
// system that cannot make those, with a hidden temporary name beside the target.
class SafeSaveTest : public ::testing::TestWithParam<bool> {
protected:
    SafeSaveTest() { posix::Seams().namedTemporaryFilesOnly = GetParam(); }
    ~SafeSaveTest() override {
        posix::Seams().namedTemporaryFilesOnly = false;
        posix::Seams().chmodRefusedWith = 0;
    }

    static void Save(const std::string& path, const std::string& bytes,
                     Existing existing = Existing::kReplace) {
        OutputFile out(path, existing);
        out.Write(bytes);
        out.Commit();
    }

    TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Temporaries, SafeSaveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST_P(SafeSaveTest, RefusesTargetsItMustNotWriteThrough) {
    const std::string target = dir.File("out");
    const std::string victim = dir.File("victim");
    const struct {
        const char* name;
        std::function<void()> plant;
        Existing existing;
        std::string message;
    } cases[] = {
        {"symlink to a file", [&] { ::symlink(victim.c_str(), target.c_str()); },
         Existing::kReplace, "It is a symbolic link, and files are never written through one"},
        {"dangling symlink", [&] { ::symlink(dir.File("none").c_str(), target.c_str()); },
         Existing::kReplace, "It is a symbolic link, and files are never written through one"},
        {"folder", [&] { ::mkdir(target.c_str(), 0755); }, Existing::kReplace, "Is a directory"},
        {"file kept", [&] { WriteBytes(target, "kept"); }, Existing::kRefuse, "File exists"},
    };
    for (const auto& c : cases) {
        WriteBytes(victim, "private");
        c.plant();
        const std::string before = dir.Entries();
        SCOPED_TRACE(c.name);
        EXPECT_THROW_MSG(Save(target, "new bytes", c.existing), CreateFileError,
                         "Cannot create file \"" + target + "\". " + c.message);
        EXPECT_EQ(ReadBytes(victim), "private") << c.name;
        EXPECT_EQ(dir.Entries(), before) << c.name;
        std::filesystem::remove_all(target);
    }
}

TEST_P(SafeSaveTest, LeavesNothingBehindWhenNotCommitted) {
    const std::string target = dir.File("out");
    WriteBytes(target, "earlier");
    {
        OutputFile out(target);
        out.Write(std::string(3 << 20, 'x')); // more than the buffer: some is written
        EXPECT_EQ(dir.Entries().size(), GetParam() ? std::size(".out.XXXXXX|out") - 1 : 3)
            << "a name only where the file system cannot do without: " << dir.Entries();
    }
    EXPECT_EQ(ReadBytes(target), "earlier");
    EXPECT_EQ(dir.Entries(), "out");
}

TEST_P(SafeSaveTest, RefusesAFileThatAppearsWhileWriting) {
    const std::string target = dir.File("out");
    OutputFile out(target, Existing::kRefuse);
    out.Write("new bytes");
    WriteBytes(target, "came meanwhile");
    EXPECT_THROW(out.Commit(), FileExistsError);
    EXPECT_EQ(ReadBytes(target), "came meanwhile");
    EXPECT_EQ(dir.Entries(), "out");
}

TEST_P(SafeSaveTest, CreatesWhereNoFileMayBeReplaced) {
    Save(dir.File("out"), "new bytes", Existing::kRefuse);
    EXPECT_EQ(ReadBytes(dir.File("out")), "new bytes");
    EXPECT_EQ(dir.Entries(), "out");
}

// Names up to the file system's limit (255 bytes here) save; the temporary name must not
// be the one that is too long.
TEST_P(SafeSaveTest, SavesNamesUpToTheLimit) {
    for (const std::size_t length : {240, 247, 248, 250, 251}) {
        const std::string input = dir.File(std::string(length, 'n'));
        WriteBytes(input, "1");
        WriteBytes(input + ".hex", "earlier"); // replaced, as listings are
        StringList lines;
        EXPECT_NO_THROW(Convert(input, lines)) << length;
        EXPECT_EQ(ReadBytes(input + ".hex"),
                  ";" + std::string(length, 'n') + "_0:\r\nCDATA\t0x31\r\n")
            << length;
        std::filesystem::remove(input + ".hex");
        std::filesystem::remove(input);
    }
    const std::string tooLong = dir.File(std::string(256, 'n'));
    EXPECT_THROW(Save(tooLong, "x"), CreateFileError);
    EXPECT_EQ(dir.Entries(), "");
}

// A replacement keeps the replaced file's owner, group and permission bits, set-user-ID
// too (a change of owner made after the bits would clear it).
TEST_P(SafeSaveTest, KeepsTheReplacedFilesOwnerAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files other owners";
    const test::User nobody = test::Nobody();
    const struct {
        const char* what;
        test::User owner;
        mode_t mode;
    } cases[] = {
        {"nobody's, private", nobody, 0600},
        {"nobody's, set-user-ID", nobody, 04755},
        {"root's, for its group", {}, 0640},
    };
    const std::string target = dir.File("out");
    for (const auto& c : cases) {
        WriteBytes(target, "earlier");
        ASSERT_EQ(::chown(target.c_str(), c.owner.uid, c.owner.gid), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        Save(target, "new bytes");
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner.uid) << c.what;
        EXPECT_EQ(st.st_gid, c.owner.gid) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
        EXPECT_EQ(ReadBytes(target), "new bytes") << c.what;
    }
    EXPECT_EQ(dir.Entries(), "out");
}

// A file system that keeps no owners or permission bits (FAT) refuses to change them: the
// file is saved all the same, new or replacing one. Any other failure to change them fails.
TEST_P(SafeSaveTest, SavesWhereTheFileSystemRefusesChmod) {
    const std::string target = dir.File("out");
    const struct {
        int error;
        const char* message; // null: saved
    } cases[] = {
        {EPERM, nullptr},
        {ENOSYS, nullptr},
        {EOPNOTSUPP, nullptr},
        {EIO, "Input/output error"},
    };
    for (const bool replacing : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(replacing ? "replacing, " : "new, ") +
                         std::to_string(c.error));
            std::filesystem::remove(target);
            if (replacing)
                WriteBytes(target, "earlier");
            posix::Seams().chmodRefusedWith = c.error;
            if (c.message) {
                EXPECT_THROW_MSG(Save(target, "new bytes"), CreateFileError,
                                 "Cannot create file \"" + target + "\". " + c.message);
                EXPECT_EQ(dir.Entries(), replacing ? "out" : "");
            } else {
                EXPECT_NO_THROW(Save(target, "new bytes"));
                EXPECT_EQ(ReadBytes(target), "new bytes");
                EXPECT_EQ(dir.Entries(), "out");
            }
            posix::Seams().chmodRefusedWith = 0;
        }
    }
}

// The input is never the output, whatever names lead to them: a listing name that is a
// second link to its input, a decoded file's name that is one to its listing.
TEST(InputIsNeverOutputTest, RefusesASecondNameOfTheInput) {
    TempDir dir;
    const std::string input = dir.File("in.bin");
    WriteBytes(input, "1");
    ASSERT_EQ(::link(input.c_str(), (input + ".hex").c_str()), 0);
    StringList lines;
    StreamedLines streamed;
    for (TStrings* list : {static_cast<TStrings*>(&lines), static_cast<TStrings*>(&streamed)})
        EXPECT_THROW_MSG(Convert(input, *list), OutputError, "input file is output file");
    EXPECT_EQ(ReadBytes(input), "1");

    const std::string listing = dir.File("x.hex");
    WriteBytes(listing, ";x_0:\r\nCDATA\t0x41\r\n");
    ASSERT_EQ(::link(listing.c_str(), dir.File("x").c_str()), 0);
    EXPECT_THROW_MSG(Decode(listing, [&] { return OutputFile(dir.File("x")); }), OutputError,
                     "input file is output file");
    EXPECT_EQ(ReadBytes(listing), ";x_0:\r\nCDATA\t0x41\r\n");
    EXPECT_EQ(dir.Entries(), "in.bin|in.bin.hex|x|x.hex");
}

// Everything read back once. The bytes are all that was saved, from its first byte.
std::string ReadAllBack(const WrittenFile& written) {
    std::string all;
    char buffer[4096];
    while (const std::size_t n = written.ReadAt(all.size(), buffer, sizeof buffer))
        all.append(buffer, n);
    return all;
}

// What a save writes is read back through the file itself: what was handed to the system
// so far while it is written; after it is put in place, all of it, whatever another
// program does to the name; after a save given up, what was written by then.
TEST_P(SafeSaveTest, ReadsBackWhatItWroteWhateverBecomesOfTheName) {
    const std::string target = dir.File("out");
    const std::string bytes = test::RandomBytes(3 << 20, 11);
    std::optional<OutputFile> out(target);
    const std::optional<WrittenFile> saved = out->ReadBack();
    ASSERT_TRUE(saved);
    EXPECT_EQ(ReadAllBack(*saved), "");
    out->Write(bytes);
    EXPECT_EQ(ReadAllBack(*saved).size(), 3u << 20) << "what bypassed the buffer is written";
    out->Write("tail");
    EXPECT_EQ(ReadAllBack(*saved).size(), 3u << 20) << "the buffer is not written yet";
    out->Commit();
    out.reset();
    ASSERT_EQ(::rename(target.c_str(), dir.File("moved").c_str()), 0);
    WriteBytes(target, "another program's file");
    EXPECT_SAME_LISTING(ReadAllBack(*saved), bytes + "tail");

    out.emplace(dir.File("dropped"));
    const std::optional<WrittenFile> givenUp = out->ReadBack();
    out->Write(bytes);
    out.reset();
    EXPECT_EQ(dir.Entries(), "moved|out");
    ASSERT_TRUE(givenUp);
    EXPECT_EQ(ReadAllBack(*givenUp).size(), 3u << 20);
}

// A cancel that comes while the data is flushed, before the file is put in place, still
// leaves the earlier file and nothing else.
TEST_P(SafeSaveTest, ACancelBeforeTheFileIsInPlaceSavesNothing) {
    const std::string target = dir.File("out");
    WriteBytes(target, "earlier");
    CancelFlag cancel{false};
    OutputFile out(target, Existing::kReplace, &cancel);
    out.Write("new bytes");
    cancel = true;
    EXPECT_THROW(out.Commit(), Cancelled);
    EXPECT_EQ(ReadBytes(target), "earlier");
    EXPECT_EQ(dir.Entries(), "out");
}

// A stream's bytes are gone once written: nothing to read back.
TEST(StreamTargetTest, HasNothingToReadBack) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] { ReadBytes(fifo); });
    {
        OutputFile out(fifo);
        EXPECT_FALSE(out.ReadBack());
        out.Commit();
    }
    reader.join();
    EXPECT_FALSE(OutputFile("/dev/null").ReadBack());
}

// An existing FIFO or character device is written into as it stands, as `cat > target`
// would, whether or not an existing file may be replaced: nothing of it is replaced.
TEST(StreamTargetTest, WritesIntoAFifoAndLeavesItOne) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes(3 << 20, 'x'); // more than a FIFO holds: the reader drains it
    for (const Existing existing : {Existing::kReplace, Existing::kRefuse}) {
        std::string got;
        std::thread reader([&] { got = ReadBytes(fifo); });
        OutputFile out(fifo, existing);
        out.Write(bytes);
        out.Commit();
        reader.join();
        EXPECT_EQ(got.size(), bytes.size());
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        EXPECT_EQ(dir.Entries(), "fifo");
    }
}

// A FIFO that nobody reads holds no conversion up: a cancel ends the wait for a reader,
// and a reader that goes is a write error, not the end of the process (SIGPIPE).
TEST(StreamTargetTest, NeitherAMissingNorAGoneReaderHoldsItUp) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CancelFlag cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    EXPECT_THROW(OutputFile(fifo, Existing::kReplace, &cancel), Cancelled);
    canceller.join();

    std::thread reader([&] { ::close(::open(fifo.c_str(), O_RDONLY)); }); // reads nothing
    OutputFile out(fifo);
    reader.join();
    const auto writeAll = [&] {
        out.Write(std::string(3 << 20, 'x'));
        out.Commit();
    };
    EXPECT_THROW_MSG(writeAll(), WriteError, "Stream write error: Broken pipe");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// What is neither a file nor a stream is never replaced: refused when the save starts, and
// when it is put in place where the kind was planted meanwhile.
TEST_P(SafeSaveTest, NeverReplacesWhatIsNotARegularFile) {
    const std::string target = dir.File("out");
    const auto socket = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {.sun_family = AF_UNIX, .sun_path = {}};
        target.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    };
    const auto fifo = [&] { EXPECT_EQ(::mkfifo(target.c_str(), 0600), 0); };
    const auto link = [&] { EXPECT_EQ(::symlink("elsewhere", target.c_str()), 0); };
    const struct {
        const char* name;
        std::function<void()> plant;
        bool meanwhile;
        std::filesystem::file_type kind;
        std::string why;
    } cases[] = {
        {"socket", socket, false, std::filesystem::file_type::socket,
         "It is a socket, which is never written or replaced"},
        {"socket planted meanwhile", socket, true, std::filesystem::file_type::socket,
         "It is a socket, which is never written or replaced"},
        {"FIFO planted meanwhile", fifo, true, std::filesystem::file_type::fifo,
         "It is not a regular file, which is never written or replaced"},
        {"link planted meanwhile", link, true, std::filesystem::file_type::symlink,
         "It is a symbolic link, and files are never written through one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto save = [&] {
            if (!c.meanwhile)
                c.plant();
            OutputFile out(target);
            out.Write("new bytes");
            if (c.meanwhile)
                c.plant();
            out.Commit();
        };
        EXPECT_THROW_MSG(save(), CreateFileError,
                         "Cannot create file \"" + target + "\". " + c.why);
        EXPECT_EQ(std::filesystem::symlink_status(target).type(), c.kind);
        EXPECT_EQ(dir.Entries(), "out");
        ::unlink(target.c_str());
    }
}

// A signal mid-save ends the process with the signal's status and leaves only what was
// there. The child holds its output open and kills itself with the signal.
void SaveUntilSignal(const std::string& target, int signal) {
    RemoveTemporaryFilesOnSignals();
    OutputFile out(target);
    out.Write(std::string(3 << 20, 'x'));
    std::raise(signal);
    std::_Exit(0); // not reached
}

TEST_P(SafeSaveTest, SignalsLeaveNoTemporaryFile) {
    const std::string target = dir.File("out");
    WriteBytes(target, "earlier");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(SaveUntilSignal(target, signal), ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(ReadBytes(target), "earlier") << signal;
        EXPECT_EQ(dir.Entries(), "out") << signal;
    }
}

// With a file-size limit the process is not killed: the write fails like a full disk.
void SaveOverSizeLimit(const std::string& target) {
    RemoveTemporaryFilesOnSignals();
    rlimit limit = {.rlim_cur = 1 << 20, .rlim_max = RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    test::ExitWithOutcome([&] {
        OutputFile out(target);
        out.Write(std::string(3 << 20, 'x'));
        out.Commit();
    });
}

TEST_P(SafeSaveTest, AFileSizeLimitIsAWriteError) {
    const std::string target = dir.File("out");
    WriteBytes(target, "earlier");
    EXPECT_EXIT(SaveOverSizeLimit(target), ::testing::ExitedWithCode(1),
                "^Stream write error: File too large\n$");
    EXPECT_EQ(ReadBytes(target), "earlier");
    EXPECT_EQ(dir.Entries(), "out");
}

// A folder that refuses new files to its user, who may write the target itself: the
// target is written in place, but only once the whole output is known good, and never
// through a link. Runs as nobody in a child process, in a folder root owns.
class FolderRefusesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to own the folder as someone else";
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        // The victim's own folder and file, which a planted link points at.
        ASSERT_EQ(::mkdir(dir.File("victim").c_str(), 0700), 0);
        WriteBytes(dir.File("victim/private"), "private");
        const test::User nobody = test::Nobody();
        ASSERT_EQ(::chown(dir.File("victim").c_str(), nobody.uid, nobody.gid), 0);
        ASSERT_EQ(::chown(dir.File("victim/private").c_str(), nobody.uid, nobody.gid), 0);
    }

    // Writes a file that nobody may write but not replace.
    void Writable(const std::string& name, const std::string& bytes) {
        WriteBytes(dir.File(name), bytes);
        ::chmod(dir.File(name).c_str(), 0666);
    }

    TempDir dir;
};

void ConvertFile(const std::string& path) {
    StringList lines;
    Convert(path, lines);
}

void DecodeFile(const std::string& listing) {
    Decode(listing, [&] { return OutputFile(DecodedPath(listing)); });
}

TEST_F(FolderRefusesTest, WritesInPlaceOnlyWhatIsKnownGood) {
    Writable("good", "earlier bytes, longer than the new");
    Writable("good.hex", ";good_0:\r\nCDATA\t0x41,0x42\r\n");
    EXPECT_EXIT(test::RunAsNobodyAndExit([&] { DecodeFile(dir.File("good.hex")); }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(dir.File("good")), "AB");

    const struct {
        const char* name;
        std::function<void()> job;
        const char* target;
        const char* message;
    } cases[] = {
        {"damaged listing", [&] { DecodeFile(dir.File("x.hex")); }, "x",
         "line 2, column 12: expected \"0x\""},
        {"input read error", [&] { ConvertFile(dir.File("m")); }, "m.hex",
         "Read error on the device"},
        {"listing too large",
         [&] {
             rlimit limit = {.rlim_cur = 1 << 20, .rlim_max = RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &limit);
             RemoveTemporaryFilesOnSignals();
             ConvertFile(dir.File("big"));
         },
         "big.hex", "Cannot write temporary file in \".*\": File too large"},
    };
    Writable("x", "earlier x");
    Writable("x.hex", ";x_0:\r\nCDATA\t0x41,\r\n");
    Writable("m.hex", "earlier m.hex");
    ASSERT_EQ(::symlink("/proc/self/mem", dir.File("m").c_str()), 0);
    Writable("big", std::string(1 << 20, 'b'));
    Writable("big.hex", "earlier big.hex");
    for (const auto& c : cases) {
        const std::string before = ReadBytes(dir.File(c.target));
        EXPECT_EXIT(test::RunAsNobodyAndExit(c.job), ::testing::ExitedWithCode(1), c.message)
            << c.name;
        EXPECT_EQ(ReadBytes(dir.File(c.target)), before) << c.name;
    }
}

// Where the output is gathered in $TMPDIR first: a target with other names is not written
// into, as that would change them all; a temporary folder that fails is named, not the target.
TEST_F(FolderRefusesTest, LeavesLinkedTargetsAloneAndNamesTheTemporaryFolder) {
    Writable("linked", "earlier linked");
    ASSERT_EQ(::link(dir.File("linked").c_str(), dir.File("second name").c_str()), 0);
    Writable("target", "earlier target");
    const struct {
        const char* what;
        const char* target;
        const char* tmpdir; // null: as it is
        std::string message;
    } cases[] = {
        {"target with another link", "linked", nullptr,
         "Cannot create file \"" + dir.File("linked") +
             "\". It has other links; not replaced in place"},
        {"temporary folder missing", "target", "/nonexistent",
         "Cannot create temporary file in \"/nonexistent\": No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string before = ReadBytes(dir.File(c.target));
        EXPECT_EXIT(test::RunAsNobodyAndExit([&] {
                        if (c.tmpdir)
                            ::setenv("TMPDIR", c.tmpdir, 1);
                        OutputFile out(dir.File(c.target));
                        out.Write("new bytes");
                        out.Commit();
                    }),
                    ::testing::ExitedWithCode(1), "^" + c.message + "\n$")
            << c.what;
        EXPECT_EQ(ReadBytes(dir.File(c.target)), before) << c.what;
    }
    EXPECT_EQ(dir.Entries(), "linked|second name|target|victim");
}

// The window reads the process settings before its threads start, and saves on a worker
// then use those: a later change of $TMPDIR, which a worker must not read, is not seen.
TEST_F(FolderRefusesTest, TakesTheTemporaryFolderAsReadBeforeThreadsStart) {
    Writable("target", "earlier target");
    EXPECT_EXIT(test::RunAsNobodyAndExit([&] {
                    ::setenv("TMPDIR", "/nonexistent", 1);
                    posix::ReadProcessSettings();
                    ::setenv("TMPDIR", "/tmp", 1);
                    OutputFile out(dir.File("target"));
                }),
                ::testing::ExitedWithCode(1),
                "^Cannot create temporary file in \"/nonexistent\": No such file or directory\n$");
    EXPECT_EQ(ReadBytes(dir.File("target")), "earlier target");
}

TEST_F(FolderRefusesTest, NeverWritesThroughAPlantedLink) {
    Writable("tool.hex", ";tool_0:\r\nCDATA\t0x41\r\n");
    Writable("data", "data");
    const std::string victim = dir.File("victim/private");
    ASSERT_EQ(::symlink(victim.c_str(), dir.File("tool").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), dir.File("data.hex").c_str()), 0);
    EXPECT_EXIT(test::RunAsNobodyAndExit([&] { DecodeFile(dir.File("tool.hex")); }),
                ::testing::ExitedWithCode(1), "tool\". It is a symbolic link");
    EXPECT_EXIT(test::RunAsNobodyAndExit([&] { ConvertFile(dir.File("data")); }),
                ::testing::ExitedWithCode(1), "data.hex\". It is a symbolic link");
    EXPECT_EQ(ReadBytes(victim), "private");
}

// A signal that comes while the output is copied over the target waits for the copy's end:
// the target is then the whole new file, never a cut one.
TEST_F(FolderRefusesTest, ASignalMidCopyWaitsForTheWholeTarget) {
    const std::string target = dir.File("target");
    const std::string bytes = test::RandomBytes(3 * OutputFile::kBufferSize, 5); // 3 blocks
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Writable("target", std::string(4 * OutputFile::kBufferSize, 'e'));
        EXPECT_EXIT(test::RunAsNobodyAndExit([&] {
                        RemoveTemporaryFilesOnSignals();
                        posix::Seams().afterInPlaceBlock = [signal] { std::raise(signal); };
                        OutputFile out(target);
                        out.Write(bytes);
                        out.Commit();
                    }),
                    ::testing::KilledBySignal(signal), "")
            << signal;
        EXPECT_SAME_LISTING(ReadBytes(target), bytes) << "the target is cut, signal " << signal;
    }
    EXPECT_EQ(dir.Entries(), "target|victim");
}

// A link put in the target's place after it was checked, just before it is opened to be
// written in place, is not followed. The folder's owner plants it: the job runs as nobody
// by its effective ids only, so that it may act as root for the owner meanwhile.
TEST_F(FolderRefusesTest, NeverFollowsALinkPlantedAfterTheChecks) {
    const std::string target = dir.File("target");
    const std::string victim = dir.File("victim/private");
    Writable("target", "earlier target");
    EXPECT_EXIT(
        {
            const test::User nobody = test::Nobody();
            if (::setegid(nobody.gid) != 0 || ::seteuid(nobody.uid) != 0)
                std::_Exit(3);
            posix::Seams().beforeInPlaceOpen = [&] {
                if (::seteuid(0) != 0 || ::unlink(target.c_str()) != 0 ||
                    ::symlink(victim.c_str(), target.c_str()) != 0 || ::seteuid(nobody.uid) != 0)
                    std::_Exit(4);
            };
            test::ExitWithOutcome([&] {
                OutputFile out(target);
                out.Write("new bytes");
                out.Commit();
            });
        },
        ::testing::ExitedWithCode(1),
        "^Cannot create file \".*target\". It is a symbolic link, and files are never "
        "written through one\n$");
    EXPECT_EQ(ReadBytes(victim), "private");
}

} // namespace
} // namespace quarvel
