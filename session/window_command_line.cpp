#include "session/window_command_line.h"

#include "common/version.h"

namespace quarvel {
namespace {

constexpr const char* kHelpStart =
    "Usage: quarvel [options] [FILE...]\n"
    "Turns any file into a hex listing: shown in the window and saved beside the file as\n"
    "FILE.hex.\n"
    "\n"
    "Options:\n";
constexpr const char* kHelpSwitch = "  -h, --help     Displays help on commandline options.\n";
// Windows programs are asked for help with "/?" as well.
constexpr const char* kWindowsHelpSwitch = "  /?             Displays this help, as --help does.\n";
constexpr const char* kHelpEnd =
    "  -v, --version  Displays version information.\n"
    "  --             Ends the options: every later argument is a file.\n"
    "\n"
    "Arguments:\n"
    "  [FILE...]      Files to convert at start, each in turn.\n";

std::string Help(CommandLineStyle style) {
    return std::string(kHelpStart) + kHelpSwitch +
           (style == CommandLineStyle::kWindows ? kWindowsHelpSwitch : "") + kHelpEnd;
}

constexpr const char* kUsage = "Usage: quarvel [--help] [--version] [FILE...]\n";

CommandLineExit ExitWith(int status, std::string text) {
    return {.status = status, .text = std::move(text)};
}

} // namespace

CommandLineAnswer<WindowStartOptions>
ParseWindowCommandLine(const std::vector<std::string>& arguments, CommandLineStyle style) {
    WindowStartOptions options;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && IsStyleHelpSwitch(argument, style)) {
            return ExitWith(0, Help(style));
        } else if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            options.files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return ExitWith(0, Help(style));
        } else if (argument == "-v" || argument == "--version") {
            return ExitWith(0, std::string("quarvel ") + QUARVEL_VERSION + "\n");
        } else {
            const std::size_t nameStart = argument.find_first_not_of('-');
            const std::string name =
                nameStart == std::string::npos ? argument : argument.substr(nameStart);
            return ExitWith(2, "quarvel: Unknown option '" + name + "'.\n" + kUsage);
        }
    }
    return options;
}

} // namespace quarvel
