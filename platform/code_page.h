// The 8-bit code page that listing files are written in: the system's ANSI code page on
// Windows, Windows-1252 elsewhere.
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

// Converts UTF-8 text to the code page. Characters the code page lacks become a close
// look-alike where one is known and "?" otherwise; bytes that are not UTF-8 become "?".
std::string ToAnsi(std::string_view utf8);

// The reverse, for reading listings back: every byte of the code page to UTF-8.
std::string FromAnsi(std::string_view ansi);

// What a listing file starts with: the UTF-8 byte-order mark when the code page is UTF-8
// (code page 65001), nothing for any other.
inline constexpr unsigned kUtf8CodePage = 65001;
std::string_view ByteOrderMark(unsigned codePage);
std::string_view ListingByteOrderMark(); // for the code page listings are written in

} // namespace quarvel
