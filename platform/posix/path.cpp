/*
 * Finds where a path's last part starts, and tells whether a path leads, through symbolic links
 * too, to a folder.
 */
#include "platform/path.h"

#include <sys/stat.h>

namespace quarvel {

std::size_t FileNameStart(std::string_view path) {
    return path.rfind('/') + 1; // npos + 1 == 0
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !HoldsNul(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace quarvel
