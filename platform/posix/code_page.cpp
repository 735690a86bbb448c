#include "platform/code_page.h"

#include <cerrno>
#include <iconv.h>
#include <locale.h>
#include <stdexcept>

namespace quarvel {
namespace {

// Look-alikes come from the thread's character locale: use one that has them, whatever
// the user's locale, so that the same name always gives the same bytes.
class TranslitLocale {
public:
    TranslitLocale() : previous_(loc_ ? ::uselocale(loc_) : nullptr) {}
    ~TranslitLocale() {
        if (previous_)
            ::uselocale(previous_);
    }

private:
    static inline const locale_t loc_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    const locale_t previous_;
};

// One conversion through iconv; `bad` stands in for each input byte it cannot take.
std::string Convert(const char* to, const char* from, std::string_view in, const char* bad) {
    const TranslitLocale translit;
    const iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    std::string out;
    char chunk[256];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = chunk;
        std::size_t dstLeft = sizeof chunk;
        const std::size_t rc = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int error = errno;
        out.append(chunk, dst);
        if (rc != static_cast<std::size_t>(-1) || error == E2BIG)
            continue;
        out += bad; // EILSEQ: an invalid sequence; EINVAL: a cut one at the end
        ++src;
        --srcLeft;
    }
    ::iconv_close(cd);
    return out;
}

} // namespace

std::string ToAnsi(std::string_view utf8) {
    if (IsAscii(utf8))
        return std::string(utf8);
    return Convert("WINDOWS-1252//TRANSLIT", "UTF-8", utf8, "?");
}

std::string FromAnsi(std::string_view ansi) {
    if (IsAscii(ansi))
        return std::string(ansi);
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in Windows-1252.
    return Convert("UTF-8", "WINDOWS-1252", ansi, "\xEF\xBF\xBD");
}

std::string_view ListingByteOrderMark() {
    return ByteOrderMark(1252);
}

} // namespace quarvel
