/*
 * Reads a file in blocks through a POSIX descriptor. AssignFile stores a path, Reset opens it, and
 * the inline Eof and Read call Refill once pos_ has caught up with end_. CloseFile or the
 * destructor gives the descriptor back, and fd_ is -1 whenever none is held.
 */
#include "byte_file.h"

#include "sysutils.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {

TByteFile::~TByteFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool TByteFile::Refill() {
    if (fd_ < 0)
        throw EInOutError(EBADF);
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.get(), kBlockSize);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw EInOutError(errno);
    // At end of file n is 0, so both positions become 0 and a later Eof reads again.
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    fetched_ += n;
    if (fetched_ > maxSize_) // a stream with no size announced, found out as it is read
        throw EInOutError(kErrTooLarge);
    return n > 0;
}

void AssignFile(TByteFile& f, const std::string& path) {
    if (path.size() >= PATH_MAX)
        throw EInOutError(ENAMETOOLONG);
    f.name_ = path;
}

void Reset(TByteFile& f) {
    if (f.fd_ >= 0)
        CloseFile(f);
    // Non-blocking open so that a pipe with no writer reads as empty instead of hanging.
    const int fd = ::open(f.name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EInOutError(errno);
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (S_ISREG(st.st_mode) && st.st_size > f.maxSize_)
        error = kErrTooLarge;
    else if (::fcntl(fd, F_SETFL, 0) != 0)
        error = errno;
    // f.fd_ is still -1 here, so the new descriptor must be closed before throwing; error holds
    // the code because close may change errno.
    if (error != 0) {
        ::close(fd);
        throw EInOutError(error);
    }
    f.fd_ = fd;
    if (!f.buffer_)
        f.buffer_ = std::make_unique<std::uint8_t[]>(TByteFile::kBlockSize);
    f.pos_ = f.end_ = 0;
    f.fetched_ = 0;
}

void CloseFile(TByteFile& f) {
    if (f.fd_ < 0)
        throw EInOutError(EBADF);
    const int fd = f.fd_;
    // Cleared before close, so that even when close fails the destructor does not close the same
    // number again.
    f.fd_ = -1;
    f.pos_ = f.end_ = 0;
    if (::close(fd) != 0 && errno != EINTR)
        throw EInOutError(errno);
}

void RaiseReadBeyondEnd() {
    throw EInOutError(kErrReadBeyondEnd);
}

} // namespace quarvel
