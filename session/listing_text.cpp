#include "session/listing_text.h"

#include "platform/code_page.h"

#include <cstring>
#include <utility>

namespace quarvel {

// The line begun in the last piece is completed on its own, so that the rest of a piece goes
// to the text without being copied first.
void ListingText::Take(std::string_view bytes, std::string& text) {
    const std::size_t end = bytes.rfind('\n');
    if (end == std::string_view::npos) {
        carry_.append(bytes);
        return;
    }
    std::size_t start = 0;
    if (!carry_.empty()) {
        start = bytes.find('\n') + 1;
        carry_.append(bytes.substr(0, start));
        AppendLines(carry_, text);
    }
    AppendLines(bytes.substr(start, end + 1 - start), text);
    carry_.assign(bytes.substr(end + 1));
}

void ListingText::Finish(std::string& text) {
    if (!carry_.empty()) // a last line without its line end
        carry_ += '\n';
    AppendLines(carry_, text);
    carry_.clear();
}

// lines: whole lines, each ending in LF (with CR before it in a listing file).
void ListingText::AppendLines(std::string_view lines, std::string& text) {
    if (lines.empty())
        return;
    if (std::exchange(atStart_, false) && lines.starts_with(ListingByteOrderMark()))
        lines.remove_prefix(ListingByteOrderMark().size());
    std::string converted;
    if (!IsAscii(lines)) { // a label with a name outside ASCII
        converted = FromAnsi(lines);
        lines = converted;
    }
    if (ends_ == TextLineEnds::kCrLfAsInFile) {
        text.append(lines);
        return;
    }
    // LF between lines: the line end of the last line is held until the next line comes;
    // the others lose their CR.
    if (lines.ends_with('\n'))
        lines.remove_suffix(1);
    if (lines.ends_with('\r'))
        lines.remove_suffix(1);
    if (std::exchange(anyLine_, true))
        text += '\n';
    const std::size_t start = text.size();
    text.resize(start + lines.size());
    char* out = text.data() + start;
    for (const char *p = lines.data(), *end = p + lines.size(); p < end;) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
        const char* until = cr ? cr : end;
        std::memcpy(out, p, until - p);
        out += until - p;
        if (!cr)
            break;
        p = cr + 1;
        if (p == end || *p != '\n') // a CR of its own stays
            *out++ = '\r';
    }
    text.resize(out - text.data());
}

} // namespace quarvel
