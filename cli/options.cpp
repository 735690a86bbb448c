/*
 * Turns the command line into an Options value for converting or decoding, or into an early exit
 * that carries a status and a text to print. ParseOptions walks the arguments once through an
 * Arguments cursor, which also hands out option values and so decides which argument is looked at
 * next. Faults in a single argument end the walk at once, while rules about combinations wait
 * until every argument is known. Usage errors are built by UsageError with status 2; help and
 * version leave with status 0.
 */
#include "cli/options.h"

#include "common/version.h"
#include "engine/listing_format.h"
#include "engine/shown_name.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace quarvel::cli {
namespace {

// The help: its options, with what -o does with devices and the help and examples in the
// command-line style's words.
constexpr const char* kHelpStart =
    R"(Usage: quarvel-cli [--stdout | -o OUT] [-n NAME] [-s OFFSET] [-l LENGTH] FILE...
       quarvel-cli --decode [--stdout | -o OUT] [--force] LISTING...
Writes the hex listing of each FILE to FILE.hex, as the Quarvel window saves it:
every byte as 0xHH, sixteen to a line, with a label line every 128 bytes.
With --decode, turns each LISTING.hex back into its bytes, saved as LISTING.
A FILE of "-" is standard input, its listing written to standard output.

Options:
  --stdout    write the listings to standard output instead of FILE.hex
              (with --decode: the bytes, instead of LISTING)
  -o, --output OUT
              write the listing (with --decode: the bytes) of the one FILE to
              OUT, saved as FILE.hex would be; "-o -" is standard output;
)";

// Finishes the sentence that kHelpStart breaks off after "standard output;", hence the lower-case
// start and the matching indent. In these raw literals spaces and backslashes stand as typed, and
// a closing parenthesis directly before a double quote would end the text early.
constexpr const char* kPosixOutputDevices =
    R"(              an existing FIFO or character device is written into, as cat
              would; a block device, socket or folder is refused
)";

constexpr const char* kWindowsOutputDevices =
    R"(              "-o NUL" discards it, and "-o CON" shows it in the console, as
              type would; other device names, \\.\ paths (named pipes,
              devices) and folders are refused
)";

// Shared by both styles, so it must follow either device text and precede either ending; each
// piece ends in a line feed so that the next starts on a line of its own.
constexpr const char* kHelpOptions =
    R"(  -n, --name NAME
              the name in the labels instead of FILE's name ("stdin" for
              standard input); no control characters, only characters the
              listing's code page has, and at most 4092 bytes of it
  -s, --offset OFFSET
              start at byte OFFSET of FILE (decimal or 0x hexadecimal); the
              labels count from 0 there; past the end: an empty listing
  -l, --length LENGTH
              convert at most LENGTH bytes (decimal or 0x hexadecimal)
  --decode    read listings and write the bytes they list; a listing that is
              not in the form quarvel-cli writes is refused with the line and
              column of the fault, and no file is written for it (with
              --stdout, bytes before the fault may already have gone out);
              an existing LISTING file is left alone and reported
  -f, --force with --decode: replace an existing file (in one step, as
              listings are replaced)
)";

// In the example with -s 0x100 -l 512, the first byte is 256 and the last is 256 + 512 - 1 = 767.
constexpr const char* kPosixHelpEnd = R"(  --help      show this help and exit
  --version   show the version and exit
  --          end of options; every later argument is a file

Examples:
  quarvel-cli rom.bin                 writes rom.bin.hex
  quarvel-cli a.bin b.bin             writes a.bin.hex and b.bin.hex
  quarvel-cli --stdout logo.png | head
  quarvel-cli -o src/font.hex font.bin
                                      writes src/font.hex
  quarvel-cli -n font -o font.hex tmp/x1234.bin
                                      labels ;font_0:, ;font_128:...
  quarvel-cli -s 0x100 -l 512 rom.bin writes bytes 256 to 767 to rom.bin.hex
  head -c 64 /dev/urandom | quarvel-cli -n key - > key.hex
  quarvel-cli -- -odd-name.bin
  quarvel-cli --decode rom.bin.hex    writes rom.bin, if there is none
  quarvel-cli --decode -f rom.bin.hex writes rom.bin, replacing it
  quarvel-cli --decode -o copy.bin rom.bin.hex
  quarvel-cli --decode --stdout rom.bin.hex | cmp - rom.bin

Exit status: 0 when every file converted or decoded, 1 when any failed,
2 for a usage error.
)";

// Lists "/?" beside --help because ParseOptions also answers the style's own help switch;
// otherwise the options match those of kPosixHelpEnd and only the example commands differ.
constexpr const char* kWindowsHelpEnd = R"(  --help, /?  show this help and exit
  --version   show the version and exit
  --          end of options; every later argument is a file

