// How much of a listing the text area takes: the room taken ahead, and the limits of what is
// shown while it comes and without it.
#include "session/showing_limits.h"

#include <gtest/gtest.h>

#include <optional>

namespace quarvel {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// Room for a text longer than its first megabyte, when twice the text is spare; without
// room, a quarter of what is spare once 16 MiB to paint and a 256 KiB piece are set aside.
TEST(PlanShowing, TakesRoomWhereTwiceTheTextIsSpareAndLimitsTheRest) {
    const struct {
        std::optional<std::uint64_t> text;
        std::uint64_t spare;
        ShowingPlan plan;
    } cases[] = {
        {16 * kMiB, 32 * kMiB, {16777216, 4128768}},
        {16 * kMiB, 32 * kMiB - 1, {0, 4128767}},
        {kMiB + 1, 100 * kMiB, {1048577, 21954560}},
        {kMiB, 100 * kMiB, {0, 21954560}},         // grows cheaply
        {std::nullopt, 100 * kMiB, {0, 21954560}}, // a stream
        {0, 100 * kMiB, {0, 21954560}},
        {16 * kMiB, 20 * kMiB + 256 * 1024, {0, 1048576}},
        {16 * kMiB, 16 * kMiB + 256 * 1024, {0, 0}},
        {16 * kMiB, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.value_or(-1) << " of " << c.spare);
        const ShowingPlan plan = PlanShowing(c.text, c.spare);
        EXPECT_EQ(plan.room, c.plan.room);
        EXPECT_EQ(plan.limitWithoutRoom, c.plan.limitWithoutRoom);
    }
}

// While the room comes the first megabyte is shown (and a piece that crosses it), the rest
// once the room holds the text; with none, the limit without room ends the showing.
TEST(LimitOfShowing, FollowsTheRoomsFate) {
    const ShowingPlan plan{16777216, 4128768};
    const ShowingPlan scarce{16777216, 500000};
    const struct {
        const char* name;
        std::optional<ShowingPlan> plan;
        RoomFate room;
        ShowingLimit limit;
    } cases[] = {
        {"input not open", std::nullopt, RoomFate::kNone, {1048576, true}},
        {"room coming", plan, RoomFate::kComing, {1048576, true}},
        {"room coming, memory scarce", scarce, RoomFate::kComing, {500000, true}},
        {"room holding", plan, RoomFate::kHolding, {UINT64_MAX, false}},
        {"no room", plan, RoomFate::kNone, {4128768, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShowingLimit limit = LimitOfShowing(c.plan, c.room);
        EXPECT_EQ(limit.bytes, c.limit.bytes);
        EXPECT_EQ(limit.untilRoom, c.limit.untilRoom);
    }
}

} // namespace
} // namespace quarvel
