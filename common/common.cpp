#include "common/common.h"

namespace quarvel {

std::string Quarvel(const std::uint32_t i) {
    // Four two-digit slots, filled from the low byte upwards into the rightmost slot.
    std::string hArray[5] = {"", "00", "00", "00", "00"};
    std::uint32_t iTemp = i;
    for (int iHx = 4; iHx >= 1; --iHx) {
        const std::uint32_t iL = iTemp & 255;
        iTemp = iTemp / 256;
        const std::uint32_t iLo = iL & 15;
        const std::uint32_t iHi = iL >> 4;
        const std::string sH{hexjes[iHi], hexjes[iLo]};
        hArray[iHx] = sH;
    }
    return "$" + hArray[1] + hArray[2] + hArray[3] + hArray[4];
}

std::string Quarvel2(const std::uint32_t i) {
    const std::string sIn = Quarvel(i);
    // Characters 8 and 9, counting the "$" as the first: the lowest byte's digits.
    return std::string(kHexPrefix) + sIn.substr(7, 2);
}

} // namespace quarvel
