// How this system writes paths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvel {

// Where the file name starts in path: just after its last folder separator ("/" on POSIX;
// "\", "/" or the ":" of a drive on Windows), 0 when it has none.
std::size_t FileNameStart(std::string_view path);

// The file name of path: all of it after FileNameStart.
inline std::string_view FileName(std::string_view path) {
    return path.substr(FileNameStart(path));
}

// Whether path holds a NUL byte, where the system's calls would cut it short: no file has
// such a name (see kErrNulInName).
inline bool HoldsNul(std::string_view path) {
    return path.find('\0') != std::string_view::npos;
}

// Whether path (UTF-8 on Windows) leads to a folder, through links; false where nothing
// can be told (no such path, no access).
bool IsFolder(const std::string& path);

} // namespace quarvel
