// Converts a random file through the Win32 window, as Quarvel.exe runs it, and prints:
//   saved        time from the start until the listing is in place under its name
//   shown        time from the start until all of it is shown and the window is idle
//   gap          the longest time one turn of the message loop took meanwhile
//   peak         the process's peak memory (working set, committed)
//   cli          quarvel-cli.exe's time for the same file, in the same run
//   first        time from the start until the first text is in the text area
//   screen reader  the text area's accessible name and value (the caret's line, in the
//                middle of the listing), as Active Accessibility reads them
//   copy         Ctrl+C of the whole listing, handled; paste: this process reading it
//   cancel       time from Esc, a third of the way through a second conversion of the
//                same file, until the window is idle again; and the same with Esc 0.3 s
//                after the start
//     win_window_bench MB [SEED]   (SEED: 16 when not given)
// Under Wine, on a display: scripts/with-xvfb.sh bench/win_window_bench.sh BUILD-DIR
#include "win/Unit1.h"

#include <oleacc.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

struct Turns {
    double seconds = 0;
    double firstText = -1; // seconds from the start
    double saved = -1;     // seconds from the start until the listing had its name
    double longestTurn = 0;
    UINT longestMessage = 0; // what the window was handling then
};

// Runs the message loop as Quarvel.exe does until the conversion has ended, watching for
// listing to get its name (it is written under another until whole and flushed). When
// cancelAt is given, Esc is pressed once that much time has passed; seconds then counts
// from it.
Turns RunConversion(TForm1& form, const std::wstring& listing,
                    Clock::duration cancelAt = Clock::duration::max()) {
    Turns turns;
    Clock::time_point start = Clock::now();
    bool cancelled = false;
    MSG message;
    while (form.Converting() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        const Clock::time_point turnStart = Clock::now();
        if (!cancelled && turnStart - start >= cancelAt) {
            PostMessageW(form.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
            cancelled = true;
            start = turnStart;
        }
        if (!form.PreTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (turns.firstText < 0 &&
            SendMessageW(FindWindowExW(form.Handle(), nullptr, L"Scintilla", nullptr),
                         2006 /* SCI_GETLENGTH */, 0, 0) > 0)
            turns.firstText = Seconds(Clock::now() - start);
        if (turns.saved < 0 && GetFileAttributesW(listing.c_str()) != INVALID_FILE_ATTRIBUTES)
            turns.saved = Seconds(Clock::now() - start);
        const double turn = Seconds(Clock::now() - turnStart);
        if (turn > turns.longestTurn) {
            turns.longestTurn = turn;
            turns.longestMessage = message.message;
        }
    }
    turns.seconds = Seconds(Clock::now() - start);
    return turns;
}

std::wstring RandomFile(long long bytes, unsigned seed) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path =
        std::wstring(folder) + L"quarvel-bench-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
    std::mt19937 random(seed);
    std::vector<char> block(1 << 20);
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    for (long long left = bytes; left > 0; left -= static_cast<long long>(block.size())) {
        std::generate(block.begin(), block.end(), [&] { return static_cast<char>(random()); });
        out.write(block.data(),
                  static_cast<std::streamsize>(std::min<long long>(left, block.size())));
    }
    return path;
}

// quarvel-cli.exe, from the build tree beside this program, on the same file into another
// listing; seconds, or -1.
double CliSeconds(const std::wstring& input) {
    std::wstring exe(32768, L'\0');
    exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    const std::filesystem::path cli =
        std::filesystem::path(exe).parent_path().parent_path() / L"cli" / L"quarvel-cli.exe";
    const std::wstring listing = input + L".cli.hex";
    std::wstring command = L"\"" + cli.wstring() + L"\" -o \"" + listing + L"\" \"" + input + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const Clock::time_point start = Clock::now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    const double seconds = Seconds(Clock::now() - start);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    DeleteFileW(listing.c_str());
    return status == 0 ? seconds : -1;
}

// IAccessible's interface ID, spelled out: mingw-w64's import library gives its symbol no
// value of the GUID.
constexpr IID kAccessibleIid = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// What a screen reader asks of the text area first: its name and value; their lengths.
std::pair<std::size_t, std::size_t> ReadAccessible(HWND memo) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(memo, OBJID_CLIENT, kAccessibleIid,
                                          reinterpret_cast<void**>(&accessible))))
        return {0, 0};
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr, value = nullptr;
    accessible->get_accName(self, &name);
    accessible->get_accValue(self, &value);
    const std::pair<std::size_t, std::size_t> lengths{SysStringLen(name), SysStringLen(value)};
    SysFreeString(name);
    SysFreeString(value);
    accessible->Release();
    return lengths;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return std::fputs("usage: win_window_bench MB [SEED]\n", stderr), 2;
    const long long megabytes = std::atoll(argv[1]);
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 16;
    const std::wstring input = RandomFile(megabytes << 20, seed);
    std::printf("%lld MB, seed %u\n", megabytes, seed);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    TForm1::RegisterClasses(instance);
    TForm1 form(instance);
    ShowWindow(form.Handle(), SW_SHOW);

    const double cli = CliSeconds(input);
    form.Convert(input);
    const Turns load = RunConversion(form, input + L".hex");
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("  quarvel-cli %.2f s; saved %.2f s (%.1fx), shown %.2f s, first text %.2f s, "
                "gap %.0f ms (message 0x%04x), peak %.0f MiB working set, %.0f MiB committed\n",
                cli, load.saved, load.saved / cli, load.seconds, load.firstText,
                load.longestTurn * 1000, load.longestMessage, memory.PeakWorkingSetSize / 1048576.0,
                memory.PeakPagefileUsage / 1048576.0);

    const HWND memo = FindWindowExW(form.Handle(), nullptr, L"Scintilla", nullptr);
    SendMessageW(memo, 2024 /* SCI_GOTOLINE */,
                 SendMessageW(memo, 2154 /* SCI_GETLINECOUNT */, 0, 0) / 2, 0);
    const Clock::time_point readStart = Clock::now();
    const auto [nameLength, valueLength] = ReadAccessible(memo);
    std::printf("  screen reader: name (%zu characters) and value (%zu) in %.2f ms\n", nameLength,
                valueLength, Seconds(Clock::now() - readStart) * 1000);

    // Ctrl+A, Ctrl+C in the text area as the message loop hands them on; then a reader of
    // the clipboard (this process) takes the text.
    SetFocus(memo);
    SendMessageW(memo, 2013 /* SCI_SELECTALL */, 0, 0);
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    MSG copyKey{memo, WM_KEYDOWN, 'C', 0, 0, {}};
    const Clock::time_point copyStart = Clock::now();
    if (!form.PreTranslate(copyKey)) {
        TranslateMessage(&copyKey);
        DispatchMessageW(&copyKey);
    }
    const double copy = Seconds(Clock::now() - copyStart);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    const Clock::time_point pasteStart = Clock::now();
    std::size_t pasted = 0;
    if (OpenClipboard(nullptr)) {
        if (HANDLE text = GetClipboardData(CF_UNICODETEXT))
            pasted = GlobalSize(text) / sizeof(wchar_t);
        CloseClipboard();
    }
    std::printf("  copy %.2f s, paste %.2f s (%zu characters)\n", copy,
                Seconds(Clock::now() - pasteStart), pasted);

    DeleteFileW((input + L".hex").c_str());
    form.Convert(input);
    const Turns cancel = RunConversion(form, input + L".hex",
                                       std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(load.seconds / 3)));
    const bool saved = GetFileAttributesW((input + L".hex").c_str()) != INVALID_FILE_ATTRIBUTES;
    std::printf("  cancel %.0f ms (gap %.0f ms, message 0x%04x)%s\n", cancel.seconds * 1000,
                cancel.longestTurn * 1000, cancel.longestMessage,
                saved ? ", after the save: the showing stopped" : "");

    DeleteFileW((input + L".hex").c_str());
    form.Convert(input);
    const Turns early = RunConversion(form, input + L".hex", std::chrono::milliseconds(300));
    std::printf("  cancel at 0.3 s: %.0f ms (gap %.0f ms, message 0x%04x)\n", early.seconds * 1000,
                early.longestTurn * 1000, early.longestMessage);

    DeleteFileW(input.c_str());
    DeleteFileW((input + L".hex").c_str());
    return 0;
}
