// The listing file's bytes as a text area shows them: read back from the file as it is
// written, a piece at a time, and handed on a line at a time. Knows no toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

// How the text handed to the text area ends its lines: LF between lines (the Linux text
// areas), or CR LF after every line, the last too, as the listing file has them (a Windows
// text area, whose copy of the whole listing is then the file's text).
enum class TextLineEnds { kLfBetweenLines, kCrLfAsInFile };

// The bytes each line end of text takes.
inline std::uint64_t LineEndBytes(TextLineEnds ends) {
    return ends == TextLineEnds::kCrLfAsInFile ? 2 : 1;
}

// Turns the listing file's bytes, given in order in pieces of any size, into the text
// area's text: the code page's characters as UTF-8, the line ends asked for, no byte-order
// mark. Only whole lines are handed on, so that no character or line end is cut in two.
class ListingText {
public:
    explicit ListingText(TextLineEnds ends) : ends_(ends) {}

    // Appends to text the lines that bytes, the file's next bytes, complete.
    void Take(std::string_view bytes, std::string& text);
    // The file has ended: appends what is left.
    void Finish(std::string& text);

private:
    void AppendLines(std::string_view lines, std::string& text);

    const TextLineEnds ends_;
    std::string carry_; // the start of a line not complete yet
    bool atStart_ = true;
    bool anyLine_ = false;
};

} // namespace quarvel
