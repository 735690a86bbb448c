// The command line's arguments, read in-process: what each asks for, and the usage errors.
#include "cli/options.h"

#include "common/version.h"

#include <gtest/gtest.h>

namespace quarvel::cli {
namespace {

using Action = Options::Action;
using Args = std::vector<std::string>;

// Options in one line, for comparing whole results.
std::string Described(const Options& o) {
    // Indexed by the value of Action, so the names must stand in the enumerators' order, and a new
    // action needs its name here or the lookup reads past the array.
    static const char* const kActions[] = {"convert", "decode"};
    std::string text = kActions[static_cast<int>(o.action)];
    if (o.toStdout)
        text += " stdout";
    if (o.force)
        text += " force";
    if (o.output)
        text += " output=" + *o.output;
    // Presence is what counts, not content: "--name=" gives an empty name, which shows as " name="
    // and so differs from no name at all.
    if (o.name)
        text += " name=" + *o.name;
    // An offset of 0 is left out, so "-s 0" would read the same as no offset.
    if (o.offset != 0)
        text += " offset=" + std::to_string(o.offset);
    // -1 stands for no length given. A length of 0 is a real request and is shown, as "--length=0"
    // gives " length=0".
    if (o.length != -1)
        text += " length=" + std::to_string(o.length);
    // The brackets tell a file from an option's word: "-- -f --stdout" comes out as "[-f]
    // [--stdout]", not as " force" or " stdout".
    for (const auto& file : o.files)
        text += " [" + file + "]";
    return text;
}

// What the arguments come to in one line: the options, "help", "version", or "usage
// error: " and what is wrong, taken from the whole text of the exit.
std::string Parsed(const Args& args, CommandLineStyle style = SystemCommandLineStyle()) {
    const auto parsed = ParseOptions(args, style);
    // The result holds either options to run with or an exit. Once this finds no options, the
    // std::get below must find the exit.
    if (const auto* options = std::get_if<Options>(&parsed))
        return Described(*options);
    const CommandLineExit& exit = std::get<CommandLineExit>(parsed);
    const std::string front = "quarvel-cli: ";
    const std::string back = "\nTry 'quarvel-cli --help' for more information.\n";
    // Only the beginning of the help is compared, because the rest differs with the style.
    // SlashQuestionMarkIsHelpInTheWindowsStyle looks into the rest.
    if (exit.status == 0 && exit.text.starts_with("Usage: quarvel-cli [--stdout | -o OUT]"))
        return "help";
    if (exit.status == 0 && exit.text == "quarvel-cli " QUARVEL_VERSION "\n")
        return "version";
    // The message is cut out only if the status and both fixed ends are right, so each usage error
    // case checks these too. front has no newline and back begins with one, so the two cannot
    // overlap and the length left never falls below zero.
    if (exit.status == 2 && exit.text.starts_with(front) && exit.text.ends_with(back))
        return "usage error: " +
               exit.text.substr(front.size(), exit.text.size() - front.size() - back.size());
    // Anything else keeps its status and full text, so that it matches no expected line and the
    // failed test shows what came.
    return "unexpected exit " + std::to_string(exit.status) + ": " + exit.text;
}

// Arguments are read from left to right. "--help" settles the result before a later "--bogus" is
// looked at, "--" makes files of all that follows, and the last of two offsets counts. An option
// that needs a value takes the next argument whatever it looks like: "-o --" names a file "--".
TEST(ParseOptions, ReadsWhatTheArgumentsAskFor) {
    const struct {
        Args args;
        // The whole line from Described is compared, so an option that was set without being asked
        // for fails the case as well.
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
        // The output, the labels' name and the part, with their values after them or "=".
        {{"-o", "out.hex", "a"}, "convert output=out.hex [a]"},
        {{"--output", "-", "a"}, "convert stdout [a]"},
        {{"-o", "-", "-"}, "convert stdout [-]"},
        {{"--decode", "--output=-", "a.hex"}, "decode stdout [a.hex]"},
        {{"--output=d/o.hex", "-"}, "convert output=d/o.hex [-]"},
        {{"-o", "--", "a"}, "convert output=-- [a]"},
        {{"-n", "font", "a"}, "convert name=font [a]"},
        {{"--name=", "a"}, "convert name= [a]"},
        {{"--name", "caf\xC3\xA9 _:1", "a"}, "convert name=caf\xC3\xA9 _:1 [a]"},
        {{"-s", "16", "-l", "0x20", "a"}, "convert offset=16 length=32 [a]"},
        {{"--offset=0X1f", "--length=0", "a"}, "convert offset=31 length=0 [a]"},
        {{"-s", "9223372036854775807", "a"}, "convert offset=9223372036854775807 [a]"},
        {{"-s", "1", "-s", "2", "a"}, "convert offset=2 [a]"},
        {{"-n", "x", "-o", "o.hex", "-s", "1", "-l", "2", "a"},
         "convert output=o.hex name=x offset=1 length=2 [a]"},
        {{"--decode", "-o", "out.bin", "a.hex"}, "decode output=out.bin [a.hex]"},
        {{"--decode", "-"}, "decode [-]"},
        {{"--decode", "-f", "--output=out.bin", "a.hex"}, "decode force output=out.bin [a.hex]"},
    };
    // All cases share this one check, so the arguments are printed to tell which of them failed.
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.args), c.parsed) << testing::PrintToString(c.args);
}

