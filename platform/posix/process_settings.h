// What saves take from the process as a whole, for a program with threads.
#pragma once

namespace quarvel::posix {

// Reads what saves take from the process and cannot read safely once other threads run:
// the umask (read by setting it, which a file another thread makes meanwhile would get)
// and $TMPDIR (getenv races with setenv in another thread, Qt's qputenv too). Saves read
// each at their first need and keep it; a program that saves on other threads calls this
// before starting any.
void ReadProcessSettings();

} // namespace quarvel::posix
