// The room for a long listing, on a thread of its own: each state it goes through, and every
// room made and not taken released by that thread, whatever ended its wait.
#include "session/listing_room.h"

#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarvel {
namespace {

using State = ListingRoom::State;

// A text area whose rooms are numbered; each make waits while the gate is closed, and
// makes nothing once told to fail.
class FakeArea {
public:
    ListingRoom::TextArea Area() {
        return {[this](std::uint64_t bytes, std::uint64_t) -> void* {
                    std::unique_lock lock(mutex_);
                    events_.push_back("making " + std::to_string(bytes));
                    gateChanged_.wait(lock, [this] { return gateOpen_; });
                    if (fail_)
                        return nullptr;
                    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bytes));
                },
                [this](void* room) {
                    std::lock_guard lock(mutex_);
                    events_.push_back("released " +
                                      std::to_string(reinterpret_cast<std::uintptr_t>(room)));
                    releasedOn_.push_back(std::this_thread::get_id());
                }};
    }
    void SetGate(bool open) {
        std::lock_guard lock(mutex_);
        gateOpen_ = open;
        gateChanged_.notify_all();
    }
    void Fail() { fail_ = true; }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::thread::id> ReleasedOn() {
        std::lock_guard lock(mutex_);
        return releasedOn_;
    }

private:
    std::mutex mutex_;
    std::condition_variable gateChanged_;
    bool gateOpen_ = true;
    std::atomic<bool> fail_{false};
    std::vector<std::string> events_;
    std::vector<std::thread::id> releasedOn_;
};

class ListingRoomTest : public ::testing::Test {
protected:
    bool Becomes(State state) {
        return test::Eventually([&] { return room_.Current() == state; });
    }
    FakeArea area_;
    std::atomic<int> wakes_{0};
    ListingRoom room_{area_.Area(), [this] { ++wakes_; }};
};

TEST_F(ListingRoomTest, AskedMadeTakenThenDropped) {
    EXPECT_EQ(room_.Current(), State::kIdle);
    EXPECT_EQ(room_.Take(), nullptr);
    area_.SetGate(false);
    room_.Ask(7, 1);
    EXPECT_TRUE(Becomes(State::kMaking));
    EXPECT_EQ(room_.Take(), nullptr) << "not made yet";
    area_.SetGate(true);
    EXPECT_TRUE(Becomes(State::kMade));
    EXPECT_TRUE(test::Eventually([&] { return wakes_ == 1; }));
    EXPECT_EQ(room_.Take(), reinterpret_cast<void*>(7));
    EXPECT_EQ(room_.Current(), State::kTaken);
    room_.Drop(); // the text area's own: nothing to release
    EXPECT_EQ(room_.Current(), State::kIdle);
    EXPECT_EQ(area_.Events(), std::vector<std::string>{"making 7"});
}

// Whatever gave up a room, it is released by the room's thread once made, and the state
// comes back to idle with no other ask.
TEST_F(ListingRoomTest, ARoomGivenUpIsReleasedByItsThread) {
    const struct {
        const char* name;
        bool dropWhileMaking; // else once made
    } cases[] = {{"dropped while made", true}, {"dropped once made", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeArea area;
        std::atomic<int> wakes{0};
        ListingRoom room(area.Area(), [&] { ++wakes; });
        area.SetGate(!c.dropWhileMaking);
        room.Ask(5, 1);
        ASSERT_TRUE(test::Eventually(
            [&] { return room.Current() == (c.dropWhileMaking ? State::kMaking : State::kMade); }));
        room.Drop();
        area.SetGate(true);
        EXPECT_TRUE(test::Eventually([&] { return room.Current() == State::kIdle; }));
        EXPECT_EQ(area.Events(), (std::vector<std::string>{"making 5", "released 5"}));
        ASSERT_EQ(area.ReleasedOn().size(), 1u);
        EXPECT_NE(area.ReleasedOn()[0], std::this_thread::get_id());
        EXPECT_EQ(room.Take(), nullptr);
    }
}

// A new ask while the last one is being made: that one is released once made, and the new
// one made after it.
TEST_F(ListingRoomTest, ANewAskReplacesTheRoomBeingMade) {
    area_.SetGate(false);
    room_.Ask(5, 1);
    ASSERT_TRUE(Becomes(State::kMaking));
    room_.Ask(9, 1);
    EXPECT_EQ(room_.Current(), State::kAsked);
    area_.SetGate(true);
    EXPECT_TRUE(Becomes(State::kMade));
    EXPECT_EQ(room_.Take(), reinterpret_cast<void*>(9));
    EXPECT_EQ(area_.Events(), (std::vector<std::string>{"making 5", "released 5", "making 9"}));
}

// No room to be had: the window is told, and the state says so until the next ask or drop.
TEST_F(ListingRoomTest, ARoomThatCannotBeMadeFails) {
    area_.Fail();
    room_.Ask(5, 1);
    EXPECT_TRUE(Becomes(State::kFailed));
    EXPECT_TRUE(test::Eventually([&] { return wakes_ == 1; }));
    EXPECT_EQ(room_.Take(), nullptr);
    room_.Drop();
    EXPECT_EQ(room_.Current(), State::kIdle);
}

// The room's end waits for a room being made and releases it, and one made and not taken.
TEST(ListingRoom, ItsEndReleasesWhatWasNotTaken) {
    for (const bool making : {true, false}) {
        SCOPED_TRACE(making);
        FakeArea area;
        {
            ListingRoom room(area.Area(), [] {});
            area.SetGate(!making);
            room.Ask(3, 1);
            ASSERT_TRUE(test::Eventually(
                [&] { return room.Current() == (making ? State::kMaking : State::kMade); }));
            area.SetGate(true); // the end may find it being made, or made
        }
        EXPECT_EQ(area.Events(), (std::vector<std::string>{"making 3", "released 3"}));
    }
}

} // namespace
} // namespace quarvel
