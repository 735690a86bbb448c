/*
 * Keeps names in a fixed table whose slots go from kFree through kFilling to kReady and back. Only
 * kReady slots are unlinked, so a signal in the middle of a copy never meets half a path.
 */
#include "platform/posix/temporary_names.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace quarvel::posix {
namespace {

enum State : int { kFree, kFilling, kReady };

// Fixed storage: a signal handler may neither allocate nor take a lock.
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
Slot slots[8];

} // namespace

int RememberTemporaryName(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        int expected = kFree;
        // The exchange lets just one thread claim a free slot.
        if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
            // The extra byte is the terminating NUL that unlink needs; the size check above left
            // room for it.
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(kReady);
            return i;
        }
    }
    return -1;
}

void ForgetTemporaryName(int slot) {
    if (slot >= 0)
        slots[slot].state.store(kFree);
}

void RemoveTemporaryNames() {
    for (Slot& slot : slots) {
        if (slot.state.load() == kReady)
            ::unlink(slot.path);
    }
}

} // namespace quarvel::posix
