#include "platform/errors.h"

namespace quarvel {

EInOutError::EInOutError(int errorCode)
    : Exception(IOErrorMessage(errorCode)), ErrorCode(errorCode) {}

EFCreateError::EFCreateError(const std::string& path, int errorCode)
    : EStreamError("Cannot create file \"" + path + "\". " + OsReason(errorCode)) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& why)
    : EStreamError("Cannot create file \"" + path + "\". " + why) {}

TemporaryFileError::TemporaryFileError(const std::string& doing, const std::string& folder,
                                       int errorCode)
    : EStreamError("Cannot " + doing + " temporary file in \"" + folder +
                   "\": " + OsReason(errorCode)) {}

EWriteError::EWriteError(int errorCode)
    : EStreamError("Stream write error: " + OsReason(errorCode)) {}

} // namespace quarvel
