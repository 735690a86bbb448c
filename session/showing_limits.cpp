/*
 * Turns the listing's size and the spare memory into a plan, then the plan and the room's fate
 * into the limit that holds now.
 */
#include "session/showing_limits.h"

#include <algorithm>

namespace quarvel {

ShowingPlan PlanShowing(std::optional<std::uint64_t> listingBytes, std::uint64_t spare) {
    ShowingPlan plan;
    if (listingBytes && *listingBytes > kFirstPart && *listingBytes <= spare / 2)
        plan.room = *listingBytes;
    const std::uint64_t kept = kShowingPiece + kRoomToPaint;
    // Compared first because the unsigned subtraction would wrap: 80.25 MiB spare less 16.25 kept
    // gives 16 MiB, and 16.25 or less gives 0.
    plan.limitWithoutRoom = spare > kept ? (spare - kept) / 4 : 0;
    return plan;
}

ShowingLimit LimitOfShowing(const std::optional<ShowingPlan>& plan, RoomFate room) {
    if (!plan) // what comes first is shown while the plan is made
        return {kFirstPart, true};
    switch (room) {
    case RoomFate::kHolding:
        return {};
    case RoomFate::kComing:
        return {std::min(kFirstPart, plan->limitWithoutRoom), true};
    case RoomFate::kNone:
        break;
    }
    return {plan->limitWithoutRoom, false};
}

} // namespace quarvel
