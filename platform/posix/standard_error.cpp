/*
 * Hands stderr the text by length, so it needs no terminating NUL.
 */
#include "platform/standard_error.h"

#include <cstdio>

namespace quarvel {

void WriteStandardError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace quarvel
