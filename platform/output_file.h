// An output file that replaces its target only when complete. One thread uses a file at a
// time; another may only set its cancel flag, and a signal (a console event on Windows)
// removes its temporary file on a thread of its own (see process.h).
#pragma once

#include "platform/cancel_flag.h"
#include "platform/errors.h"
#include "platform/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel {

// What a save does with a file that already has the target's name.
enum class Existing {
    kReplace, // replace it (the listing of a file is always rewritten)
    kRefuse,  // leave it and fail with FileExistsError, also when it appears while writing
};

// Reads back what an OutputFile writes, through a descriptor (a handle on Windows) of its
// own on the same file: whatever another program does to the file's name meanwhile, and
// after the output is put in place or given up, it reads the bytes that output wrote. It
// may read on another thread while the output writes, and sees what the output has handed
// to the system so far (its own buffer not yet).
class WrittenFile {
public:
    WrittenFile(WrittenFile&& other) noexcept;
    WrittenFile& operator=(WrittenFile&&) = delete;
    ~WrittenFile();

    // Up to size bytes from offset into `into`: fewer, down to none, where what is written
    // so far ends. A failure raises EInOutError.
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t size) const;

private:
    friend class OutputFile;
    explicit WrittenFile(std::intptr_t fd) : fd_(fd) {}
    std::intptr_t fd_; // an int descriptor on POSIX, a HANDLE on Windows
};

// Writes go to a file with no name (or, where the file system cannot make one, a hidden
// temporary name beside the target no longer than the target's own name). Commit flushes
// the data to the disk and only then puts the file in the target's place with one rename,
// with the old file's permission bits and, where the user may change them (root), its owner
// and group. A file system that refuses to change them (FAT) is no failure: the file keeps
// what that file system gives it. Until then an earlier file of that name stays
// byte for byte as it was; a file never committed leaves nothing behind (after SIGINT,
// SIGTERM or SIGHUP too, see platform/process.h).
//
// The target is never written through a link: a symbolic link at the target is refused
// (CreateFileError "... It is a symbolic link"), as are a folder (EISDIR), a block device
// or a socket (never replaced), and, for kRefuse, any existing file (FileExistsError). An
// existing FIFO or character device (/dev/null, a terminal; on Windows the whole path "NUL"
// or "CON") has nothing to replace: it is written into as it stands, as `cat > target`
// would, with either Existing, and stays what it was; a FIFO with no reader yet is waited for, and
// a full one drained, with an eye on cancel, which raises Cancelled. A reader that has gone is a
// WriteError (Broken pipe). An existing file the user may not write (read-only, or another's) is
// refused with EACCES before anything is written; root, who may write anything, replaces it (on
// Windows a read-only file is refused for every user). These checks are made when the file is
// constructed, so a job fails before its long work, and kRefuse is checked again at Commit.
//
// Where the folder refuses new files (EACCES, EPERM) but the target exists, is a regular
// file and may be written, the whole output is first written to a file with no name in
// $TMPDIR (or /tmp), and Commit copies it over the target, which keeps its identity and
// permissions. A target with other hard links is refused then, as writing into it would
// change every name of that file; a failure to make or write the scratch file names its
// folder (TemporaryFileError). Every failure before Commit leaves the target intact; a failure
// while copying (a full disk after the target's room was reserved, a device error) may leave it
// part written. Signals are held back during the copy.
//
// Creating fails with CreateFileError, writing with WriteError, putting in place with
// CreateFileError.
class OutputFile {
public:
    explicit OutputFile(const std::string& path, Existing existing = Existing::kReplace,
                        const CancelFlag* cancel = nullptr);
    static constexpr std::string_view kStandardOutput = "<standard output>";
    // Writes to fd 1, named kStandardOutput; Commit only flushes, and nothing is checked.
    static OutputFile StandardOutput();
    // Writes to a file with no name in the temporary folder ($TMPDIR or /tmp; on Windows the
    // user's), for bytes only to be read back (ReadBack): Commit only flushes, and the file
    // is gone once the output and its readers are. Fails with TemporaryFileError.
    static OutputFile Scratch();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile(); // discards an uncommitted file

    const std::string& Path() const { return path_; }

    // Fails with OutputError "input file is output file" when this output would replace or
    // write into that file, however named (standard output: when it is that regular file).
    void RefuseToOverwrite(const FileIdentity& input) const;

    // Bytes that would fill the buffer on their own skip it, so that a caller who gathers
    // pieces of kBufferSize itself is not copied a second time.
    static constexpr std::size_t kBufferSize = 1 << 20;
    void Write(std::string_view bytes) {
        written_ += bytes.size();
        if (bytes.size() > kBufferSize - buffer_.size())
            Flush();
        if (bytes.size() >= kBufferSize)
            WriteOut(bytes);
        else
            buffer_.append(bytes);
    }
    // A cancel (the flag given) that comes before the file is put in place, while its data
    // is flushed included, raises Cancelled and puts nothing in place.
    void Commit();
    // A reader of what this output writes, from its first byte; none for standard output
    // and a stream (a FIFO, a device), whose bytes are gone once written, nor when the
    // system has no descriptor left to give.
    std::optional<WrittenFile> ReadBack() const;
    // Bytes written so far: the file's size once committed.
    std::uint64_t BytesWritten() const { return written_; }

private:
    enum class Mode { kStandardOutput, kUnnamed, kNamed, kInPlace, kStream, kScratch };

    OutputFile() = default;
    void Flush();
    void WriteOut(std::string_view bytes);
    std::optional<FileIdentity> Overwrites() const; // the regular file written over, if any
    int OpenBeside();                               // 0, or the errno that stopped it
    void OpenInPlace();
    void OpenStream();
    void WaitForStream() const; // a moment, unless cancelled
    void WriteStream(std::string_view bytes);
    void RefuseKindPlantedMeanwhile() const;
    void CommitBeside();
    bool LinkUnnamed();
    void CommitInPlace();
    void Discard() noexcept; // closes and removes what is not committed
    void ThrowIfCancelled() const {
        if (cancel_ && *cancel_)
            throw Cancelled();
    }
    void NameTemporary(const std::string& name);
    void ForgetTemporary();

    std::string path_;
    Existing existing_ = Existing::kReplace;
    const CancelFlag* cancel_ = nullptr;
    Mode mode_ = Mode::kStandardOutput;
    int fd_ = -1;               // where the bytes go
    int targetFd_ = -1;         // kInPlace: the target itself
    std::string tempPath_;      // a temporary name that exists now, or ""
    std::string scratchFolder_; // kInPlace, kScratch: where the output is gathered
    int tempSlot_ = -1;         // its entry in the names a signal removes
    std::string buffer_;
    std::uint64_t written_ = 0;
};

} // namespace quarvel
