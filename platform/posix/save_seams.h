// What tests change in the POSIX saves (output_file.cpp) to play file systems and moments
// they cannot make: a table the saves read, as the Windows saves read their system calls.
// Only tests write it, and only while no save runs; the program leaves it as it is.
#pragma once

#include <functional>

namespace quarvel::posix {

struct SaveSeams {
    // Saves as on a file system that cannot make files with no name.
    bool namedTemporaryFilesOnly = false;
    // An errno to save as on a file system that refuses every change of owner and
    // permission bits with it (FAT through FUSE: ENOSYS; vfat: EPERM); 0 is off.
    int chmodRefusedWith = 0;
    // Called where another program or a signal could come in while a target is written in
    // place: between the checks of the target and its open, and after each block copied
    // over it.
    std::function<void()> beforeInPlaceOpen;
    std::function<void()> afterInPlaceBlock;
};

SaveSeams& Seams();

} // namespace quarvel::posix
