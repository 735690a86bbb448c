#include "platform/path.h"

namespace quarvel {

std::size_t FileNameStart(std::string_view path) {
    return path.find_last_of("\\/:") + 1; // npos + 1 == 0
}

} // namespace quarvel