// An unknown option is refused where it stands, even with "--help" after it. Options that do not
// go together are refused in either order: "--offset=1 --decode" fails just as "--decode -l 1"
// does.
TEST(ParseOptions, RefusesArgumentsThatDoNotFit) {
    const struct {
        Args args;
        // The message names the option as it was typed, '-f' or '--force', and without its value:
        // "--output=" is reported as '--output'. An empty file name counts as a missing one,
        // unlike an empty label name, which is taken.
        const char* parsed;
    } cases[] = {
        {{}, "usage error: no input file"},
        {{"--stdout"}, "usage error: no input file"},
        {{"--bogus", "a"}, "usage error: unknown option '--bogus'"},
        {{"--bogus", "--help"}, "usage error: unknown option '--bogus'"},
        {{"-x"}, "usage error: unknown option '-x'"},
        {{"-f", "a"}, "usage error: '-f' goes only with '--decode'"},
        {{"a", "--force"}, "usage error: '--force' goes only with '--decode'"},
        {{"-o"}, "usage error: option '-o' needs a file name"},
        {{"-o", "", "a"}, "usage error: option '-o' needs a file name"},
        {{"--output=", "a"}, "usage error: option '--output' needs a file name"},
        {{"--decode", "-o", "", "a.hex"}, "usage error: option '-o' needs a file name"},
        {{"-", "-"}, "usage error: standard input ('-') can be read only once"},
        {{"--decode", "-", "a.hex", "-"},
         "usage error: standard input ('-') can be read only once"},
        {{"-o", "-", "a", "b"}, "usage error: '-o' takes one input file, not 2"},
        {{"-o", "-", "--stdout", "a"}, "usage error: '-o' and '--stdout' do not go together"},
        {{"a", "--name"}, "usage error: option '--name' needs a name"},
        {{"a", "-s"}, "usage error: option '-s' needs a number of bytes"},
        {{"-o", "o.hex", "a", "b"}, "usage error: '-o' takes one input file, not 2"},
        {{"-o", "o.hex", "--stdout", "a"}, "usage error: '-o' and '--stdout' do not go together"},
        {{"--decode", "-n", "x", "a.hex"}, "usage error: '-n' does not go with '--decode'"},
        {{"--offset=1", "--decode", "a.hex"},
         "usage error: '--offset' does not go with '--decode'"},
        {{"--decode", "-l", "1", "a.hex"}, "usage error: '-l' does not go with '--decode'"},
    };
    // The system's own style applies here. No case holds "/?", so the results are the same in both
    // styles.
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.args), c.parsed) << testing::PrintToString(c.args);
}