Examples:
  quarvel-cli.exe rom.bin             writes rom.bin.hex
  quarvel-cli.exe a.bin b.bin         writes a.bin.hex and b.bin.hex
  quarvel-cli.exe --stdout logo.png | more
  quarvel-cli.exe -o src\font.hex font.bin
                                      writes src\font.hex
  quarvel-cli.exe -n font -o font.hex %TEMP%\x1234.bin
                                      labels ;font_0:, ;font_128:...
  quarvel-cli.exe -s 0x100 -l 512 rom.bin
                                      writes bytes 256 to 767 to rom.bin.hex
  type key.bin | quarvel-cli.exe -n key - > key.hex
  quarvel-cli.exe -- -odd-name.bin
  quarvel-cli.exe --decode rom.bin.hex
                                      writes rom.bin, if there is none
  quarvel-cli.exe --decode -f rom.bin.hex
                                      writes rom.bin, replacing it
  quarvel-cli.exe --decode -o copy.bin rom.bin.hex
  fc /b copy.bin rom.bin              compares the decoded bytes with rom.bin

Exit status: 0 when every file converted or decoded, 1 when any failed,
2 for a usage error.
)";

// Joins four pieces in reading order, two of them chosen by style. The style comes from the caller
// rather than from the build, so either help can be produced on either system.
std::string Help(CommandLineStyle style) {
    const bool windows = style == CommandLineStyle::kWindows;
    return std::string(kHelpStart) + (windows ? kWindowsOutputDevices : kPosixOutputDevices) +
           kHelpOptions + (windows ? kWindowsHelpEnd : kPosixHelpEnd);
}

// The exit for what is wrong with the arguments.
CommandLineExit UsageError(const std::string& message) {
    // Only the message goes through ShownName, since it may quote arguments; the line feeds and
    // the hint are added outside it and stay real line breaks. An unknown "-x" gives "quarvel-cli:
    // unknown option '-x'" and then the hint on a second line.
    return {.status = 2,
            .text = std::string(kProgram) + ": " + ShownName(message) + "\nTry '" + kProgram +
                    " --help' for more information.\n"};
}

