// Room for a long listing in a window's text area. Taking it zeroes the listing's memory,
// which for hundreds of megabytes takes seconds: a thread of its own takes it while the
// conversion runs and the window shows the listing's first part, so that neither waits.
// The window's thread asks, takes and drops; the room's thread only makes and releases.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace quarvel {

class ListingRoom {
public:
    // The text area's side of it, given by the front end: make is called on the room's
    // thread; release on the room's or the window's, never while make runs.
    struct TextArea {
        // A new document, not shown, with room for the text's bytes and lines (less when
        // memory is short); or null when none could be made.
        std::function<void*(std::uint64_t bytes, std::uint64_t lines)> make;
        // A document made and not wanted any more.
        std::function<void(void* document)> release;
    };

    // wake: asks the window's thread to look again (Take), from the room's thread.
    ListingRoom(TextArea area, std::function<void()> wake);
    // Waits for a room being made, and releases what was not taken.
    ~ListingRoom();
    ListingRoom(const ListingRoom&) = delete;
    ListingRoom& operator=(const ListingRoom&) = delete;

    // Asks for room for bytes and lines; one asked for before and not taken is dropped.
    // Without a thread for it (none can be started), no room comes.
    void Ask(std::uint64_t bytes, std::uint64_t lines);
    // Room was asked for and is not taken yet: it is being made, or made.
    bool Pending() const;
    // The room, once made: the caller owns the document from now on. Null until then, and
    // when none could be made.
    void* Take();
    // The room asked for is not wanted: released once made.
    void Drop();

private:
    void Work();

    const TextArea area_;
    const std::function<void()> wake_;
    mutable std::mutex mutex_; // guards the members below
    std::condition_variable asked_;
    std::uint64_t wantedBytes_ = 0; // asked for and not yet being made; 0: nothing
    std::uint64_t wantedLines_ = 0;
    bool pending_ = false; // asked for and neither taken nor dropped
    void* made_ = nullptr; // made and not taken
    bool stopping_ = false;
    std::thread thread_; // started at the first ask
};

} // namespace quarvel
