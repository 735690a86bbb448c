// How much of a listing a window's text area takes, and when: the numbers that keep the
// showing of a long listing within the memory there is, and nothing else. Plain values,
// on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quarvel {

// The listing file is read back this much at a time: all the memory the showing takes
// beside the text area's own text.
inline constexpr std::size_t kShowingPiece = 256 << 10;
// Shown at once while the room for a long listing is made; the rest waits for the room.
inline constexpr std::uint64_t kFirstPart = 1 << 20;
// What a window needs to paint, whatever else takes memory: its toolkit paints into an
// image as big as the window (1.6 MB; 8 MB maximized on a 1920x1080 screen), and a toolkit
// that cannot have that image crashes.
inline constexpr std::uint64_t kRoomToPaint = 16 << 20;

// The room a listing's text gets, decided once its input is open.
struct ShowingPlan {
    // Taken ahead for the whole text, on a thread of its own; 0: none, the text grows as
    // it comes.
    std::uint64_t room = 0;
    // The text shown at most wherever no room holds it (none asked, or none could be made).
    std::uint64_t limitWithoutRoom = 0;
};

// listingBytes: the text's size, when the input's size tells it; spare: the memory the
// process could still take. Room is worth taking for a text longer than its first part
// when there is memory for it and as much again: it saves copying the text again and again
// as it grows, and the peak of old and new copies. Text without room grows by copying
// itself (twice its size for a moment): it takes at most a quarter of the memory to spare
// beside the piece read back and the window's painting.
ShowingPlan PlanShowing(std::optional<std::uint64_t> listingBytes, std::uint64_t spare);

// Where the room asked for stands, as the showing sees it.
enum class RoomFate {
    kNone,    // none asked for, or none could be made
    kComing,  // asked for and being made
    kHolding, // made: the text is in it, or moves into it with the next text
};

// How far the showing may go by now.
struct ShowingLimit {
    std::uint64_t bytes = UINT64_MAX; // of text shown in all
    // The showing goes on past bytes once the room has come; else it ends there.
    bool untilRoom = false;
};

// plan: none while the input is not open yet (no text can have come).
ShowingLimit LimitOfShowing(const std::optional<ShowingPlan>& plan, RoomFate room);

} // namespace quarvel
