// The command line's arguments, read in-process: what each asks for, and the usage errors.
#include "cli/options.h"

#include <gtest/gtest.h>

namespace quarvel::cli {
namespace {

using Action = Options::Action;
using Args = std::vector<std::string>;

// Options in one line, for comparing whole results.
std::string Described(const Options& o) {
    static const char* const kActions[] = {"convert", "decode", "help", "version"};
    std::string text = kActions[static_cast<int>(o.action)];
    if (o.toStdout)
        text += " stdout";
    if (o.force)
        text += " force";
    for (const auto& file : o.files)
        text += " [" + file + "]";
    return text;
}

std::string Parsed(const Args& args) {
    const auto parsed = ParseOptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed))
        return "usage error: " + error->message;
    return Described(std::get<Options>(parsed));
}

TEST(ParseOptions, ReadsWhatTheArgumentsAskFor) {
    const struct {
        Args args;
        const char* parsed;
    } cases[] = {
        {{"a.bin"}, "convert [a.bin]"},
        {{"a", "b"}, "convert [a] [b]"},
        {{"--stdout", "a"}, "convert stdout [a]"},
        {{"a", "--stdout"}, "convert stdout [a]"},
        {{"--decode", "a.hex"}, "decode [a.hex]"},
        {{"--decode", "-f", "a.hex"}, "decode force [a.hex]"},
        {{"--force", "--decode", "a.hex"}, "decode force [a.hex]"},
        {{"--decode", "--stdout", "a.hex"}, "decode stdout [a.hex]"},
        {{"--", "-f", "--stdout"}, "convert [-f] [--stdout]"},
        {{"-"}, "convert [-]"},
        {{"--help"}, "help"},
        {{"--version", "a"}, "version"},
        {{"a", "--help", "--bogus"}, "help"},
        {{"--", "--help"}, "convert [--help]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.args), c.parsed) << testing::PrintToString(c.args);
}

TEST(ParseOptions, RefusesArgumentsThatDoNotFit) {
    const struct {
        Args args;
        const char* parsed;
    } cases[] = {
        {{}, "usage error: no input file"},
        {{"--stdout"}, "usage error: no input file"},
        {{"--bogus", "a"}, "usage error: unknown option '--bogus'"},
        {{"--bogus", "--help"}, "usage error: unknown option '--bogus'"},
        {{"-x"}, "usage error: unknown option '-x'"},
        {{"-f", "a"}, "usage error: '-f' goes only with '--decode'"},
        {{"a", "--force"}, "usage error: '--force' goes only with '--decode'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.args), c.parsed) << testing::PrintToString(c.args);
}

} // namespace
} // namespace quarvel::cli
