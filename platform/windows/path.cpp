/*
 * Finds where a path's last part begins, and answers no for a folder path that ExtendedPath
 * refuses.
 */
#include "platform/path.h"

#include "platform/windows/names.h"

namespace quarvel {

std::size_t FileNameStart(std::string_view path) {
    return path.find_last_of("\\/:") + 1; // npos + 1 == 0
}

bool IsFolder(const std::string& path) {
    std::wstring wide;
    return windows::ExtendedPath(path, wide) == 0 && windows::IsFolder(wide);
}

} // namespace quarvel
