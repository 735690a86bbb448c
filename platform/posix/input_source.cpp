// Where an InputFile reads from and what it is, beside the reading in input_file.cpp.
#include "platform/errors.h"
#include "platform/input_file.h"
#include "platform/process.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {

std::optional<FileIdentity> InputFile::Identity() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throw EInOutError(errno);
    return FileIdentity{.device = st.st_dev, .file = st.st_ino};
}

// A copy of descriptor 0, never reopened by its name: reopening would start a regular file
// from its beginning, and fail on a socket or a file the user could not open. Closing the
// copy leaves the process's own descriptor 0 as it was.
void InputFile::OpenStandardInput() {
    if (fd_ >= 0)
        Close();
    if (StandardStreamClosed(STDIN_FILENO))
        throw EInOutError(EBADF);
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw EInOutError(errno);
    Adopt(fd, true);
}

bool InputFile::SeekTo(std::int64_t offset) {
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::lseek(fd_, offset, SEEK_SET) < 0)
        throw EInOutError(errno);
    return true;
}

} // namespace quarvel
