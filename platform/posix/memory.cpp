#include "platform/memory.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace quarvel {
namespace {

// The kernel's estimate of memory available without swapping (0 where it gives none).
std::uint64_t AvailableToTheSystem() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:")
            return kilobytes * 1024;
        meminfo.ignore(64, '\n');
    }
    return 0;
}

// What the address space limit (ulimit -v) leaves beside what is mapped now.
std::uint64_t LeftUnderTheLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const std::uint64_t mapped = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
}

} // namespace

std::uint64_t SpareMemory() {
    return std::min(AvailableToTheSystem(), LeftUnderTheLimit());
}

} // namespace quarvel