// "/?" asks for help where Windows' style is followed, and the help then shows Windows
// commands; elsewhere "/?" is a file's name.
TEST(ParseOptions, SlashQuestionMarkIsHelpInTheWindowsStyle) {
    // The style is passed in each case instead of taken from the system, so both styles are tested
    // wherever the tests run.
    constexpr auto kPosix = CommandLineStyle::kPosix, kWindows = CommandLineStyle::kWindows;
    const struct {
        Args args;
        CommandLineStyle style;
        const char* parsed;
    } cases[] = {
        {{"/?"}, kWindows, "help"},
        {{"a", "/?", "--bogus"}, kWindows, "help"},
        {{"--", "/?"}, kWindows, "convert [/?]"},
        {{"/?"}, kPosix, "convert [/?]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.args, c.style), c.parsed) << testing::PrintToString(c.args);

    // Each row looks for words that the style's help must have and for words that it must not,
    // such as "FIFO" for Windows or "NUL" for POSIX.
    const struct {
        CommandLineStyle style;
        // A leading newline ties the words to the start of a line, and the longer pieces fix where
        // the help breaks its lines.
        const char* has;
        const char* lacks;
    } helps[] = {
        {kWindows, "\n  --help, /?  show this help", "/dev/urandom"},
        {kWindows, "\n  fc /b copy.bin rom.bin ", "| cmp - rom.bin"},
        {kWindows, "\n  type key.bin | quarvel-cli.exe -n key - > key.hex\n", "| head\n"},
        {kPosix, "\n  head -c 64 /dev/urandom | quarvel-cli -n key - > key.hex\n", "/?"},
        {kPosix, "\n  quarvel-cli --decode --stdout rom.bin.hex | cmp - rom.bin\n", "fc /b"},
        // What -o does with devices, in each system's words.
        {kWindows,
         "is standard output;\n"
         "              \"-o NUL\" discards it, and \"-o CON\" shows it in the console, as\n"
         "              type would; other device names, \\\\.\\ paths (named pipes,\n"
         "              devices) and folders are refused\n",
         "FIFO"},
        {kWindows, "\n  -n, --name NAME\n", "socket"},
        {kWindows, "\n  --stdout    write", "as cat"},
        {kPosix,
         "is standard output;\n"
         "              an existing FIFO or character device is written into, as cat\n"
         "              would; a block device, socket or folder is refused\n",
         "NUL"},
    };
    for (const auto& h : helps) {
        const auto parsed = ParseOptions({"--help"}, h.style);
        // Should options come back instead of an exit, std::get throws and the test fails.
        const std::string help = std::get<CommandLineExit>(parsed).text;
        EXPECT_NE(help.find(h.has), std::string::npos) << h.has;
        EXPECT_EQ(help.find(h.lacks), std::string::npos) << h.lacks;
    }
}

// An exit is the whole text to print and the status to end with.
TEST(ParseOptions, AnExitIsTheWholeTextAndItsStatus) {
    // Compared without Parsed, which would strip the program's name and the closing hint. The
    // second case also shows that an escape character in an argument is printed as the four
    // characters \x1B, so it cannot act on the terminal.
    const struct {
        Args args;
        int status;
        std::string text;
    } cases[] = {
        {{"--version"}, 0, "quarvel-cli " QUARVEL_VERSION "\n"},
        {{"--bogus\x1B[2J"},
         2,
         "quarvel-cli: unknown option '--bogus\\x1B[2J'\n"
         "Try 'quarvel-cli --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseOptions(c.args);
        const auto* exit = std::get_if<CommandLineExit>(&parsed);
        // ASSERT ends the test here, since the lines below would follow a null pointer.
        ASSERT_NE(exit, nullptr) << c.text;
        EXPECT_EQ(exit->status, c.status) << c.text;
        EXPECT_EQ(exit->text, c.text);
    }
}

// Names that would break a label's line, or that the listing's code page lacks.
TEST(ParseOptions, RefusesNamesALabelCannotHold) {
    // This covers valid UTF-8 too: the bytes C2 85 are the control character U+0085.
    const std::string control = "it holds control characters or bytes that are not UTF-8";
    // Such a name is refused rather than changed, although ToAnsi, where it goes through iconv,
    // turns the same o with a double acute into a plain "o".
    const std::string lacking = "the listing's code page cannot hold all of its characters";
    const struct {
        std::string name;
        // With control characters or bad bytes, each offending byte appears as \x and two
        // uppercase digits, so "c1\xC2\x85" shows two of them. A character that the code page
        // merely lacks is quoted as it is.
        std::string shown; // in the message
        std::string problem;
    } cases[] = {
        {"a\tb", "a\\x09b", control},
        {"two\nlines", "two\\x0Alines", control},
        {"esc\x1B", "esc\\x1B", control},
        {"c1\xC2\x85", "c1\\xC2\\x85", control},
        {"bad\xFF", "bad\\xFF", control},
        {"\xC5\x91", "\xC5\x91", lacking},         // o with a double acute
        {"\xE6\x97\xA5", "\xE6\x97\xA5", lacking}, // a CJK character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parsed({"-n", c.name, "a"}),
                  "usage error: the name '" + c.shown + "' cannot stand in labels: " + c.problem)
            << c.name;
    }
}

// A label's name is counted in bytes of the listing's code page, where "\xC3\xA9" is one. A
// name refused is quoted by its ends.
TEST(ParseOptions, TakesNamesUpToTheLongestLabelTheDecoderReads) {
    const std::string tooLong = "it is longer than 4092 bytes in the listing's code page";
    // 4092 characters of two bytes each: 8184 bytes in UTF-8 but 4092 in the code page, so a limit
    // counted in UTF-8 would wrongly refuse this name.
    std::string accented;
    for (int i = 0; i < 4092; ++i)
        accented += "\xC3\xA9";
    const struct {
        std::string name;
        // Each end is 32 bytes of UTF-8. In the last case, 4093 bytes in the code page, the tail
        // is 30 letters and the two bytes of the accented one, which stays whole.
        std::string quoted; // in the refusal; none where the name is taken
    } cases[] = {
        {std::string(4092, 'a'), ""},
        {std::string(4093, 'a'), std::string(32, 'a') + "..." + std::string(32, 'a')},
        {accented, ""},
        {std::string(4092, 'a') + "\xC3\xA9",
         std::string(32, 'a') + "..." + std::string(30, 'a') + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        // The row's empty quotation chooses the expected line: the name taken in full, or the
        // refusal.
        EXPECT_EQ(Parsed({"-n", c.name, "a"}), c.quoted.empty()
                                                   ? "convert name=" + c.name + " [a]"
                                                   : "usage error: the name '" + c.quoted +
                                                         "' cannot stand in labels: " + tooLong)
            << c.name.size() << " bytes";
    }
}

// Offsets and lengths are counts of bytes: decimal or 0x hexadecimal, nothing else.
TEST(ParseOptions, RefusesByteCountsThatAreNotNumbers) {
    // 9223372036854775808 and 0x8000000000000000 are both 2^63, one more than the largest offset
    // taken in ReadsWhatTheArgumentsAskFor. Blanks, a plus sign and a unit such as "k" are
    // refused, not skipped.
    for (const std::string value : {"-1", "-0x10", "+5", "", "0x", "1x", "0x1g", "1.5", " 1", "1 ",
                                    "10k", "9223372036854775808", "0x8000000000000000", "ten"}) {
        const std::string expected =
            "needs a number of bytes, decimal or 0x hexadecimal, not '" + value + "'";
        // The value comes once as its own argument and once after "=". So "-1" after "-s" is read
        // as a value, not as an unknown option, and an empty value is quoted as '', while a
        // missing one gets the shorter message tested above.
        EXPECT_EQ(Parsed({"-s", value, "a"}), "usage error: option '-s' " + expected);
        EXPECT_EQ(Parsed({"--length=" + value, "a"}), "usage error: option '--length' " + expected);
    }
}

} // namespace
} // namespace quarvel::cli
