// The window program's command line, parsed with no window.
#include "session/window_command_line.h"

#include "common/version.h"

#include <gtest/gtest.h>

#include <string>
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
        const WindowStartOptions options = ParseWindowCommandLine(c.arguments);
        EXPECT_EQ(options.exitNow, c.exitNow) << c.name;
        EXPECT_EQ(options.exitStatus, c.exitStatus) << c.name;
        EXPECT_NE(options.message.find(c.messageHas), std::string::npos)
            << c.name << ": " << options.message;
        EXPECT_EQ(options.files, c.files) << c.name;
    }
}

} // namespace
} // namespace quarvel
