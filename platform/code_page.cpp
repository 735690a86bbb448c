#include "platform/code_page.h"

namespace quarvel {

std::string_view ByteOrderMark(unsigned codePage) {
    constexpr unsigned kUtf8 = 65001;
    return codePage == kUtf8 ? "\xEF\xBB\xBF" : "";
}

} // namespace quarvel
