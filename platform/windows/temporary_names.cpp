/*
 * Keeps a table of temporary files that saving threads fill and a console event's handler works
 * through, deleting them. One lock guards the table; a second makes the handler wait for a running
 * copy. A file is remembered while open, marked before its handle closes, and forgotten last.
 */
#include "platform/windows/temporary_names.h"

#include "platform/windows/system_calls.h"

#include <mutex>
#include <vector>

namespace quarvel::windows {
namespace {

struct Temporary {
    HANDLE file = INVALID_HANDLE_VALUE; // while open
    std::wstring path;                  // "" in a free slot
};

// The handler runs on a thread of its own, so locks are enough.
std::mutex lock;
// Slots are emptied, never erased, so numbers stay valid: with 0 to 2 taken, forgetting 1 gives
// the next file 1.
std::vector<Temporary> temporaries;
std::mutex copying; // held by every ConsoleEventsHeld, taken by the handler

} // namespace

namespace {

bool SetDisposition(HANDLE file, BOOLEAN remove) {
    FILE_DISPOSITION_INFO dispose{remove};
    return Calls().setFileInformation(file, FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

} // namespace

bool DeleteOnClose(HANDLE file) {
    return SetDisposition(file, TRUE);
}

bool KeepOnClose(HANDLE file) {
    return SetDisposition(file, FALSE);
}

int RememberTemporary(HANDLE file, const std::wstring& path) {
    const std::lock_guard<std::mutex> hold(lock);
    for (std::size_t slot = 0; slot < temporaries.size(); ++slot) {
        if (temporaries[slot].path.empty()) {
            temporaries[slot] = {file, path};
            return static_cast<int>(slot);
        }
    }
    temporaries.push_back({file, path});
    return static_cast<int>(temporaries.size() - 1);
}

void TemporaryClosing(int slot) {
    const std::lock_guard<std::mutex> hold(lock);
    // The path stays, so the slot is still taken and removal goes by name; a closed handle's value
    // may soon belong to another object.
    temporaries[static_cast<std::size_t>(slot)].file = INVALID_HANDLE_VALUE;
}

void ForgetTemporary(int slot) {
    if (slot < 0)
        return;
    const std::lock_guard<std::mutex> hold(lock);
    temporaries[static_cast<std::size_t>(slot)] = {};
}

void RemoveTemporaries() {
    const std::lock_guard<std::mutex> hold(lock);
    for (const Temporary& temporary : temporaries) {
        if (temporary.file != INVALID_HANDLE_VALUE)
            DeleteOnClose(temporary.file);
        else if (!temporary.path.empty())
            ::DeleteFileW(temporary.path.c_str());
    }
}

BOOL WINAPI RemoveTemporariesAndEnd(DWORD) {
    // Taken before the table's lock, so a thread still copying can update its slot while the
    // handler waits here.
    const std::lock_guard<std::mutex> wait(copying);
    RemoveTemporaries();
    return FALSE;
}

// The mutex is not recursive: a thread may hold only one of these at a time, and must destroy it
// itself.
ConsoleEventsHeld::ConsoleEventsHeld() {
    copying.lock();
}

ConsoleEventsHeld::~ConsoleEventsHeld() {
    copying.unlock();
}

} // namespace quarvel::windows
