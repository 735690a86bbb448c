/*
 * Each setting sits in a function-local static, so the first call works it out, even with several
 * threads calling, and later calls return the same value.
 */
#include "platform/posix/process_settings.h"

#include <cstdlib>
#include <sys/stat.h>

namespace quarvel::posix {

void ReadProcessSettings() {
    NewFileMode();
    TemporaryFolder();
}

mode_t NewFileMode() {
    static const mode_t mask = [] { // reading it means setting it for a moment
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    // A umask of 022 gives 0644.
    return 0666 & ~mask;
}

const std::string& TemporaryFolder() {
    static const std::string folder = [] {
        const char* tmpdir = std::getenv("TMPDIR");
        return std::string(tmpdir && *tmpdir ? tmpdir : "/tmp");
    }();
    return folder;
}

} // namespace quarvel::posix
