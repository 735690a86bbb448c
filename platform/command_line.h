// What a program's command line comes to, one shape for every program (quarvel-cli and
// the windows): the options to run with, or an answer to give at once and end with.
#pragma once

#include <string>
#include <variant>

namespace quarvel {

// An answer that ends the program before it does anything else: help or the version
// (status 0, for standard output) or a usage error (status 2, for standard error). text is
// what to print, whole, its line ends included.
struct CommandLineExit {
    int status = 0;
    std::string text;
    // The same for a message box, whose proportional font aligns no columns; empty where
    // text serves as it is (and where a designated initializer leaves it out: {}).
    std::string boxText{};
};

// A command line read: the options it asks the program to run with, or its exit.
template <typename Options> using CommandLineAnswer = std::variant<Options, CommandLineExit>;

// How a system's users write command lines: on Windows "/?" asks for help too, and the
// help's examples are Windows commands; on POSIX "/?" names a file.
enum class CommandLineStyle { kPosix, kWindows };

// This system's style (platform/<system>/process.cpp).
CommandLineStyle SystemCommandLineStyle();

// Whether argument asks for help the way only style's users ask for it.
inline bool IsStyleHelpSwitch(const std::string& argument, CommandLineStyle style) {
    return style == CommandLineStyle::kWindows && argument == "/?";
}

} // namespace quarvel
