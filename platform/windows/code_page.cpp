// The system's ANSI code page, converted by the system itself, so that the look-alikes are
// the ones every Windows program gives.
#include "platform/code_page.h"

#include "platform/windows/system_calls.h"
#include "platform/windows/wide.h"

namespace quarvel {

std::string ToAnsi(std::string_view utf8) {
    if (IsAscii(utf8))
        return std::string(utf8);
    return FromWide(ToWide(utf8), CP_ACP); // a byte that is not UTF-8: U+FFFD, then "?"
}

std::string FromAnsi(std::string_view ansi) {
    if (IsAscii(ansi))
        return std::string(ansi);
    return FromWide(ToWide(ansi, CP_ACP));
}

std::string_view ListingByteOrderMark() {
    return ByteOrderMark(windows::Calls().getAnsiCodePage());
}

} // namespace quarvel
