#include "session/listing_room.h"

#include <system_error>
#include <utility>

namespace quarvel {

ListingRoom::ListingRoom(TextArea area, std::function<void()> wake)
    : area_(std::move(area)), wake_(std::move(wake)) {}

ListingRoom::~ListingRoom() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_ = false;
        asked_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
    if (made_)
        area_.release(made_);
}

void ListingRoom::Ask(std::uint64_t bytes, std::uint64_t lines) {
    Drop();
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            return; // the text area grows as text comes
        }
    }
    wantedBytes_ = bytes;
    wantedLines_ = lines;
    pending_ = true;
    asked_.notify_all();
}

bool ListingRoom::Pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void* ListingRoom::Take() {
    std::lock_guard lock(mutex_);
    if (made_)
        pending_ = false;
    return std::exchange(made_, nullptr);
}

void ListingRoom::Drop() {
    void* unwanted = nullptr;
    {
        std::lock_guard lock(mutex_);
        pending_ = false;
        wantedBytes_ = 0;
        unwanted = std::exchange(made_, nullptr);
    }
    if (unwanted)
        area_.release(unwanted);
}

// Makes one room at a time; a room dropped while it was made is released at once.
void ListingRoom::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        asked_.wait(lock, [this] { return stopping_ || wantedBytes_ > 0; });
        if (stopping_)
            return;
        const std::uint64_t bytes = std::exchange(wantedBytes_, 0);
        const std::uint64_t lines = wantedLines_;
        lock.unlock();
        void* document = nullptr;
        try {
            document = area_.make(bytes, lines);
        } catch (...) { // no room, then: the text grows as it comes
        }
        lock.lock();
        // Still wanted only when no other ask came meanwhile and none dropped it.
        if (!pending_ || wantedBytes_ > 0 || stopping_) {
            lock.unlock();
            if (document)
                area_.release(document);
            lock.lock();
            continue;
        }
        made_ = document;
        pending_ = document != nullptr; // taken from now on, if any
        lock.unlock();
        wake_();
        lock.lock();
    }
}

} // namespace quarvel
