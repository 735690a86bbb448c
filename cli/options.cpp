#include "cli/options.h"

#include "engine/listing_format.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace quarvel::cli {
namespace {

// A count of bytes: decimal, or hexadecimal after "0x"; nothing for anything else
// (a sign, a fraction, trailing characters, more than 63 bits).
std::optional<std::int64_t> ByteCount(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || text[0] == '-' || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The arguments one by one, with the value an option takes.
class Arguments {
public:
    explicit Arguments(const std::vector<std::string>& args) : args_(args) {}
    bool Next() {
        value_.reset();
        return ++at_ < args_.size();
    }
    const std::string& Current() const { return args_[at_]; }

    // True when the current argument is the option short or long; a long one may carry
    // its value after "=".
    bool Is(std::string_view shortName, std::string_view longName) {
        const std::string& arg = args_[at_];
        if (arg == shortName || arg == longName)
            return true;
        if (!arg.starts_with(std::string(longName) + "="))
            return false;
        value_ = arg.substr(longName.size() + 1);
        return true;
    }
    // The current option's value, or nothing when the arguments end first.
    std::optional<std::string> Value() {
        if (value_)
            return value_;
        if (at_ + 1 >= args_.size())
            return std::nullopt;
        return args_[++at_];
    }

private:
    const std::vector<std::string>& args_;
    std::size_t at_ = static_cast<std::size_t>(-1);
    std::optional<std::string> value_;
};

UsageError NeedsValue(const std::string& option, const char* what) {
    return {"option '" + option + "' needs " + what};
}

// The byte count the current option takes, into count; or why it cannot.
std::optional<UsageError> ReadByteCount(Arguments& arg, const std::string& option,
                                        std::int64_t& count) {
    const auto value = arg.Value();
    if (!value)
        return NeedsValue(option, "a number of bytes");
    const auto read = ByteCount(*value);
    if (!read)
        return UsageError{"option '" + option + "' needs a number of bytes, decimal or 0x " +
                          "hexadecimal, not '" + *value + "'"};
    count = *read;
    return std::nullopt;
}

} // namespace

std::variant<Options, UsageError> ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool decode = false;
    std::string forceOption;   // as given, for the message when it does not fit
    std::string convertOption; // the last option that only a conversion takes
    bool optionsEnded = false;
    bool outputToStdout = false; // -o -
    for (Arguments arg(args); arg.Next();) {
        const std::string given = arg.Current();
        const std::string option = given.substr(0, given.find('=')); // less a value after "="
        if (optionsEnded || given == "-" || !given.starts_with("-")) {
            options.files.push_back(given);
        } else if (given == "--") {
            optionsEnded = true;
        } else if (given == "--stdout") {
            options.toStdout = true;
        } else if (given == "--decode") {
            decode = true;
        } else if (given == "--force" || given == "-f") {
            forceOption = given;
        } else if (given == "--help" || given == "--version") {
            Options only;
            only.action = given == "--help" ? Options::Action::kHelp : Options::Action::kVersion;
            return only;
        } else if (arg.Is("-o", "--output")) {
            options.output = arg.Value();
            if (!options.output || options.output->empty())
                return NeedsValue(option, "a file name");
            if (*options.output == "-") { // standard output, as "-" is standard input
                options.output.reset();
                outputToStdout = true;
            }
        } else if (arg.Is("-n", "--name")) {
            options.name = arg.Value();
            if (!options.name)
                return NeedsValue(option, "a name");
            if (const std::string problem = LabelNameProblem(*options.name); !problem.empty())
                return UsageError{"the name '" + *options.name +
                                  "' cannot stand in labels: " + problem};
            convertOption = option;
        } else if (arg.Is("-s", "--offset")) {
            if (auto error = ReadByteCount(arg, option, options.offset))
                return *error;
            convertOption = option;
        } else if (arg.Is("-l", "--length")) {
            if (auto error = ReadByteCount(arg, option, options.length))
                return *error;
            convertOption = option;
        } else {
            return UsageError{"unknown option '" + given + "'"};
        }
    }
    if (!forceOption.empty() && !decode)
        return UsageError{"'" + forceOption + "' goes only with '--decode'"};
    if (!convertOption.empty() && decode)
        return UsageError{"'" + convertOption + "' does not go with '--decode'"};
    if (options.files.empty())
        return UsageError{"no input file"};
    if (std::count(options.files.begin(), options.files.end(), "-") > 1)
        return UsageError{"standard input ('-') can be read only once"};
    if (outputToStdout && options.files.size() > 1)
        return UsageError{"'-o' takes one input file, not " + std::to_string(options.files.size())};
    if (outputToStdout && options.toStdout)
        return UsageError{"'-o' and '--stdout' do not go together"};
    options.toStdout = options.toStdout || outputToStdout;
    if (options.output && options.files.size() > 1)
        return UsageError{"'-o' takes one input file, not " + std::to_string(options.files.size())};
    if (options.output && options.toStdout)
        return UsageError{"'-o' and '--stdout' do not go together"};
    options.action = decode ? Options::Action::kDecode : Options::Action::kConvert;
    options.force = !forceOption.empty();
    return options;
}

} // namespace quarvel::cli
