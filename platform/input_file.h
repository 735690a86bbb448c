// A file read one byte at a time, through a block buffer so that AtEnd and ReadByte are
// memory accesses. Every operation checks its own result and raises EInOutError. One thread
// uses a file at a time; another may only set its cancel flag.
#pragma once

#include "platform/cancel_flag.h"
#include "platform/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quarvel {

// A CancelFlag set by another thread stops a job that reads: the next block read raises
// Cancelled, and so does a read waiting on a FIFO or a terminal, within kCancelCheckMs.

class InputFile {
public:
    // Bytes fetched from the operating system per read call.
    static constexpr std::size_t kBlockSize = 128 * 1024;
    // Largest number of bytes a file may hold: positions are signed 32-bit numbers.
    static constexpr std::int64_t kMaxSize = INT32_MAX;
    // How often a read that waits on a FIFO or a terminal looks at the cancel request.
    static constexpr int kCancelCheckMs = 50;

    // maxSize lifts the limit for readers that count in 64 bits; cancel may be null.
    explicit InputFile(std::int64_t maxSize = kMaxSize, const CancelFlag* cancel = nullptr)
        : maxSize_(maxSize), cancel_(cancel) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile(); // closes quietly

    // Opens path for reading; others may go on reading and writing it. A path this
    // system cannot take is refused before anything is opened (ENAMETOOLONG); a symbolic
    // link is followed, a loop of them refused (ELOOP).
    //
    // A FIFO is read as `cat` reads it: Open returns at once, the reads wait for a writer
    // and take every byte written until the last writer closes. Only a cancel request
    // ends the wait early (Cancelled). Terminals, other character devices and sockets
    // are waited on the same way, so that no read of them outlasts a cancel request.
    //
    // A regular file must reach its end with the size, modification time and change time
    // it had when opened, and with that many bytes read: else the read that finds the end
    // raises EInOutError(kErrChanged), as does one that finds more bytes than the size, and
    // the end of a part (see Limit) that ends before the file does. Files of /proc and
    // /sys, whose sizes mean nothing, are read to their end unchecked.
    //
    // Once a read finds the end, the input stays at its end: a terminal's end-of-file
    // (Ctrl+D) is needed once.
    void Open(const std::string& path);
    // Reads the process's standard input where it stands, as `cat` does: from its current
    // position, through a copy of its descriptor (handle) rather than by its name, so that a
    // file the user could not open, a socket, and an offset shared with others all read as
    // given. It is read as Open reads a file (a pipe as a FIFO, a regular file checked from
    // that position to its end); its flags are left as they are. A closed standard input
    // raises EInOutError (EBADF).
    void OpenStandardInput();
    void Close();

    // Right after opening: reading starts offset bytes in and takes at most length bytes
    // (-1: all to the end), as if that part were the whole file; an offset past the end
    // (up to 2^63 - 1) leaves nothing. A regular file is sought to the offset; from other
    // files the bytes before it are read and dropped.
    void Limit(std::int64_t offset, std::int64_t length);

    // Which file is open, for telling whether an output would write into it; nothing where
    // the system cannot tell (Windows: pipes, and under Wine standard input).
    std::optional<FileIdentity> Identity() const;

    // True when no byte is left; may fetch the next block, and so may raise.
    bool AtEnd() { return pos_ == end_ && !Refill(); }

    void ReadByte(std::uint8_t& aByte) {
        if (pos_ == end_ && !Refill())
            RaiseReadBeyondEnd();
        aByte = buffer_[pos_++];
    }

    // How many bytes reading takes, when the file has a size that counts (a regular file):
    // what Limit leaves of the size it had when opened; -1 for streams and devices, whose
    // length is not known ahead.
    std::int64_t KnownSize() const;

    // The bytes fetched and not yet read, without fetching more: a reader that finds n
    // here knows that n end-of-file tests would be false, and takes them with Skip(n).
    std::span<const std::uint8_t> Buffered() const { return {buffer_.get() + pos_, end_ - pos_}; }
    void Skip(std::size_t n) { pos_ += n; }

private:
    bool Refill(); // false at end of file
    // Once a system's Open has the file: an empty buffer, nothing read, the file's position
    // at startAt (standard input may have been read before).
    void StartReading(std::int64_t startAt = 0);
    bool SeekTo(std::int64_t offset); // false, not moving, where the file is not regular
    // Takes an opened file, as Open and OpenStandardInput do; standard input is read from
    // its current position, with its flags as they are.
    void Adopt(int fd, bool standardInput);
    std::size_t ReadBlock();
    std::size_t ReadWaiting();
    void CheckUnchanged(bool atFileEnd) const; // raises kErrChanged
    bool SameAsOpened() const;                 // size, modification and change time as when opened
    [[noreturn]] static void RaiseReadBeyondEnd();

    const std::int64_t maxSize_;
    const CancelFlag* const cancel_;
    int fd_ = -1;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::int64_t startAt_ = 0;    // the position reading started at
    std::int64_t fetched_ = 0;    // the position after the bytes fetched (the buffer's too)
    bool ended_ = false;          // a read found the end, or the part is read
    std::int64_t left_ = -1;      // bytes of the part still to fetch; -1: all to the end
    std::int64_t partOffset_ = 0; // the part Limit was given
    std::int64_t partLength_ = -1;
    bool waitsForWriter_ = false; // a FIFO, terminal or device, read through poll
    bool checksChange_ = false;   // a regular file with a size that counts
    std::int64_t openSize_ = 0;   // its size and modification time when opened
    std::int64_t openMtimeSec_ = 0;
    std::int64_t openMtimeNsec_ = 0;
    std::int64_t openChangeTime_ = 0; // POSIX: st_ctim in ns; Windows: FILE_BASIC_INFO.ChangeTime
};

} // namespace quarvel
