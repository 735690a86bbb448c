// The command line's arguments, read into what they ask for or a usage error.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace quarvel::cli {

struct Options {
    enum class Action { kConvert, kDecode, kHelp, kVersion };
    Action action = Action::kConvert;
    bool toStdout = false;
    bool force = false; // kDecode: replace an existing file
    std::vector<std::string> files;
};

// What is wrong with the arguments, for "quarvel-cli: <message>" and exit status 2.
struct UsageError {
    std::string message;
};

// Reads the arguments after the program's name. --help and --version win over anything
// after them; "--" makes every later argument a file, and "-" is always a file.
std::variant<Options, UsageError> ParseOptions(const std::vector<std::string>& args);

} // namespace quarvel::cli
