// Room for a long listing in a window's text area. Taking it zeroes the listing's memory,
// which for hundreds of megabytes takes seconds: a thread of its own makes it while the
// conversion runs and the window shows the listing's first part, so that neither waits.
// The window's thread asks, takes and drops; the room's thread makes, and releases every
// room made and not taken.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace quarvel {

class ListingRoom {
public:
    // The text area's side of it, given by the front end; both are called on the room's
    // thread only.
    struct TextArea {
        // A new document, not shown, with room for the text's bytes and lines (less when
        // memory is short); or null when none could be made.
        std::function<void*(std::uint64_t bytes, std::uint64_t lines)> make;
        // A document made and not wanted any more.
        std::function<void(void* document)> release;
    };

    enum class State {
        kIdle,    // none asked for, or the last one dropped
        kAsked,   // asked for, not begun yet
        kMaking,  // being made
        kMade,    // made, to be taken
        kTaken,   // taken: the text area's own from then on
        kFailed,  // none could be made (memory short, or no thread for it)
        kDropped, // given up before it was taken: released once made
    };

    // wake: asks the window's thread to look again, from the room's thread, once a room
    // asked for is made or could not be.
    ListingRoom(TextArea area, std::function<void()> wake);
    // Waits for a room being made, and releases what was not taken.
    ~ListingRoom();
    ListingRoom(const ListingRoom&) = delete;
    ListingRoom& operator=(const ListingRoom&) = delete;

    // Asks for room for bytes and lines; one asked for before and not taken is dropped.
    void Ask(std::uint64_t bytes, std::uint64_t lines);
    State Current() const;
    // The room, once made (kMade): the caller owns the document from now on (kTaken). Null
    // in any other state.
    void* Take();
    // The room asked for is not wanted: kIdle, or kDropped until the room's thread has
    // released what it made.
    void Drop();

private:
    void Work();
    // On the room's thread, the lock given up meanwhile.
    void Release(void* document, std::unique_lock<std::mutex>& lock);

    const TextArea area_;
    const std::function<void()> wake_;
    mutable std::mutex mutex_; // guards the members below
    std::condition_variable changed_;
    State state_ = State::kIdle;
    std::uint64_t askedBytes_ = 0; // of the room asked for last
    std::uint64_t askedLines_ = 0;
    void* made_ = nullptr;     // kMade: the room
    void* unwanted_ = nullptr; // made, then dropped: for the room's thread to release
    bool stopping_ = false;
    std::thread thread_; // started at the first ask
};

} // namespace quarvel
