#include "engine/shown_name.h"

#include "common/common.h"

namespace quarvel {
namespace {

// Length of the valid UTF-8 sequence at the start of text, 0 when it is not one.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    std::uint32_t code;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

// Characters that change how a terminal or a window lays out the text around them: the
// C0 and C1 controls, and the marks, embeddings, overrides, isolates and separators of
// bidirectional text (U+200E/F, U+2028/9, U+202A to U+202E, U+2066 to U+2069), which could
// reorder or break the line a name is shown in.
bool IsControl(std::string_view character) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    if (character.size() == 1)
        return byte(0) < 0x20 || byte(0) == 0x7F;
    if (character.size() == 2) // U+0080 to U+009F: 0xC2 0x80 to 0xC2 0x9F
        return byte(0) == 0xC2 && byte(1) < 0xA0;
    if (character.size() != 3 || byte(0) != 0xE2)
        return false;
    const unsigned last = byte(2);
    if (byte(1) == 0x80) // U+2000 to U+203F
        return last == 0x8E || last == 0x8F || (last >= 0xA8 && last <= 0xAE);
    return byte(1) == 0x81 && last >= 0xA6 && last <= 0xA9; // U+2066 to U+2069
}

} // namespace

std::string ShownName(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = Utf8Length(text);
        const std::string_view character = text.substr(0, length == 0 ? 1 : length);
        if (length == 0 || IsControl(character)) {
            for (const char c : character)
                shown += "\\x" + Quarvel2(static_cast<unsigned char>(c)).substr(2);
        } else {
            shown += character;
        }
        text.remove_prefix(character.size());
    }
    return shown;
}

std::string ShortenedName(std::string_view name) {
    constexpr std::size_t kWhole = 80, kKept = 32;
    if (name.size() <= kWhole)
        return ShownName(name);
    const auto continues = [&](std::size_t at) {
        return (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80;
    };
    std::size_t headEnd = kKept, tailStart = name.size() - kKept;
    while (headEnd > 0 && continues(headEnd))
        --headEnd;
    while (tailStart < name.size() && continues(tailStart))
        ++tailStart;
    return ShownName(name.substr(0, headEnd)) + "..." + ShownName(name.substr(tailStart));
}

} // namespace quarvel
