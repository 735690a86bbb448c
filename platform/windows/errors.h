// Codes of the Windows platform that its headers lack.
#pragma once

namespace quarvel {

// ERROR_DIRECTORY_NOT_SUPPORTED: a folder where a file was expected.
inline constexpr int kErrIsDirectory = 336;

} // namespace quarvel
