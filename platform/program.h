// What a command-line program needs from the system around it.
#pragma once

#include <string>
#include <vector>

namespace quarvel {

// The program's arguments after its own name, in UTF-8. Windows hands main() its
// arguments in the ANSI code page, so there they are read from the wide command line.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Lets standard output and standard error pass bytes unchanged, so that a listing sent to
// standard output is the file's bytes (Windows would turn LF into CR LF).
void UseBinaryStandardStreams();

} // namespace quarvel
