#include "platform/errors.h"

namespace quarvel {
namespace {

// A path as a message quotes it: a NUL byte in it (see kErrNulInName) as "\x00", as names
// are shown, for a message is a C string that a NUL would end.
std::string Quoted(const std::string& path) {
    std::string quoted;
    for (const char c : path) {
        if (c == '\0')
            quoted += "\\x00";
        else
            quoted += c;
    }
    return "\"" + quoted + "\"";
}

} // namespace

EInOutError::EInOutError(int errorCode)
    : Exception(IOErrorMessage(errorCode)), ErrorCode(errorCode) {}

CreateFileError::CreateFileError(const std::string& path, int errorCode)
    : OutputError("Cannot create file " + Quoted(path) + ". " + OsReason(errorCode)) {}

CreateFileError::CreateFileError(const std::string& path, const std::string& why)
    : OutputError("Cannot create file " + Quoted(path) + ". " + why) {}

TemporaryFileError::TemporaryFileError(const std::string& doing, const std::string& folder,
                                       int errorCode)
    : OutputError("Cannot " + doing + " temporary file in \"" + folder +
                  "\": " + OsReason(errorCode)) {}

WriteError::WriteError(int errorCode) : OutputError("Stream write error: " + OsReason(errorCode)) {}

} // namespace quarvel
