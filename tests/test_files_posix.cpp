/*
 * Gives the tests a scratch directory, a count of open descriptors, a file name check and sparse
 * files, using POSIX calls and /proc.
 */
#include "tests/test_files.h"

#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarvel::test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quarvel-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in pattern, so path_ is set only afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

int OpenFileCount() {
    // The iterator's own descriptor is counted too.
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

bool IsFileName(const std::string& name) {
    return name != "." && name != "..";
}

bool MakeSparseFile(const std::string& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // st_blocks counts 512-byte units, so a size of 1 MiB passes below 1024 blocks; a size of 0 or
    // 1 fails, as half of it is 0.
    struct stat st;
    // A file system with no holes writes the size out in full.
    const bool sparse = fd >= 0 && ::ftruncate(fd, size) == 0 && ::fstat(fd, &st) == 0 &&
                        st.st_blocks * 512 < size / 2;
    if (fd >= 0)
        ::close(fd);
    if (!sparse)
        ::unlink(path.c_str());
    return sparse;
}

const char* const kMissingFolderReason = "No such file or directory";

} // namespace quarvel::test
