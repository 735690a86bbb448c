// Which file a name or an open file leads to, whatever the name.
#pragma once

#include <cstdint>

namespace quarvel {

// The same identity means the same file: the device and the inode on POSIX, the volume
// and the file index on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

} // namespace quarvel
