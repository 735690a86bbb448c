#include "session/listing_text.h"

#include "platform/code_page.h"

#include <utility>

namespace quarvel {

void ListingText::Take(std::string_view bytes, std::string& text) {
    const std::size_t end = bytes.rfind('\n');
    if (end == std::string_view::npos) {
        carry_.append(bytes);
        return;
    }
    if (carry_.empty()) {
        AppendLines(bytes.substr(0, end + 1), text);
    } else {
        carry_.append(bytes.substr(0, end + 1));
        AppendLines(carry_, text);
        carry_.clear();
    }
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
    // LF between lines: the line end of each line is held until the next line comes.
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (std::exchange(anyLine_, true))
            text += '\n';
        text.append(line);
    }
}

} // namespace quarvel
