#include "platform/input_file.h"

#include "platform/errors.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {

InputFile::~InputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool InputFile::Refill() {
    if (fd_ < 0)
        throw EInOutError(EBADF);
    if (cancel_ && cancel_->load(std::memory_order_relaxed))
        throw ECancelled();
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.get(), kBlockSize);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw EInOutError(errno);
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    fetched_ += n;
    if (fetched_ > maxSize_) // a stream with no size announced, found out as it is read
        throw EInOutError(kErrTooLarge);
    return n > 0;
}

void InputFile::Open(const std::string& path) {
    if (path.size() >= PATH_MAX)
        throw EInOutError(ENAMETOOLONG);
    if (fd_ >= 0)
        Close();
    // Non-blocking open so that a pipe with no writer reads as empty instead of hanging.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EInOutError(errno);
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (S_ISREG(st.st_mode) && st.st_size > maxSize_)
        error = kErrTooLarge;
    else if (::fcntl(fd, F_SETFL, 0) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        throw EInOutError(error);
    }
    fd_ = fd;
    if (!buffer_)
        buffer_ = std::make_unique<std::uint8_t[]>(kBlockSize);
    pos_ = end_ = 0;
    fetched_ = 0;
}

void InputFile::Close() {
    if (fd_ < 0)
        throw EInOutError(EBADF);
    const int fd = fd_;
    fd_ = -1;
    pos_ = end_ = 0;
    if (::close(fd) != 0 && errno != EINTR)
        throw EInOutError(errno);
}

void InputFile::RaiseReadBeyondEnd() {
    throw EInOutError(kErrReadBeyondEnd);
}

} // namespace quarvel
