// The 8-bit code page that listing files are written in: Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

inline bool IsAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Converts UTF-8 text to Windows-1252. Characters the code page lacks become a close
// look-alike where one is known and "?" otherwise; bytes that are not UTF-8 become "?".
std::string ToAnsi(std::string_view utf8);

// The reverse, for reading listings back: every Windows-1252 byte to UTF-8.
std::string FromAnsi(std::string_view ansi);

} // namespace quarvel
