#include "platform/input_file.h"

#include "platform/errors.h"
#include "platform/path.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quarvel {
namespace {

// Files of /proc and /sys give sizes that are not what they hold (0, or 4096).
bool HasMeaningfulSize(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return true;
    return fs.f_type != PROC_SUPER_MAGIC && fs.f_type != SYSFS_MAGIC;
}

// What may keep a read waiting for its data without end: these stay non-blocking and are
// read through poll, which looks at the cancel request between waits.
bool WaitsForData(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode);
}

std::int64_t Nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

} // namespace

InputFile::~InputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t InputFile::ReadBlock() {
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.get(), kBlockSize);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw EInOutError(errno);
    return static_cast<std::size_t>(n);
}

// Read only once poll reports data (or the end), so that no read hangs beyond a cancel
// request: a FIFO opened here stays non-blocking too. Until a writer comes, poll reports
// nothing; once the last writer has gone it reports POLLHUP and read gives 0, the end.
std::size_t InputFile::ReadWaiting() {
    for (;;) {
        pollfd ready = {.fd = fd_, .events = POLLIN, .revents = 0};
        const int count = ::poll(&ready, 1, kCancelCheckMs);
        if (count < 0 && errno != EINTR)
            throw EInOutError(errno);
        if (count > 0) {
            const ssize_t n = ::read(fd_, buffer_.get(), kBlockSize);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EAGAIN && errno != EINTR)
                throw EInOutError(errno);
        }
        if (cancel_ && cancel_->load(std::memory_order_relaxed))
            throw Cancelled();
    }
}

bool InputFile::SameAsOpened() const {
    struct stat now;
    if (::fstat(fd_, &now) != 0)
        throw EInOutError(errno);
    return now.st_size == openSize_ && now.st_mtim.tv_sec == openMtimeSec_ &&
           now.st_mtim.tv_nsec == openMtimeNsec_ && Nanoseconds(now.st_ctim) == openChangeTime_;
}

void InputFile::Open(const std::string& path) {
    if (path.size() >= PATH_MAX)
        throw EInOutError(ENAMETOOLONG);
    if (HoldsNul(path))
        throw EInOutError(kErrNulInName);
    if (fd_ >= 0)
        Close();
    // Non-blocking, so that opening a FIFO with no writer yet returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EInOutError(errno);
    Adopt(fd, false);
}

void InputFile::Adopt(int fd, bool standardInput) {
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (S_ISREG(st.st_mode) && st.st_size > maxSize_)
        error = kErrTooLarge;
    // Blocking again where nothing waits, but never another's descriptor: its flags are
    // shared with the shell that gave it.
    else if (!standardInput && !WaitsForData(st.st_mode) && ::fcntl(fd, F_SETFL, 0) != 0)
        error = errno;
    std::int64_t startAt = 0;
    if (error == 0 && standardInput && S_ISREG(st.st_mode)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        startAt = at;
        error = at < 0 ? errno : 0;
    }
    if (error != 0) {
        ::close(fd);
        throw EInOutError(error);
    }
    fd_ = fd;
    waitsForWriter_ = WaitsForData(st.st_mode);
    checksChange_ = S_ISREG(st.st_mode) && HasMeaningfulSize(fd);
    openSize_ = st.st_size;
    openMtimeSec_ = st.st_mtim.tv_sec;
    openMtimeNsec_ = st.st_mtim.tv_nsec;
    openChangeTime_ = Nanoseconds(st.st_ctim);
    StartReading(startAt);
}

void InputFile::Close() {
    if (fd_ < 0)
        throw EInOutError(kErrNotOpen);
    const int fd = fd_;
    fd_ = -1;
    pos_ = end_ = 0;
    if (::close(fd) != 0 && errno != EINTR)
        throw EInOutError(errno);
}

} // namespace quarvel
