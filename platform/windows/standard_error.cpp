/*
 * Sends text to standard error, as plain bytes through stdio when that is no console, else as wide
 * characters to the console, where erase sequences are cut out and done by hand if it takes no
 * escapes.
 */
#include "platform/standard_error.h"

#include "platform/windows/system_calls.h"
#include "platform/windows/wide.h"

#include <cstdio>

namespace quarvel {
namespace {

constexpr std::string_view kEraseToLineEnd = "\033[K";

void WriteConsoleText(HANDLE console, std::string_view text) {
    const std::wstring wide = ToWide(text);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        // A call that succeeds but writes nothing also ends the loop, which would otherwise never
        // finish.
        if (!windows::Calls().writeConsole(console, wide.data() + done, chunk, &n, nullptr) ||
            n == 0)
            return;
        done += n;
    }
}

// The cursor stays put: at column 10 of an 80-wide buffer, 70 cells are blanked.
void EraseToLineEnd(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!::GetConsoleScreenBufferInfo(console, &screen))
        return;
    DWORD n = 0;
    ::FillConsoleOutputCharacterW(console, L' ',
                                  static_cast<DWORD>(screen.dwSize.X - screen.dwCursorPosition.X),
                                  screen.dwCursorPosition, &n);
}

} // namespace

void WriteStandardError(std::string_view text) {
    const HANDLE console = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!windows::Calls().getConsoleMode(console, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        return;
    }
    // Anything stdio still holds goes first, or it would appear after this text.
    std::fflush(stderr);
    const bool escapes =
        (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
        windows::Calls().setConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    for (;;) {
        // Without escapes, "ab\033[Kcd" becomes "ab", an erase, then "cd"; npos writes all that is
        // left.
        const std::size_t erase = escapes ? std::string_view::npos : text.find(kEraseToLineEnd);
        WriteConsoleText(console, text.substr(0, erase));
        if (erase == std::string_view::npos)
            return;
        EraseToLineEnd(console);
        text.remove_prefix(erase + kEraseToLineEnd.size());
    }
}

} // namespace quarvel
