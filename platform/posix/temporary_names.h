// Names of temporary files that a signal handler removes before the process ends.
#pragma once

#include <functional>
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

namespace quarvel::posix {

// Tests set this to save as on a file system that cannot make files with no name.
extern bool namedTemporaryFilesOnly;
// Tests set this to an errno to save as on a file system that refuses every change of
// owner and permission bits with it (FAT through FUSE: ENOSYS; vfat: EPERM); 0 is off.
extern int chmodRefusedWith;
// Tests set these to act where another program or a signal could come in while a target is
// written in place: between the checks of the target and its open, and after each block
// copied over it.
extern std::function<void()> beforeInPlaceOpen;
extern std::function<void()> afterInPlaceBlock;

} // namespace quarvel::posix
