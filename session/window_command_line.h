// A window program's command line: quarvel [--help] [--version] [FILE...] (and "/?" for
// help in the Windows style), read before the window starts.
#pragma once

#include "platform/command_line.h"

#include <string>
#include <vector>

namespace quarvel {

struct WindowStartOptions {
    // Files to convert once the window is up, in this order, as the system gave them.
    std::vector<std::string> files;
};

// Reads the arguments after the program's name; needs no display. Help, the version and a
// usage error are its exits: the program prints them and ends without opening a window.
CommandLineAnswer<WindowStartOptions>
ParseWindowCommandLine(const std::vector<std::string>& arguments,
                       CommandLineStyle style = SystemCommandLineStyle());

} // namespace quarvel
