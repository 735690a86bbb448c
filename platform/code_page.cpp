/*
 * Maps code page 65001 to three bytes, any other to none.
 */
#include "platform/code_page.h"

namespace quarvel {

std::string_view ByteOrderMark(unsigned codePage) {
    return codePage == kUtf8CodePage ? "\xEF\xBB\xBF" : "";
}

} // namespace quarvel
