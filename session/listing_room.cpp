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
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

void ListingRoom::Ask(std::uint64_t bytes, std::uint64_t lines) {
    Drop();
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            state_ = State::kFailed; // the text area grows as text comes
            return;
        }
    }
    askedBytes_ = bytes;
    askedLines_ = lines;
    state_ = State::kAsked;
    changed_.notify_all();
}

ListingRoom::State ListingRoom::Current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void* ListingRoom::Take() {
    std::lock_guard lock(mutex_);
    if (state_ != State::kMade)
        return nullptr;
    state_ = State::kTaken;
    return std::exchange(made_, nullptr);
}

void ListingRoom::Drop() {
    std::lock_guard lock(mutex_);
    switch (state_) {
    case State::kMade:
        unwanted_ = std::exchange(made_, nullptr);
        state_ = State::kDropped;
        changed_.notify_all();
        break;
    case State::kMaking:
        state_ = State::kDropped; // what is being made is released once made
        break;
    case State::kAsked:
    case State::kTaken:
    case State::kFailed:
        state_ = State::kIdle;
        break;
    case State::kIdle:
    case State::kDropped:
        break;
    }
}

// Makes one room at a time. What it makes is wanted only while it is still kMaking when
// done: a drop or a new ask meanwhile leaves it to be released.
void ListingRoom::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || unwanted_ || state_ == State::kAsked; });
        if (unwanted_) {
            Release(std::exchange(unwanted_, nullptr), lock);
            continue;
        }
        if (stopping_)
            break;
        state_ = State::kMaking;
        const std::uint64_t bytes = askedBytes_, lines = askedLines_;
        lock.unlock();
        void* document = nullptr;
        try {
            document = area_.make(bytes, lines);
        } catch (...) { // no room, then: the text grows as it comes
        }
        lock.lock();
        if (state_ != State::kMaking || stopping_) {
            Release(document, lock);
            continue;
        }
        made_ = document;
        state_ = document ? State::kMade : State::kFailed;
        lock.unlock();
        wake_();
        lock.lock();
    }
    Release(std::exchange(made_, nullptr), lock); // made and never taken
}

// A room dropped is done with once released: the state is idle again, unless another was
// asked for meanwhile.
void ListingRoom::Release(void* document, std::unique_lock<std::mutex>& lock) {
    if (document) {
        lock.unlock();
        area_.release(document);
        lock.lock();
    }
    if (state_ == State::kDropped)
        state_ = State::kIdle;
}

} // namespace quarvel
