// The command line's arguments, read into what they ask for or a usage error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quarvel::cli {

struct Options {
    enum class Action { kConvert, kDecode, kHelp, kVersion };
    Action action = Action::kConvert;
    bool toStdout = false;
    bool force = false;                // kDecode: replace an existing file
    std::optional<std::string> output; // -o: the one output file
    // kConvert only: the labels' name, and the part of the input converted.
    std::optional<std::string> name;
    std::int64_t offset = 0;
    std::int64_t length = -1;       // all to the end
    std::vector<std::string> files; // "-" is standard input
};

// What is wrong with the arguments, for "quarvel-cli: <message>" and exit status 2.
struct UsageError {
    std::string message;
};

// Reads the arguments after the program's name. --help and --version win over anything
// after them; "--" makes every later argument a file. An option's value follows it as the
// next argument, or after "=" for a long option (--output=FILE).
std::variant<Options, UsageError> ParseOptions(const std::vector<std::string>& args);

} // namespace quarvel::cli
