#include "platform/errors.h"

namespace quarvel {

EInOutError::EInOutError(int errorCode)
    : Exception(IOErrorMessage(errorCode)), ErrorCode(errorCode) {}

CreateFileError::CreateFileError(const std::string& path, int errorCode)
    : OutputError("Cannot create file \"" + path + "\". " + OsReason(errorCode)) {}

CreateFileError::CreateFileError(const std::string& path, const std::string& why)
    : OutputError("Cannot create file \"" + path + "\". " + why) {}

TemporaryFileError::TemporaryFileError(const std::string& doing, const std::string& folder,
                                       int errorCode)
    : OutputError("Cannot " + doing + " temporary file in \"" + folder +
                  "\": " + OsReason(errorCode)) {}

WriteError::WriteError(int errorCode) : OutputError("Stream write error: " + OsReason(errorCode)) {}

} // namespace quarvel
