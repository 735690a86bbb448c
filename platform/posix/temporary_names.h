// Names of temporary files that a signal handler removes before the process ends. Any
// thread remembers and forgets names; the handler, on whichever thread the signal comes,
// removes them without a lock.
#pragma once

#include <string>

namespace quarvel::posix {

// Remembers path; returns its slot, or -1 when every slot is taken (the file is then
// left to its owner's destructor alone).
int RememberTemporaryName(const std::string& path);
// Forgets the name in slot (nothing for -1).
void ForgetTemporaryName(int slot);
// Unlinks every remembered name. Async-signal-safe.
void RemoveTemporaryNames();

} // namespace quarvel::posix
