// Codes of the Windows platform that its headers lack, and the program's own codes for
// names and files it refuses, above every Windows error code as kErrChanged is.
#pragma once

namespace quarvel {

// ERROR_DIRECTORY_NOT_SUPPORTED: a folder where a file was expected.
inline constexpr int kErrIsDirectory = 336;

inline constexpr int kErrDeviceName = 0x10001;   // CON, NUL, COM1...: the device, not a file
inline constexpr int kErrIsDevice = 0x10002;     // a character device opened as \\.\COM1
inline constexpr int kErrNameChanged = 0x10003;  // a trailing dot or space, which Windows drops
inline constexpr int kErrStreamName = 0x10004;   // "name:stream"
inline constexpr int kErrDevicePath = 0x10005;   // a new file under \\.\, where none can be
inline constexpr int kErrSymbolicLink = 0x10006; // a link at the target of a save
inline constexpr int kErrJunction = 0x10007;

// The program's words for code where it has its own, else nullptr.
const char* OwnErrorText(int code);

} // namespace quarvel
