/*
 * Gives the smaller of the free physical memory and this process's free address space, or 0 when
 * the query fails.
 */
#include "platform/memory.h"

#include <algorithm>
#include <windows.h>

namespace quarvel {

std::uint64_t SpareMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return 0;
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}

} // namespace quarvel
