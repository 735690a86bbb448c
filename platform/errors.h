// The program's exceptions. The engine and the platform layer let them pass on the way up
// (catching only to clean up and throw again); the user reads what() through a front end:
// the command line's stderr, or the window's error box and status strip, to which the
// window's session hands any failure as the conversion's outcome.
#pragma once

#include <stdexcept>
#include <string>

namespace quarvel {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed operation on an input file; ErrorCode is the system's code for the failure:
// an errno value on POSIX, a GetLastError value on Windows.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    const int ErrorCode;
};

// Writing an output file failed.
class OutputError : public Exception {
public:
    using Exception::Exception;
};

// The output file could not be created (or put in place): `Cannot create file "<path>". <why>`.
class CreateFileError : public OutputError {
public:
    CreateFileError(const std::string& path, int errorCode);
    CreateFileError(const std::string& path, const std::string& why);
};

// The output file exists and the caller asked not to replace it: `... File exists`.
class FileExistsError : public CreateFileError {
public:
    explicit FileExistsError(const std::string& path) : CreateFileError(path, "File exists") {}
};

// The scratch file of a save in the temporary folder could not be made or written, a
// failure of that folder, not of the target: `Cannot <doing> temporary file in "<folder>":
// <why>`.
class TemporaryFileError : public OutputError {
public:
    TemporaryFileError(const std::string& doing, const std::string& folder, int errorCode);
};

// Writing to a created output file failed: "Stream write error: <why>".
class WriteError : public OutputError {
public:
    explicit WriteError(int errorCode);
};

// A job stopped because its front end asked it to (see CancelFlag).
class Cancelled : public Exception {
public:
    Cancelled() : Exception("Cancelled") {}
};

// Reading byte 2^31 or beyond: the byte count of a listing is a signed 32-bit number.
extern const int kErrTooLarge;
// Reading when no byte is left.
extern const int kErrReadBeyondEnd;
// Using an input file that is not open.
extern const int kErrNotOpen;
// A regular file that changed between opening and its end: its size or modification
// time, and on Windows also its change time.
// The program's own code, above every errno value and every Windows error code.
inline constexpr int kErrChanged = 0x10000;
// A path holding a NUL byte, where the system's calls would cut it short and open another
// file: refused before any call. (A dropped URI's %00 can make one.)
inline constexpr int kErrNulInName = 0x10100;
// The text of kErrNulInName, on every system.
inline constexpr const char* kNulInNameText = "Holds a NUL byte, which no file name can hold";

// The run time's message for an input error code, with no final period.
std::string IOErrorMessage(int errorCode);

// The operating system's text for its error code, less trailing blanks and periods.
std::string OsReason(int errorCode);

} // namespace quarvel
