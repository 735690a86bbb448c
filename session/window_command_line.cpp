/*
 * Reads the arguments in one pass, gathering files until an argument calls for an exit, which is
 * returned at once without the files gathered so far. The help comes from one table, laid out once
 * for a console and once for a message box. Nothing is printed here: status and texts go back to
 * the caller.
 */
#include "session/window_command_line.h"

#include "common/version.h"

namespace quarvel {
namespace {

// The help, one entry a line: in columns for a console, as a list for a message box, whose
// proportional font aligns no columns.
struct HelpEntry {
    const char* heading; // before the entry, if any
    const char* name;
    const char* what;
    bool windowsOnly = false; // Windows programs are asked for help with "/?" as well
};
constexpr HelpEntry kHelpEntries[] = {
    {"Options:", "-h, --help", "Displays help on commandline options."},
    {nullptr, "/?", "Displays this help, as --help does.", true},
    {nullptr, "-v, --version", "Displays version information."},
    {nullptr, "--", "Ends the options: every later argument is a file."},
    {"Arguments:", "[FILE...]", "Files to convert at start, each in turn."},
};
constexpr const char* kHelpUsage = "Usage: quarvel [options] [FILE...]\n";
constexpr const char* kHelpAbout =
    "Turns any file into a hex listing, shown and saved beside it as FILE.hex.\n";

std::string Help(CommandLineStyle style, bool forBox) {
    std::string help = std::string(kHelpUsage) + kHelpAbout;
    for (const HelpEntry& entry : kHelpEntries) {
        // Skipped before its heading is written, so an entry that opens a section must not be
        // windowsOnly: the other style would lose the heading.
        if (entry.windowsOnly && style != CommandLineStyle::kWindows)
            continue;
        if (entry.heading)
            help += std::string("\n") + entry.heading + "\n";
        const std::string name = entry.name;
        // Names are padded to 15 characters: "-v, --version" has 13 and gets 2 spaces. A longer
        // name would wrap the unsigned count.
        help += forBox ? name + ": " + entry.what
                       : "  " + name + std::string(15 - name.size(), ' ') + entry.what;
        help += "\n";
    }
    return help;
}

CommandLineExit HelpExit(CommandLineStyle style) {
    return {.status = 0, .text = Help(style, false), .boxText = Help(style, true)};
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
        // Tested before the file branch, which would take "/?" for a file as it has no leading
        // dash.
        if (!optionsEnded && IsStyleHelpSwitch(argument, style)) {
            return HelpExit(style);
        } else if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            // After "--" even "--help" is a file; a lone "-" and an empty argument are files
            // anywhere.
            options.files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return HelpExit(style);
        } else if (argument == "-v" || argument == "--version") {
            return ExitWith(0, std::string("quarvel ") + QUARVEL_VERSION + "\n");
        } else {
            // Leading dashes are left out of the message: "--foo" is reported as 'foo', while
            // "---", all dashes, is reported whole.
            const std::size_t nameStart = argument.find_first_not_of('-');
            const std::string name =
                nameStart == std::string::npos ? argument : argument.substr(nameStart);
            return ExitWith(2, "quarvel: Unknown option '" + name + "'.\n" + kUsage);
        }
    }
    return options;
}

} // namespace quarvel
