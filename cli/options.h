// quarvel-cli's arguments, read into what they ask for, or the help, the version or a
// usage error to print before ending.
#pragma once

#include "platform/command_line.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::cli {

inline constexpr const char* kProgram = "quarvel-cli";

struct Options {
    enum class Action { kConvert, kDecode };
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

// Reads the arguments after the program's name. --help and --version win over anything
// after them (so does "/?" in the Windows style, whose help shows Windows commands); "--"
// makes every later argument a file. An option's value follows it as the
// next argument, or after "=" for a long option (--output=FILE). A usage error's text is
// "quarvel-cli: <what is wrong>" and where to find help, with the names in it shown, never
// obeyed (ShownName).
CommandLineAnswer<Options> ParseOptions(const std::vector<std::string>& args,
                                        CommandLineStyle style = SystemCommandLineStyle());

} // namespace quarvel::cli
