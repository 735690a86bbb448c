// Messages on a Windows console (platform/windows/standard_error.cpp).
#include "platform/standard_error.h"
#include "tests/windows/windows_test.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <string>

namespace quarvel {
namespace {

using test::SystemCallsSwapped;

// A console, as Windows has it: one that takes escapes (Windows 10 and later) or one that
// does not, which refuses the mode that turns them on.
struct FakeConsole {
    bool takesEscapes = false;
    std::wstring shown;
} console;

BOOL WINAPI ConsoleMode(HANDLE, LPDWORD mode) {
    *mode = ENABLE_PROCESSED_OUTPUT;
    return TRUE;
}
BOOL WINAPI SetConsoleModeIfEscapes(HANDLE, DWORD) {
    return console.takesEscapes;
}
BOOL WINAPI WriteToFakeConsole(HANDLE, const VOID* text, DWORD n, LPDWORD written, LPVOID) {
    console.shown.append(static_cast<const wchar_t*>(text), n);
    *written = n;
    return TRUE;
}

TEST(WindowsConsole, ShowsEveryCharacterAndEscapesOnlyWhereTheyAreTaken) {
    const SystemCallsSwapped swapped;
    windows::Calls().getConsoleMode = ConsoleMode;
    windows::Calls().setConsoleMode = SetConsoleModeIfEscapes;
    windows::Calls().writeConsole = WriteToFakeConsole;
    const struct {
        bool takesEscapes;
        std::string text;
        std::wstring shown;
    } cases[] = {
        {false, "quarvel-cli: caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80: 50%",
         L"quarvel-cli: caf\xE9 \x65E5\xD83D\xDE00: 50%"},
        {false, "\r\033[K", L"\r"},
        {false, "a\033[Kb\033[K", L"ab"},
        {true, "\r\033[K", L"\r\x1B[K"},
        {true, "\xC3\xA9\n", L"\xE9\n"},
    };
    for (const auto& c : cases) {
        console = {c.takesEscapes, L""};
        WriteStandardError(c.text);
        EXPECT_EQ(console.shown, c.shown) << c.text;
    }
}

} // namespace
} // namespace quarvel
