/*
 * Converts between UTF-16 and code pages in two passes: the first asks Windows for the length, the
 * second fills a string of that size. Empty input, input longer than INT_MAX units or a failed
 * first pass gives an empty result. Lone surrogates are encoded by hand between the ordinary runs.
 */
#include "platform/windows/wide.h"

#include <climits>

namespace quarvel {

std::wstring ToWide(std::string_view text, UINT codePage, DWORD flags) {
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (n <= 0)
        return {};
    // The input's length was passed explicitly, so n counts no terminator.
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), n);
    return wide;
}

std::string FromWide(std::wstring_view wide, UINT codePage) {
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(wide.size());
    const int n =
        ::WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

std::string FromWideKeepingSurrogates(std::wstring_view wide) {
    std::string text;
    std::size_t done = 0;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        if (IS_HIGH_SURROGATE(c) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1])) {
            // Skips the low half, so the pair stays in the run and is converted whole.
            ++i;
        } else if (IS_HIGH_SURROGATE(c) || IS_LOW_SURROGATE(c)) {
            text += FromWide(wide.substr(done, i - done));
            // The three-byte form of one 16-bit unit: 0xD800 gives ED A0 80.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
            done = i + 1;
        }
    }
    return text + FromWide(wide.substr(done));
}

} // namespace quarvel
