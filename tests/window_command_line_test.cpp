// The window program's command line, parsed with no window.
#include "session/window_command_line.h"

#include "common/version.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace quarvel {
namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    bool exitNow;
    int exitStatus;
    const char* messageHas;
    std::vector<std::string> files;
};

TEST(WindowCommandLine, TakesFilesAndAnswersItsOptions) {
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
        const auto answer = ParseWindowCommandLine(c.arguments);
        const auto* exit = std::get_if<CommandLineExit>(&answer);
        const auto* options = std::get_if<WindowStartOptions>(&answer);
        ASSERT_EQ(exit != nullptr, c.exitNow) << c.name;
        if (exit) {
            EXPECT_EQ(exit->status, c.exitStatus) << c.name;
            EXPECT_NE(exit->text.find(c.messageHas), std::string::npos)
                << c.name << ": " << exit->text;
        } else {
            EXPECT_EQ(options->files, c.files) << c.name;
        }
    }
}

} // namespace
} // namespace quarvel
