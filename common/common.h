// Hexadecimal text for unsigned numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

// Digit of each nibble value; uppercase only.
inline constexpr char hexjes[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                    '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// The value of each digit of hexjes, indexed by the character; -1 for every other character.
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int value = 0; value < 16; ++value)
        values[static_cast<unsigned char>(hexjes[value])] = static_cast<std::int8_t>(value);
    return values;
}();

// What stands before the two digits of Quarvel2.
inline constexpr std::string_view kHexPrefix = "0x";

// "$" and the eight hex digits of i, most significant first: 10 gives "$0000000A".
std::string Quarvel(const std::uint32_t i);

// "0x" and the two hex digits of the lowest byte of i: 0x1234ABCD gives "0xCD".
std::string Quarvel2(const std::uint32_t i);

} // namespace quarvel
