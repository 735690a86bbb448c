// Messages for GetLastError codes. Input errors: the run time's own words for the common
// codes, the same as on POSIX where the meaning is the same. The reason of a failed save:
// the system's words (FormatMessage). The program's own words for what it refuses, and
// where the system has none.
#include "platform/errors.h"

#include "platform/windows/errors.h"
#include "platform/windows/wide.h"

namespace quarvel {

const int kErrTooLarge = ERROR_FILE_TOO_LARGE;
const int kErrNotOpen = ERROR_INVALID_HANDLE;
const int kErrReadBeyondEnd = ERROR_HANDLE_EOF;

std::string IOErrorMessage(int errorCode) {
    switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
        return "File not found";
    case ERROR_PATH_NOT_FOUND:
        return "Path not found";
    case ERROR_ACCESS_DENIED:
        return "File access denied";
    case kErrIsDirectory:
        return "Is a directory";
    case ERROR_HANDLE_EOF: // kErrReadBeyondEnd
        return "Read beyond end of file";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "Disk full";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    case ERROR_FILENAME_EXCED_RANGE:
        return "File name too long";
    case ERROR_FILE_TOO_LARGE: // kErrTooLarge
        return "File too large: 2 GiB or more";
    case ERROR_INVALID_HANDLE:
        return "File not open";
    case kErrChanged:
        return "File changed while it was read";
    case ERROR_CANT_RESOLVE_FILENAME:
        return "Symbolic link loop, or too many symbolic links";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
        return "Read error on the device";
    case ERROR_WRITE_PROTECT:
        return "Read-only file system";
    case ERROR_NOT_READY:
        return "No such device";
    default:
        break;
    }
    const char* own = OwnErrorText(errorCode);
    return own ? own : OsReason(errorCode);
}

const char* OwnErrorText(int errorCode) {
    switch (errorCode) {
    case ERROR_INVALID_NAME:
    case ERROR_NO_UNICODE_TRANSLATION:
        return "Invalid file name";
    case ERROR_SHARING_VIOLATION:
        return "File in use by another program";
    case ERROR_LOCK_VIOLATION:
        return "File locked by another program";
    case ERROR_PIPE_BUSY:
        return "Pipe busy: all its instances are in use";
    case ERROR_PIPE_NOT_CONNECTED:
        return "Pipe disconnected by its other end";
    case kErrDeviceName:
        return "Is a Windows device name, not a file";
    case kErrIsDevice:
        return "Is a device, not a file";
    case kErrNameChanged:
        return "Ends in a dot or space, which Windows drops from file names";
    case kErrStreamName:
        return "Has a stream part (name:stream); only whole files are read and written";
    case kErrDevicePath:
        return "A pipe or device path (\\\\.\\...) holds no files";
    case kErrSymbolicLink:
        return "It is a symbolic link, and files are never written through one";
    case kErrJunction:
        return "It is a junction, and files are never written through one";
    case kErrNulInName:
        return kNulInNameText;
    default:
        return nullptr;
    }
}

namespace {

// The program's words for a system code the system has no text for (Wine has none for
// some): what POSIX says where the meaning is the same.
const char* PosixText(int errorCode) {
    switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case kErrIsDirectory:
        return "Is a directory";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_FILE_TOO_LARGE:
        return "File too large";
    case ERROR_FILENAME_EXCED_RANGE:
        return "File name too long";
    case ERROR_WRITE_PROTECT:
        return "Read-only file system";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    default:
        return nullptr;
    }
}

// FormatMessageW's text for a system code, or "" when it has none.
std::string SystemText(int errorCode) {
    if (errorCode >= kErrChanged) // the program's own codes, which the system does not know
        return "";
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = n > 0 ? FromWide({text, n}) : "";
    ::LocalFree(text);
    return reason;
}

} // namespace

std::string OsReason(int errorCode) {
    std::string reason = SystemText(errorCode);
    if (reason.find_first_not_of(" .\r\n") == std::string::npos) {
        const char* own = OwnErrorText(errorCode);
        if (!own)
            own = PosixText(errorCode);
        reason = own ? own : "Error " + std::to_string(errorCode);
    }
    while (!reason.empty() &&
           std::string_view(" .\r\n").find(reason.back()) != std::string_view::npos)
        reason.pop_back();
    return reason;
}

} // namespace quarvel
