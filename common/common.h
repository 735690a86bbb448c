// Hexadecimal text for unsigned numbers.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

// Digit of each nibble value; uppercase only.
inline constexpr char hexjes[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                    '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// "$" and the eight hex digits of i, most significant first: 10 gives "$0000000A".
std::string Quarvel(const std::uint32_t i);

// "0x" and the two hex digits of the lowest byte of i: 0x1234ABCD gives "0xCD".
std::string Quarvel2(const std::uint32_t i);

} // namespace quarvel
