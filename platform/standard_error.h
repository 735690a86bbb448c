// Messages and progress for standard error, written by the command line's one thread.
#pragma once

#include <string_view>

namespace quarvel {

// Writes UTF-8 text to standard error. On Windows a console gets it as UTF-16, so every
// character shows whatever the console's code page, and an "erase to the end of the
// line" escape (ESC [K) is sent only to a console that takes escapes and done by the
// console's own calls elsewhere; anything that is not a console gets the bytes.
void WriteStandardError(std::string_view text);

} // namespace quarvel
