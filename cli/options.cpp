#include "cli/options.h"

namespace quarvel::cli {

std::variant<Options, UsageError> ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool decode = false;
    std::string forceOption; // as given, for the message when it does not fit
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded || arg == "-" || !arg.starts_with("-"))
            options.files.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--stdout")
            options.toStdout = true;
        else if (arg == "--decode")
            decode = true;
        else if (arg == "--force" || arg == "-f")
            forceOption = arg;
        else if (arg == "--help" || arg == "--version")
            return Options{.action =
                               arg == "--help" ? Options::Action::kHelp : Options::Action::kVersion,
                           .files = {}};
        else
            return UsageError{"unknown option '" + arg + "'"};
    }
    if (!forceOption.empty() && !decode)
        return UsageError{"'" + forceOption + "' goes only with '--decode'"};
    if (options.files.empty())
        return UsageError{"no input file"};
    options.action = decode ? Options::Action::kDecode : Options::Action::kConvert;
    options.force = !forceOption.empty();
    return options;
}

} // namespace quarvel::cli
