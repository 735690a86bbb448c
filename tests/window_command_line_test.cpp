// The window program's command line, parsed with no window.
#include "session/window_command_line.h"

#include "common/version.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace quarvel {
namespace {

// One row of the table below. exitNow picks which of the other fields count: when true, exitStatus
// and messageHas are compared and files is ignored; when false, only files is compared, so the 0
// and "" in those rows are mere fillers.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    bool exitNow;
    int exitStatus;
    // Looked for anywhere in the exit's text. An empty string is found in every text, so a row
    // that exits needs a real one to check anything.
    const char* messageHas;
    std::vector<std::string> files;
};

TEST(WindowCommandLine, TakesFilesAndAnswersItsOptions) {
    // In the third file row the byte E9 is followed by a dot, which makes it invalid UTF-8; the
    // name must still come back byte for byte.
    const CommandLineCase cases[] = {
        {"nothing", {}, false, 0, "", {}},
        {"files", {"a.bin", "b.bin"}, false, 0, "", {"a.bin", "b.bin"}},
        {"name not UTF-8, as given", {"lat\xe9.bin"}, false, 0, "", {"lat\xe9.bin"}},
        {"file named like an option", {"--", "--odd.bin"}, false, 0, "", {"--odd.bin"}},
        {"--help", {"--help", "a.bin"}, true, 0, "Usage: quarvel [options] [FILE...]\n", {}},
        {"-h", {"-h"}, true, 0, "  -v, --version  ", {}},
        {"--version", {"--version"}, true, 0, "quarvel " QUARVEL_VERSION "\n", {}},
        {"unknown option",
         {"--bogus", "rom.bin"},
         true,
         2,
         "quarvel: Unknown option 'bogus'.\nUsage: quarvel [--help] [--version] [FILE...]\n",
         {}},
        {"only dashes", {"---"}, true, 2, "Unknown option '---'", {}},
    };
    for (const CommandLineCase& c : cases) {
        // No style is given, so the default one applies; no row here holds "/?", whose meaning
        // depends on the style.
        const auto answer = ParseWindowCommandLine(c.arguments);
        // get_if gives null for the alternative not held, so neither lookup throws.
        const auto* exit = std::get_if<CommandLineExit>(&answer);
        const auto* options = std::get_if<WindowStartOptions>(&answer);
        // A mismatch ends the whole test here, before the branches below compare fields the row
        // never filled in.
        ASSERT_EQ(exit != nullptr, c.exitNow) << c.name;
        if (exit) {
            EXPECT_EQ(exit->status, c.exitStatus) << c.name;
            EXPECT_NE(exit->text.find(c.messageHas), std::string::npos)
                << c.name << ": " << exit->text;
        } else {
            // The whole list is compared, order included: from "--" and "--odd.bin" only
            // "--odd.bin" may remain.
            EXPECT_EQ(options->files, c.files) << c.name;
        }
    }
}

// "/?" asks for help where Windows' style is followed; elsewhere it is a file's name.
TEST(WindowCommandLine, SlashQuestionMarkIsHelpInTheWindowsStyle) {
    const struct {
        std::vector<std::string> arguments;
        CommandLineStyle style;
        std::vector<std::string> files; // none: the help
    } cases[] = {
        {{"/?"}, CommandLineStyle::kWindows, {}},
        {{"a.bin", "/?"}, CommandLineStyle::kWindows, {}},
        {{"--", "/?"}, CommandLineStyle::kWindows, {"/?"}},
        {{"/?"}, CommandLineStyle::kPosix, {"/?"}},
    };
    for (const auto& c : cases) {
        const auto answer = ParseWindowCommandLine(c.arguments, c.style);
        // An empty list stands for the help, so a row here cannot expect a start without files.
        if (c.files.empty()) {
            const auto* exit = std::get_if<CommandLineExit>(&answer);
            // The rows have no names; the argument count tells them apart within each branch.
            ASSERT_NE(exit, nullptr) << c.arguments.size();
            EXPECT_EQ(exit->status, 0);
            // The leading line break ties the match to a line's start, so the indent and the
            // padding are checked too.
            EXPECT_NE(exit->text.find("\n  /?             Displays this help, as --help does.\n"),
                      std::string::npos)
                << exit->text;
        } else {
            // Must stop the test on failure, as std::get below throws when the other alternative
            // is held.
            ASSERT_TRUE(std::holds_alternative<WindowStartOptions>(answer)) << c.arguments.size();
            EXPECT_EQ(std::get<WindowStartOptions>(answer).files, c.files);
        }
    }
    // Asked for with --help, since "/?" would be a file's name in this style.
    const auto posixHelp = ParseWindowCommandLine({"--help"}, CommandLineStyle::kPosix);
    EXPECT_EQ(std::get<CommandLineExit>(posixHelp).text.find("/?"), std::string::npos);
}

// The help in columns for a console, and as a list for a message box, which aligns none.
TEST(WindowCommandLine, HelpForTheConsoleAndForABox) {
    const auto answer = ParseWindowCommandLine({"/?"}, CommandLineStyle::kWindows);
    // Refers into answer, which has to outlive it.
    const auto& exit = std::get<CommandLineExit>(answer);
    // Each description starts after 17 characters: an indent of two, then the term padded to 15,
    // two more than "-v, --version" takes.
    EXPECT_EQ(exit.text, "Usage: quarvel [options] [FILE...]\n"
                         "Turns any file into a hex listing, shown and saved beside it as "
                         "FILE.hex.\n"
                         "\n"
                         "Options:\n"
                         "  -h, --help     Displays help on commandline options.\n"
                         "  /?             Displays this help, as --help does.\n"
                         "  -v, --version  Displays version information.\n"
                         "  --             Ends the options: every later argument is a file.\n"
                         "\n"
                         "Arguments:\n"
                         "  [FILE...]      Files to convert at start, each in turn.\n");
    // From the same parse: the same lines without the indent, and a colon and a space instead of
    // the padding. A changed option or description has to be changed in both texts.
    EXPECT_EQ(exit.boxText, "Usage: quarvel [options] [FILE...]\n"
                            "Turns any file into a hex listing, shown and saved beside it as "
                            "FILE.hex.\n"
                            "\n"
                            "Options:\n"
                            "-h, --help: Displays help on commandline options.\n"
                            "/?: Displays this help, as --help does.\n"
                            "-v, --version: Displays version information.\n"
                            "--: Ends the options: every later argument is a file.\n"
                            "\n"
                            "Arguments:\n"
                            "[FILE...]: Files to convert at start, each in turn.\n");
}

} // namespace
} // namespace quarvel
