#include "platform/process.h"

#include "platform/command_line.h"
#include "platform/windows/temporary_names.h"
#include "platform/windows/wide.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace quarvel {

CommandLineStyle SystemCommandLineStyle() {
    return CommandLineStyle::kWindows;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return {argv + (argc > 0 ? 1 : 0), argv + argc};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(FromWideKeepingSurrogates(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void UseBinaryStandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

void RemoveTemporaryFilesOnSignals() {
    ::SetConsoleCtrlHandler(windows::RemoveTemporariesAndEnd, TRUE);
}

// A console, not merely a character device such as NUL.
// A closed standard handle is null here, and no file opened later is taken for it.
void ReserveStandardStreams() {}

bool StandardStreamClosed(int) {
    return false;
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

} // namespace quarvel