// A count of bytes: decimal, or hexadecimal after "0x"; nothing for anything else
// (a sign, a fraction, trailing characters, more than 63 bits).
std::optional<std::int64_t> ByteCount(std::string_view text) {
    int base = 10;
    // from_chars does not take a "0x" prefix itself, even in base 16, so it is cut off here:
    // "0x1F" is parsed as "1F" and gives 31.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars accepts a minus sign for a signed type and stops quietly at the first foreign
    // character, so both need their own test: "-5" and "0x-5" fail on the sign, "12k" because the
    // end is not reached. A bare "0x" leaves empty text, which must be tested before text[0] is
    // read. Too large a number comes back as an error.
    if (text.empty() || text[0] == '-' || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The arguments one by one, with the value an option takes.
class Arguments {
public:
    // Keeps a reference, so the vector must outlive this object and must not change meanwhile.
    explicit Arguments(const std::vector<std::string>& args) : args_(args) {}
    bool Next() {
        // Drops the value stored by Is for the previous argument; otherwise "--output=a -n b"
        // would give "a" as the name too.
        value_.reset();
        // The first call wraps at_ from its largest value round to 0, so Next must be called
        // before Current, Is or Value.
        return ++at_ < args_.size();
    }
    const std::string& Current() const { return args_[at_]; }

    // True when the current argument is the option short or long; a long one may carry
    // its value after "=".
    bool Is(std::string_view shortName, std::string_view longName) {
        const std::string& arg = args_[at_];
        // A short option matches only when it stands alone: "-n=x" and "-nx" are not taken as -n
        // and end up as unknown options.
        if (arg == shortName || arg == longName)
            return true;
        if (!arg.starts_with(std::string(longName) + "="))
            return false;
        // Cuts at the first "=" only, so "--name=a=b" gives "a=b". With nothing after the "=" the
        // value is an empty string, which differs from a missing one.
        value_ = arg.substr(longName.size() + 1);
        return true;
    }
    // The current option's value, or nothing when the arguments end first.
    std::optional<std::string> Value() {
        if (value_)
            return value_;
        if (at_ + 1 >= args_.size())
            return std::nullopt;
        // Moves the cursor onto the value so that the next call of Next steps past it. The value
        // is taken whatever it looks like: "-o --decode" names a file "--decode".
        return args_[++at_];
    }

private:
    const std::vector<std::string>& args_;
    // The largest value stands for "before the first argument".
    std::size_t at_ = static_cast<std::size_t>(-1);
    std::optional<std::string> value_;
};

CommandLineExit NeedsValue(const std::string& option, const char* what) {
    return UsageError("option '" + option + "' needs " + what);
}

// The byte count the current option takes, into count; or why it cannot.
std::optional<CommandLineExit> ReadByteCount(Arguments& arg, const std::string& option,
                                             std::int64_t& count) {
    // Consumes the value, so it must run once per option and only after Is has matched.
    const auto value = arg.Value();
    if (!value)
        return NeedsValue(option, "a number of bytes");
    const auto read = ByteCount(*value);
    if (!read)
        return UsageError("option '" + option + "' needs a number of bytes, decimal or 0x " +
                          "hexadecimal, not '" + *value + "'");
    // Reached only for a valid number; on an error count keeps what it had.
    count = *read;
    return std::nullopt;
}

} // namespace

// The first fault met in argument order is the one reported, so "--bogus --help" is a usage error
// while "--help --bogus" shows the help. When -n, -s or -l is repeated, the last value stands.
CommandLineAnswer<Options> ParseOptions(const std::vector<std::string>& args,
                                        CommandLineStyle style) {
    Options options;
    bool decode = false;
    std::string forceOption;   // as given, for the message when it does not fit
    std::string convertOption; // the last option that only a conversion takes
    bool optionsEnded = false;
    bool outputToStdout = false; // -o -
    for (Arguments arg(args); arg.Next();) {
        const std::string given = arg.Current();
        const std::string option = given.substr(0, given.find('=')); // less a value after "="
        // Comes before the file test, because "/?" has no leading "-" and would otherwise be taken
        // as a file. After "--" it is a file.
        if (!optionsEnded && IsStyleHelpSwitch(given, style)) {
            return CommandLineExit{.status = 0, .text = Help(style)};
        } else if (optionsEnded || given == "-" || !given.starts_with("-")) {
            // Being ahead of the "--" test, this also takes a second "--" as a file name.
            options.files.push_back(given);
        } else if (given == "--") {
            optionsEnded = true;
        } else if (given == "--stdout") {
            options.toStdout = true;
        } else if (given == "--decode") {
            decode = true;
        } else if (given == "--force" || given == "-f") {
            forceOption = given;
        } else if (given == "--help") {
            return CommandLineExit{.status = 0, .text = Help(style)};
        } else if (given == "--version") {
            return CommandLineExit{.status = 0,
                                   .text = std::string(kProgram) + " " QUARVEL_VERSION "\n"};
        } else if (arg.Is("-o", "--output")) {
            options.output = arg.Value();
            // "--output=" gives an empty value, refused here like a missing one.
            if (!options.output || options.output->empty())
                return NeedsValue(option, "a file name");
            if (*options.output == "-") { // standard output, as "-" is standard input
                // Leaves output unset, so that a set output means a named file.
                options.output.reset();
                outputToStdout = true;
            }
        } else if (arg.Is("-n", "--name")) {
            options.name = arg.Value();
            if (!options.name)
                return NeedsValue(option, "a name");
            // An empty string means that the name can be used.
            if (const std::string problem = LabelNameProblem(*options.name); !problem.empty())
                return UsageError("the name '" + ShortenedName(*options.name) +
                                  "' cannot stand in labels: " + problem);
            convertOption = option;
        } else if (arg.Is("-s", "--offset")) {
            if (auto error = ReadByteCount(arg, option, options.offset))
                return *error;
            convertOption = option;
        } else if (arg.Is("-l", "--length")) {
            // ByteCount refuses signs, so the default of -1, "to the end", cannot be typed; "-l 0"
            // is a real length of zero.
            if (auto error = ReadByteCount(arg, option, options.length))
                return *error;
            convertOption = option;
        } else {
            return UsageError("unknown option '" + given + "'");
        }
    }
    // Checked after the loop because --decode may follow the option: "-f a.hex --decode" is fine.
    if (!forceOption.empty() && !decode)
        return UsageError("'" + forceOption + "' goes only with '--decode'");
    if (!convertOption.empty() && decode)
        return UsageError("'" + convertOption + "' does not go with '--decode'");
    if (options.files.empty())
        return UsageError("no input file");
    // Counts a "-" given after "--" as well, since both are stored alike.
    if (std::count(options.files.begin(), options.files.end(), "-") > 1)
        return UsageError("standard input ('-') can be read only once");
    // "-o -" must be checked before it is folded into toStdout: --stdout allows several files but
    // -o only one, and afterwards the two look the same.
    if (outputToStdout && options.files.size() > 1)
        return UsageError("'-o' takes one input file, not " + std::to_string(options.files.size()));
    if (outputToStdout && options.toStdout)
        return UsageError("'-o' and '--stdout' do not go together");
    options.toStdout = options.toStdout || outputToStdout;
    if (options.output && options.files.size() > 1)
        return UsageError("'-o' takes one input file, not " + std::to_string(options.files.size()));
    if (options.output && options.toStdout)
        return UsageError("'-o' and '--stdout' do not go together");
    options.action = decode ? Options::Action::kDecode : Options::Action::kConvert;
    options.force = !forceOption.empty();
    return options;
}

} // namespace quarvel::cli
