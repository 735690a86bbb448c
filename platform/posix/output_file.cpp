#include "platform/output_file.h"

#include "platform/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {
namespace {

mode_t DefaultMode() {
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

std::string TempPathFor(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + ".XXXXXX";
}

} // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        throw EFCreateError(path, EISDIR);
    if (exists && ::access(path.c_str(), W_OK) != 0)
        throw EFCreateError(path, errno);

    std::string temp = TempPathFor(path);
    fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ >= 0) {
        tempPath_ = temp;
        if (::fchmod(fd_, exists ? old.st_mode & 07777 : DefaultMode()) != 0) {
            const int error = errno;
            ::close(fd_);
            ::unlink(tempPath_.c_str());
            throw EFCreateError(path, error);
        }
    } else {
        const int error = errno;
        const bool folderRefuses = error == EACCES || error == EPERM || error == EROFS;
        if (!exists || !folderRefuses)
            throw EFCreateError(path, error);
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            throw EFCreateError(path, errno);
    }
    buffer_.reserve(kBufferSize);
}

OutputFile OutputFile::StandardOutput() {
    OutputFile out;
    out.path_ = kStandardOutput;
    out.fd_ = STDOUT_FILENO;
    out.ownsFd_ = false;
    out.buffer_.reserve(kBufferSize);
    return out;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), tempPath_(std::move(other.tempPath_)), fd_(other.fd_),
      ownsFd_(other.ownsFd_), buffer_(std::move(other.buffer_)) {
    other.fd_ = -1;
    other.tempPath_.clear();
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && ownsFd_)
        ::close(fd_);
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
}

void OutputFile::Flush() {
    WriteOut(buffer_);
    buffer_.clear();
}

void OutputFile::WriteOut(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EWriteError(errno);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void OutputFile::Commit() {
    Flush();
    if (!ownsFd_)
        return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw EWriteError(errno);
    if (tempPath_.empty())
        return;
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0)
        throw EFCreateError(path_, errno);
    tempPath_.clear();
}

} // namespace quarvel
