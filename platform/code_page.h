// The 8-bit code page that listing files are written in: Windows-1252.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quarvel {

// Eight bytes at a time: every listing line passes here on its way to a file.
inline bool IsAscii(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        any |= word;
    }
    for (; i < text.size(); ++i)
        any |= static_cast<unsigned char>(text[i]);
    return (any & kHighBits) == 0;
}

// Converts UTF-8 text to Windows-1252. Characters the code page lacks become a close
// look-alike where one is known and "?" otherwise; bytes that are not UTF-8 become "?".
std::string ToAnsi(std::string_view utf8);

// The reverse, for reading listings back: every Windows-1252 byte to UTF-8.
std::string FromAnsi(std::string_view ansi);

} // namespace quarvel
