// What saves take from the process as a whole (the umask and $TMPDIR), read once for a
// program with threads. Each is read at its first need and kept; a program that saves on
// other threads calls ReadProcessSettings on its main thread before starting any. After
// that, any thread may call the rest.
#pragma once

#include <string>
#include <sys/types.h>

namespace quarvel::posix {

// Reads what saves take from the process and cannot read safely once other threads run:
// the umask (read by setting it, which a file another thread makes meanwhile would get)
// and $TMPDIR (getenv races with setenv in another thread, Qt's qputenv too).
void ReadProcessSettings();

// The permission bits of a new file: 0666 less the umask.
mode_t NewFileMode();

// The folder for scratch files: $TMPDIR, or /tmp where it is unset or empty.
const std::string& TemporaryFolder();

} // namespace quarvel::posix
