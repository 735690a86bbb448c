// A window program's command line: quarvel [--help] [--version] [FILE...]
#pragma once

#include <string>
#include <vector>

namespace quarvel {

struct WindowStartOptions {
    // Files to convert once the window is up, in this order, as the system gave them.
    std::vector<std::string> files;
    // When set, the program prints message (to standard output for an exit status of 0,
    // to standard error otherwise) and ends with exitStatus without opening a window.
    bool exitNow = false;
    int exitStatus = 0;
    std::string message;
};

// Reads the arguments after the program's name; needs no display.
WindowStartOptions ParseWindowCommandLine(const std::vector<std::string>& arguments);

} // namespace quarvel
