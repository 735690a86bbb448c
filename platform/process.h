// What the command line needs of its process that each system does its own way.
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

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary file of every
// OutputFile not yet committed, then end the process with the signal's usual status.
// A file-size limit no longer ends the process (SIGXFSZ is ignored): the write fails
// with WriteError "File too large" instead. A signal the process was started with
// ignored (nohup's SIGHUP, SIGINT of a background job) stays ignored. On Windows, Ctrl+C,
// Ctrl+Break and closing the console remove them the same way. Call once, before any other
// thread starts.
void RemoveTemporaryFilesOnSignals();

// Gives a closed standard input, output or error /dev/null's descriptor (on POSIX), so that
// no file the program opens later takes its number and is taken for it (a listing written
// where error messages go). Remembers which were closed: reading standard input or writing
// standard output then fails with "Bad file descriptor", as it would have. Call first.
void ReserveStandardStreams();
// True for a descriptor 0, 1 or 2 that ReserveStandardStreams found closed.
bool StandardStreamClosed(int fd);

// True when standard error goes to a terminal, where progress may be shown.
bool StandardErrorIsTerminal();

} // namespace quarvel
