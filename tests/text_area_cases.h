// What every window's text area does as the text shown moves into the room made for the
// listing: one table for the Qt and the Win32 text areas, each test applying it with its
// own toolkit.
#pragma once

#include <string>

namespace quarvel::test {

struct TextAreaMoveCase {
    const char* name;
    int lines;             // "line N" lines shown before the move
    long firstVisibleLine; // scrolled to before the move
    long anchor, caret;    // the selection before the move
};

// The view and the selection are the same after the move; the text stays read-only and
// without undo history, and text appended later lands at its end.
inline constexpr TextAreaMoveCase kTextAreaMoveCases[] = {
    {"scrolled, a selection", 200, 120, 1000, 1010},
    {"a selection backwards", 200, 40, 900, 450},
    {"at the top, nothing selected", 60, 0, 0, 0},
    {"one line", 1, 0, 2, 6},
};

// The lines shown, each ended by lineEnd ("\n" on Linux, "\r\n" on Windows).
inline std::string ShownLines(int lines, const std::string& lineEnd) {
    std::string text;
    for (int line = 0; line < lines; ++line)
        text += "line " + std::to_string(line) + lineEnd;
    return text;
}

} // namespace quarvel::test
