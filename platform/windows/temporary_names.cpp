#include "platform/windows/temporary_names.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace quarvel::windows {
namespace {

// The handler runs on a thread of its own, so a lock is enough.
std::mutex lock;
std::vector<std::wstring> names; // "" in a free slot

} // namespace

int RememberTemporaryName(const std::wstring& path) {
    const std::lock_guard<std::mutex> hold(lock);
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        if (names[slot].empty()) {
            names[slot] = path;
            return static_cast<int>(slot);
        }
    }
    names.push_back(path);
    return static_cast<int>(names.size() - 1);
}

void ForgetTemporaryName(int slot) {
    if (slot < 0)
        return;
    const std::lock_guard<std::mutex> hold(lock);
    names[static_cast<std::size_t>(slot)].clear();
}

void RemoveTemporaryNames() {
    const std::lock_guard<std::mutex> hold(lock);
    for (const std::wstring& name : names) {
        if (!name.empty())
            ::DeleteFileW(name.c_str());
    }
}

} // namespace quarvel::windows
