// Names and labels as messages show them: never obeyed by the terminal or the window.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// text as it may be shown on one line: every control character (C0, DEL, C1), every
// bidirectional mark, embedding, override, isolate or line separator, and every
// byte that is not part of valid UTF-8 becomes "\x" and two uppercase hex digits, one per
// byte, so that no escape sequence or line end reaches the terminal. Everything else,
// backslashes included (Windows paths are full of them), is kept as it is, so showing
// shown text again changes nothing.
std::string ShownName(std::string_view text);

// A name as a message line quotes it: shown whole up to 80 bytes; a longer one (a refused
// name of thousands) by its first and last 32 bytes, cut between characters, around "...".
std::string ShortenedName(std::string_view name);

} // namespace quarvel
