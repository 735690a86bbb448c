// Messages for errno values.
#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace quarvel {

const int kErrTooLarge = EOVERFLOW;
const int kErrNotOpen = EBADF;
const int kErrReadBeyondEnd = ENODATA;

std::string IOErrorMessage(int errorCode) {
    switch (errorCode) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
        return "Path not found";
    case EACCES:
    case EPERM:
        return "File access denied";
    case EISDIR:
        return "Is a directory";
    case ENODATA: // kErrReadBeyondEnd
        return "Read beyond end of file";
    case ENOSPC:
        return "Disk full";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case ENAMETOOLONG:
        return "File name too long";
    case EOVERFLOW: // kErrTooLarge
        return "File too large: 2 GiB or more";
    case EBADF: // also kErrNotOpen, which only a fault of the program's own could raise
        return "Bad file descriptor";
    case kErrChanged:
        return "File changed while it was read";
    case kErrNulInName:
        return kNulInNameText;
    case ELOOP:
        return "Symbolic link loop, or too many symbolic links";
    case ENXIO:
        return "Not a file that can be read: a socket, or a device that is not there";
    case EIO:
        return "Read error on the device";
    case ETXTBSY:
        return "File busy";
    case EROFS:
        return "Read-only file system";
    case EDQUOT:
        return "Disk quota exceeded";
    case EFBIG:
        return "File too large for this system";
    case ENODEV:
        return "No such device";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

namespace {

// strerror_r is either POSIX's, which fills the buffer and returns 0, or GNU's, which
// returns the text, in the buffer or not: these take the result of either (one is unused).
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrorText(const char* result, const char*) {
    return result;
}

} // namespace

// Not strerror: it may return a buffer shared by every thread, and saves fail on workers.
std::string OsReason(int errorCode) {
    if (errorCode == kErrNulInName) // the program's own code, which the system does not know
        return kNulInNameText;
    char buffer[256];
    const char* text = ErrorText(::strerror_r(errorCode, buffer, sizeof buffer), buffer);
    std::string reason = text ? text : "Unknown error " + std::to_string(errorCode);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

} // namespace quarvel
