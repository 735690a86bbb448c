#include "platform/path.h"

namespace quarvel {

std::size_t FileNameStart(std::string_view path) {
    return path.rfind('/') + 1; // npos + 1 == 0
}

} // namespace quarvel
