// Saves on Windows (platform/windows/output_file.cpp): replaced whole or not at all,
// never through a link, keeping what the target had, over the target where the folder
// refuses new files.
#include "platform/output_file.h"
#include "tests/gtest_extra.h"
#include "tests/windows/windows_test.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quarvel {
namespace {

using test::CreateFileRefusingNewFiles;
using test::Fake;
using test::fake;
using test::NameOf;
using test::OtherProgramsHandle;
using test::ReadBytes;
using test::Sequence;
using test::SystemCallsSwapped;
using test::TempDir;
using test::Wide;
using test::WindowsTest;
using test::WriteBytes;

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
        EXPECT_EQ(e.what(), "Cannot create file \"" + dir.File("in.bin.hex") + "\". Access denied");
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

// The temporary file is marked for deletion from its creation until it is put in place, so
// that a process killed meanwhile leaves nothing behind; the mark is cleared only then.
TEST_F(WindowsTest, TheTemporaryFileIsMarkedForDeletionUntilPutInPlace) {
    const SystemCallsSwapped swapped;
    windows::Calls().setFileInformation = test::SetFileInformationRecordingDispositions;
    for (const bool targetExists : {false, true}) {
        if (targetExists)
            WriteBytes(dir.File("x.hex"), "earlier");
        test::dispositions.clear();
        OutputFile out(dir.File("x.hex"));
        out.Write("new");
        const std::string entries = dir.Entries();
        const std::wstring temp = Wide(entries.substr(entries.find("~qv"), 15));
        EXPECT_EQ(test::dispositions, L"+" + temp + L"|") << targetExists;
        out.Commit();
        EXPECT_EQ(test::dispositions, L"+" + temp + L"|-" + temp + L"|") << targetExists;
        EXPECT_EQ(ReadBytes(dir.File("x.hex")), "new");
        EXPECT_EQ(dir.Entries(), "x.hex");
    }
}

// An editor holding the listing without sharing its deletion: found when the save is set
// up, before the input is read.
TEST_F(WindowsTest, ATargetInUseIsFoundBeforeWriting) {
    WriteBytes(dir.File("x.hex"), "earlier");
    const OtherProgramsHandle editor(dir.File("x.hex"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(editor.Get(), INVALID_HANDLE_VALUE);
    EXPECT_THROW_MSG(OutputFile out(dir.File("x.hex")), CreateFileError,
                     "Cannot create file \"" + dir.File("x.hex") + "\". Sharing violation");
    EXPECT_EQ(dir.Entries(), "x.hex");
}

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
        {ERROR_ACCESS_DENIED, false, "earlier", "Access denied", 0},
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
        {Sequence(9), ERROR_DISK_FULL, 0, earlier, "Stream write error: Disk full"},
        {Sequence(9), 0, ERROR_WRITE_PROTECT, earlier, "Stream write error: Write protected"},
        {"A", 0, ERROR_WRITE_PROTECT, earlier, "Stream write error: Write protected"},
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

// Everything read back, from the first byte; more than the cases below write is a fault.
std::string ReadAllBack(const WrittenFile& written) {
    std::string all;
    char buffer[1 << 16];
    while (all.size() <= (4u << 20)) {
        const std::size_t n = written.ReadAt(all.size(), buffer, sizeof buffer);
        if (n == 0)
            break;
        all.append(buffer, n);
    }
    return all;
}

// The scratch files of saves over their targets now in the user's temporary folder.
std::set<std::wstring> ScratchFiles() {
    wchar_t folder[MAX_PATH + 1];
    const std::wstring path(folder, ::GetTempPathW(MAX_PATH + 1, folder));
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((path + L"qv*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(path + found.cFileName);
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// What a save writes is read back through a handle of its own on the file: while it is
// written, what was handed to the system so far; once put in place (renamed, over an
// earlier file, or copied over the target where the folder refuses new files), all of it,
// whatever another program then does to the name; after a save given up, what was written
// by then. The reader stops neither the save nor the removal of what is not kept: nothing
// is left once it is closed too. A temporary file beside the target is marked for deletion
// again once the reader is open: Windows, unlike Wine, opens no file so marked, so the
// mark is cleared meanwhile.
TEST_F(WindowsTest, ReadsBackWhatItWroteWhateverBecomesOfTheName) {
    const SystemCallsSwapped swapped;
    windows::Calls().setFileInformation = test::SetFileInformationRecordingDispositions;
    const std::string bytes = test::RandomBytes(3 << 20, 11);
    const struct {
        const char* name;
        const char* earlier; // the target before the save, nullptr for none
        bool folderRefusesNewFiles;
        bool commit;
        const char* marks;        // the temporary file's deletion marks until read back
        std::size_t scratchFiles; // made in the temporary folder
        const char* entries;      // the folder at the end
        const char* target;       // "out" at the end
    } cases[] = {
        {"renamed into place", nullptr, false, true, "+-+", 0, "moved|out",
         "another program's file"},
        {"replacing an earlier file", "earlier", false, true, "+-+", 0, "moved|out",
         "another program's file"},
        {"copied over the target", "earlier", true, true, "", 1, "moved|out",
         "another program's file"},
        {"given up", nullptr, false, false, "+-+", 0, "", ""},
        {"given up over the target", "earlier", true, false, "", 1, "out", "earlier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir folder;
        const std::string target = folder.File("out");
        if (c.earlier)
            WriteBytes(target, c.earlier);
        const std::set<std::wstring> scratchBefore = ScratchFiles();
        windows::Calls().createFile =
            c.folderRefusesNewFiles ? CreateFileRefusingNewFiles : ::CreateFileW;
        test::dispositions.clear();
        auto out = std::make_unique<OutputFile>(target);
        std::optional<WrittenFile> reader = out->ReadBack();
        ASSERT_TRUE(reader);
        const std::string entries = folder.Entries();
        std::wstring marks;
        for (const char sign : std::string(c.marks))
            marks += std::wstring(1, sign) + Wide(entries.substr(entries.find("~qv"), 15)) + L"|";
        EXPECT_EQ(test::dispositions, marks);
        std::set<std::wstring> scratch;
        for (const std::wstring& name : ScratchFiles())
            if (!scratchBefore.count(name))
                scratch.insert(name);
        EXPECT_EQ(scratch.size(), c.scratchFiles);

        EXPECT_EQ(ReadAllBack(*reader), "");
        out->Write(bytes);
        EXPECT_SAME_LISTING(ReadAllBack(*reader), bytes) << "what bypassed the buffer is written";
        out->Write("tail");
        EXPECT_EQ(ReadAllBack(*reader).size(), 3u << 20) << "the buffer is not written yet";
        if (c.commit)
            out->Commit();
        out.reset();
        if (c.commit) {
            EXPECT_SAME_LISTING(ReadBytes(target), bytes + "tail");
            ASSERT_TRUE(::MoveFileW(Wide(target).c_str(), Wide(folder.File("moved")).c_str()));
            WriteBytes(target, "another program's file");
        }
        EXPECT_SAME_LISTING(ReadAllBack(*reader), c.commit ? bytes + "tail" : bytes);
        char end[8];
        EXPECT_EQ(std::string(end, reader->ReadAt(3 << 20, end, sizeof end)),
                  c.commit ? "tail" : "");
        reader.reset();

        EXPECT_EQ(folder.Entries(), c.entries);
        EXPECT_EQ(test::Exists(target) ? ReadBytes(target) : "", c.target);
        for (const std::wstring& name : scratch)
            EXPECT_EQ(::GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES) << "left";
    }
}

// Standard output is nothing to read back, even where it leads to a file.
TEST_F(WindowsTest, StandardOutputHasNothingToReadBack) {
    const HANDLE file = ::CreateFileW(Wide(dir.File("out")).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const HANDLE standardOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, file);
    EXPECT_FALSE(OutputFile::StandardOutput().ReadBack());
    ::SetStdHandle(STD_OUTPUT_HANDLE, standardOutput);
    ::CloseHandle(file);
}

} // namespace
} // namespace quarvel
