// How much memory the process could still take, for deciding whether to take room ahead.
#pragma once

#include <cstdint>

namespace quarvel {

// About how many more bytes this process can allocate and use without pushing the system
// into swapping or hitting its own limits: the memory the system has available, and no
// more than what the process's address space limit leaves.
std::uint64_t SpareMemory();

} // namespace quarvel
