// Where an InputFile reads from and what it is, beside the reading in input_file.cpp.
#include "platform/errors.h"
#include "platform/input_file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {

std::optional<FileIdentity> InputFile::Identity() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throw EInOutError(errno);
    return FileIdentity{.device = st.st_dev, .file = st.st_ino};
}

// Opened anew through its name in /dev/fd, so that it is read, checked and closed as any
// other file (a pipe as a FIFO), and the process's own descriptor 0 stays as it was.
void InputFile::OpenStandardInput() {
    Open("/dev/fd/0");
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
