// File names as the wide Windows calls take them.
#pragma once

#include <string>

namespace quarvel::windows {

// The longest path the wide calls take with the "\\?\" prefix, in UTF-16 units.
inline constexpr std::size_t kMaxExtendedPath = 32767;

// Checks a UTF-8 path and gives, in wide, the absolute "\\?\" form the calls are made
// with: no MAX_PATH limit, and the name Windows uses is the name checked, since the
// prefix turns off its changes to names. Returns 0, or the code that refuses the path:
// ERROR_NO_UNICODE_TRANSLATION (not UTF-8, or an unpaired surrogate), kErrStreamName,
// kErrDeviceName, kErrNameChanged (a trailing dot or space), ERROR_FILENAME_EXCED_RANGE.
// A path already in the "\\?\" or "\\.\" namespace is taken as it is written.
int ExtendedPath(const std::string& path, std::wstring& wide);

// The device an output path names as a whole, to be written into as a character device is
// on POSIX: "NUL" (the discard) and "CON" (the console), in any case, with or without a
// trailing ":"; empty for any other path, which ExtendedPath checks.
std::wstring OutputDevice(const std::string& path);

// True for a path in the device namespace (\\.\pipe\name, \\.\COM1).
bool IsDevicePath(const std::wstring& path);

// Whether the wide path leads to a folder.
bool IsFolder(const std::wstring& path);

// The path's folder, up to and with its last "\".
std::wstring FolderOf(const std::wstring& path);

} // namespace quarvel::windows
