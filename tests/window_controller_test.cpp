// The window's decisions with no window: a fake window shows the controller's answers
// through the presenter every window uses (text, strip, error box, progress, focus) and
// records what it was told.
#include "session/window_controller.h"
#include "session/window_presenter.h"

#include "tests/expected_listing.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quarvel {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1 << 20;
constexpr int kSigterm = 15;

// A window as the controller sees it: it shows each answer and keeps what it showed.
class FakeWindow : public WindowView {
public:
    // holdAt: the worker waits when it has read this many bytes of an input, until the
    // window lets it go on (Release, a cancel, or the window's end).
    explicit FakeWindow(std::int64_t holdAt = -1, std::chrono::milliseconds deliverBudget = 5ms) {
        WindowController::Options options;
        options.absolute = [](const std::string& path) { return path; };
        options.wake = [this] {
            std::lock_guard lock(mutex_);
            woken_ = true;
            wakeup_.notify_all();
        };
        options.deliverBudget = deliverBudget;
        options.session.onProgress = [this, holdAt](const JobProgress& progress) {
            if (progress.bytesRead != holdAt)
                return;
            std::unique_lock lock(mutex_);
            held_ = true;
            heldChanged_.notify_all();
            heldChanged_.wait(lock, [this] { return released_; });
        };
        options.spareMemory = [this] {
            const std::uint64_t given = spare;
            return given ? given : SpareMemory();
        };
        // Rooms are numbered; the text area records what it is told of them.
        options.room.make = [this](std::uint64_t bytes, std::uint64_t lines) -> void* {
            std::unique_lock lock(mutex_);
            roomEvents_.push_back("made " + std::to_string(bytes) + ", " + std::to_string(lines) +
                                  " lines");
            roomGate_.wait(lock, [this] { return roomGateOpen_; });
            if (noRoom)
                return nullptr;
            return reinterpret_cast<void*>(roomEvents_.size());
        };
        options.room.release = [this](void* room) {
            std::lock_guard lock(mutex_);
            roomEvents_.push_back("released " +
                                  std::to_string(reinterpret_cast<std::size_t>(room)));
        };
        options.moveToRoom = [this](void* room) {
            std::lock_guard lock(mutex_);
            roomEvents_.push_back("moved to " +
                                  std::to_string(reinterpret_cast<std::size_t>(room)) + " with " +
                                  std::to_string(text.size()) + " bytes shown");
            return true;
        };
        controller.emplace(std::move(options));
        presenter.emplace(*controller, *this);
    }

    // The controller first: its threads call back into this window.
    ~FakeWindow() override {
        SetRoomGate(true);
        Release();
        presenter.reset();
        controller.reset();
    }

    // The worker waits where it was told to hold.
    void AwaitHeld() {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(heldChanged_.wait_for(lock, 30s, [this] { return held_; }));
    }
    // The worker held goes on, and holds no more.
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        heldChanged_.notify_all();
    }
    // Cancel, Close or a signal, as the window passes them on; a worker held goes on to
    // find it.
    void Cancel() { After(controller->Cancel()); }
    void Close() { After(controller->Close()); }
    void Signal(int signal) { After(controller->Signal(signal)); }
    void After(const WindowUpdate& update) {
        Apply(update);
        Release();
    }

    // While closed, a room being made is not done.
    void SetRoomGate(bool open) {
        std::lock_guard lock(mutex_);
        roomGateOpen_ = open;
        roomGate_.notify_all();
    }
    std::vector<std::string> RoomEvents() {
        std::lock_guard lock(mutex_);
        return roomEvents_;
    }

    void Apply(const WindowUpdate& update) { presenter->Present(update); }

    bool Start(const std::vector<std::string>& paths) {
        return presenter->Present(controller->StartGiven(paths));
    }

    void AwaitWake() {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(wakeup_.wait_for(lock, 30s, [this] { return woken_; }));
        woken_ = false;
    }

    // One wake-up (or a resumption) and what it brings.
    void DeliverOnce() {
        if (!std::exchange(deliverAgain, false))
            AwaitWake();
        DeliverNow();
    }

    void DeliverNow() { presenter->Deliver(); }

    // Until no conversion runs.
    void RunToEnd() {
        while (controller->Converting() && !::testing::Test::HasFatalFailure())
            DeliverOnce();
    }

    // The view: what the window shows.
    void ClearText() override {
        text.clear();
        calls.push_back("clear");
    }
    void AppendText(std::string_view shown) override {
        if (failAfter && text.size() >= *failAfter)
            throw std::bad_alloc();
        text.append(shown);
    }
    void RememberFile(const std::string& path) override { remembered.push_back(path); }
    void ShowConverting(bool on) override {
        converting = on;
        fileStarts = on;
        calls.push_back(on ? "converting" : "idle");
    }
    void ShowCancel(bool shown) override {
        cancelShown = shown;
        calls.push_back(shown ? "cancel shown" : "cancel hidden");
    }
    void EnableSelect(bool enabled) override {
        selectEnabled = enabled;
        calls.push_back(enabled ? "select on" : "select off");
    }
    void ShowProgress(const ProgressView& shown) override {
        progress = shown;
        if (std::exchange(fileStarts, false)) // a small file may be open already, at 0 %
            startProgress.push_back(progress.text.substr(0, progress.text.find("  0%")));
    }
    void ShowStatus(const StatusView& shown) override {
        status = shown.text.Whole();
        tooltip = shown.tooltip;
        if (!status.empty())
            statuses.push_back(status);
        calls.push_back("status");
    }
    Control Focused() const override { return focus; }
    void Focus(Control control) override {
        focus = control;
        static const char* const names[] = {"select", "cancel", "text", "other"};
        calls.push_back(std::string("focus ") + names[static_cast<int>(control)]);
    }
    void StartProgressTimer(std::chrono::milliseconds interval) override {
        progressEvery = interval;
    }
    void DeliverSoon() override { deliverAgain = true; }
    void StopTimers() override {
        progressEvery = 0ms;
        deliverAgain = false;
    }
    void EndBySignal(int signal) override {
        endedBy = signal;
        calls.push_back("end by " + std::to_string(signal));
    }
    void ShowErrorBox(const std::string& box) override {
        boxes.push_back(box + " | behind it: " + status);
        calls.push_back("box");
        if (whileTheBoxShows)
            Apply(whileTheBoxShows());
    }

    std::optional<WindowController> controller;
    std::optional<WindowPresenter> presenter;
    std::string text;
    std::string status; // the strip's whole text
    std::string tooltip;
    std::vector<std::string> statuses; // every strip text but the empty one
    std::vector<std::string> boxes;    // each box's text, and the strip behind it
    std::vector<std::string> remembered;
    std::vector<std::string> startProgress; // the progress as each file started
    std::vector<std::string> calls;         // of the view, but for text and progress
    ProgressView progress;
    bool converting = false;
    bool cancelShown = false;
    bool selectEnabled = true;
    Control focus = Control::kSelect;
    std::chrono::milliseconds progressEvery{0}; // the progress timer's, while it runs
    bool deliverAgain = false;
    int endedBy = 0;
    std::optional<std::size_t> failAfter;           // the text area runs out of room past this
    std::atomic<std::uint64_t> spare{0};            // the memory to spare, if not the system's
    std::atomic<bool> noRoom{false};                // no room can be made
    std::function<WindowUpdate()> whileTheBoxShows; // an event while the error box shows

private:
    bool fileStarts = false; // the progress shown next is a file's first
    std::mutex mutex_;
    std::condition_variable wakeup_;
    bool woken_ = false;
    std::condition_variable heldChanged_;
    bool held_ = false;
    bool released_ = false;
    std::condition_variable roomGate_;
    bool roomGateOpen_ = true;
    std::vector<std::string> roomEvents_;
};

class WindowControllerTest : public ::testing::Test {
protected:
    // A listing given up is deleted once its last reader closes, which a thread of its own
    // does (see ConversionSession); on Windows its temporary name stays until then, and the
    // folder cannot go before it.
    ~WindowControllerTest() override {
        test::Eventually([this] { return folder_.Entries().find("~qv") == std::string::npos; });
    }

    std::string Small(const std::string& name) {
        const std::string path = folder_.File(name);
        test::WriteBytes(path, test::Sequence(17));
        return path;
    }

    // 3 MiB of pseudo-random bytes (seed 7), with an earlier listing beside it.
    std::string Big(const std::string& name) {
        const std::string path = folder_.File(name);
        test::WriteBytes(path, test::RandomBytes(3 * kMiB, 7));
        test::WriteBytes(path + ".hex", kEarlier);
        return path;
    }

    static std::string Shown(const std::string& name, const std::string& path) {
        std::string text = test::Joined(test::ListingLines(name, test::ReadBytes(path)), "\n");
        text.pop_back();
        return text;
    }

    static constexpr const char* kEarlier = "an earlier listing\r\n";
    static constexpr const char* kSmallListing =
        ";a.bin_0:\n"
        "CDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,"
        "0x0F,_\n"
        "\t0x10";
    test::TempDir folder_;
};

TEST_F(WindowControllerTest, OneChosenFileIsShownSavedAndReported) {
    FakeWindow window;
    window.text = "an earlier listing";
    const std::string path = Small("a.bin");
    const std::optional<WindowUpdate> start = window.controller->StartChosen(path);
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->clearText);
    EXPECT_EQ(start->status, StatusView());
    EXPECT_FALSE(start->rememberFile) << "the dialog remembers a file it gave itself";
    window.Apply(*start);
    EXPECT_TRUE(window.converting);

    window.RunToEnd();

    EXPECT_EQ(window.text, kSmallListing);
    EXPECT_EQ(window.status, "Saved " + path + ".hex (107 bytes)");
    EXPECT_FALSE(window.converting);
    EXPECT_EQ(window.boxes, std::vector<std::string>{});
    EXPECT_EQ(window.RoomEvents(), std::vector<std::string>{})
        << "a short listing grows as it comes";
    EXPECT_FALSE(window.controller->Tick().progress) << "no progress once nothing runs";
}

// A second run cannot start while one converts; nothing changes then.
TEST_F(WindowControllerTest, NoSecondRunDuringOne) {
    FakeWindow window(2 * kMiB);
    const std::string path = Big("big.bin");
    ASSERT_TRUE(window.Start({path}));
    window.AwaitHeld();

    EXPECT_FALSE(window.controller->StartChosen(Small("a.bin")));
    EXPECT_FALSE(window.Start({Small("b.bin")}));
    EXPECT_FALSE(FakeWindow().Start({})) << "an empty run";

    window.Release();
    window.RunToEnd();
    EXPECT_EQ(window.status, "Saved " + path + ".hex (16,973,354 bytes)");
}

// A file's name the labels cannot hold is said in its own verdict and in the run's summary.
TEST_F(WindowControllerTest, NamesTheLabelsCannotHoldAreSaid) {
    const std::string note = "the labels say \"??.bin\", as the name cannot stand in them: the "
                             "listing's code page cannot hold all of its characters; quarvel-cli "
                             "-n NAME lists it under another name";
    FakeWindow window;
    const std::string a = Small("a.bin"), japan = Small("\u65e5\u672c.bin");

    ASSERT_TRUE(window.Start({japan}));
    window.RunToEnd();
    EXPECT_EQ(window.status, "Saved " + japan + ".hex (108 bytes); " + note);

    ASSERT_TRUE(window.Start({a, japan}));
    window.RunToEnd();
    EXPECT_EQ(window.status, "2 of 2 saved; labels differ from the name: \u65e5\u672c.bin");
    EXPECT_EQ(window.tooltip,
              "Saved " + a + ".hex (107 bytes)\nSaved " + japan + ".hex (108 bytes); " + note);
}

// Given files convert in turn, each remembered by the dialog and named by the progress; a
// failure shows its box with the strip behind it, and the next file follows once the box
// is closed. What was shown before a failure stays.
TEST_F(WindowControllerTest, GivenFilesInTurnGoOnAfterAFailure) {
    FakeWindow window;
    const std::string a = Small("a.bin"), missing = folder_.File("nope.bin"), c = Small("c.bin");

    ASSERT_TRUE(window.Start({a, missing, c}));
    window.RunToEnd();

    EXPECT_EQ(window.remembered, (std::vector<std::string>{a, missing, c}));
    // (Each as it starts, its input not open yet.)
    EXPECT_EQ(window.startProgress,
              (std::vector<std::string>{"1 of 3: a.bin", "2 of 3: nope.bin", "3 of 3: c.bin"}));
    // (A file saved is followed at once by the next one, which clears the strip.)
    EXPECT_EQ(window.statuses,
              (std::vector<std::string>{"Could not convert " + missing + ": File not found.",
                                        "2 of 3 saved; not converted: nope.bin (File not found)"}));
    EXPECT_EQ(window.tooltip, "Saved " + a + ".hex (107 bytes)\nCould not convert " + missing +
                                  ": File not found.\nSaved " + c + ".hex (107 bytes)");
    EXPECT_EQ(window.boxes, (std::vector<std::string>{"File not found. | behind it: Could not "
                                                      "convert " +
                                                      missing + ": File not found."}));
    EXPECT_EQ(window.text, std::string(kSmallListing).replace(1, 1, "c"));
    EXPECT_FALSE(window.converting);
}

// Folders given with files (a drop, the command line) are left out: the files convert, and
// the strip names the folders at the end of the run, whatever ended it; folders alone start
// nothing and are named at once.
TEST_F(WindowControllerTest, FoldersGivenAreLeftOutAndNamed) {
    std::filesystem::create_directory(folder_.File("photos"));
    std::filesystem::create_directory(folder_.File("docs"));
    const std::string a = Small("a.bin"), c = Small("c.bin");
    const std::string photos = folder_.File("photos"), docs = folder_.File("docs");
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> converted; // in turn
        std::string status, tooltip;
    };
    const std::string savedA = "Saved " + a + ".hex (107 bytes)";
    const Case cases[] = {
        {{photos, a},
         {a},
         savedA + "; folder not converted: photos",
         savedA + "; folder not converted: photos"},
        {{a, photos, c, docs},
         {a, c},
         "2 of 2 saved; folders not converted: photos, docs",
         savedA + "\nSaved " + c + ".hex (107 bytes)\nFolders not converted: photos, docs"},
        {{photos}, {}, "Folder not converted: photos", "Folder not converted: photos"},
        {{photos, docs},
         {},
         "Folders not converted: photos, docs",
         "Folders not converted: photos, docs"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.status);
        FakeWindow window;
        window.Apply(*window.controller->StartGiven(row.given));
        window.RunToEnd();
        EXPECT_EQ(window.remembered, row.converted);
        EXPECT_EQ(window.status, row.status);
        EXPECT_EQ(window.tooltip, row.tooltip);
        EXPECT_FALSE(window.converting);
    }
    // A later run with files only names no folder.
    FakeWindow window;
    ASSERT_TRUE(window.Start({photos, a}));
    window.RunToEnd();
    ASSERT_TRUE(window.Start({a}));
    window.RunToEnd();
    EXPECT_EQ(window.status, "Saved " + a + ".hex (107 bytes)");
}

// A failure found as the conversion ends (here: the input grew while it was read): what
// reached the listing's file by then is shown and stays, nothing is saved; a failure with
// no file after it starts nothing once its box is closed. A listing that cannot be created
// is still shown whole, to be read and copied in the text area.
TEST_F(WindowControllerTest, FailureAloneKeepsWhatWasShown) {
    FakeWindow window(2 * kMiB);
    const std::string path = Big("big.bin");
    const std::string listing = Shown("big.bin", path);
    ASSERT_TRUE(window.Start({path}));
    window.AwaitHeld();
    std::ofstream(path, std::ios::app) << "grown";
    window.Release();
    window.RunToEnd();

    EXPECT_EQ(window.status,
              path +
                  " changed while it was read: the listing shown is incomplete and was not saved");
    EXPECT_EQ(window.boxes.size(), 1u);
    EXPECT_GT(window.text.size(), 8 * kMiB) << "two thirds of it were written at least";
    EXPECT_SAME_LISTING(window.text, listing.substr(0, window.text.size()));
    EXPECT_EQ(test::ReadBytes(path + ".hex"), kEarlier);
    EXPECT_FALSE(window.converting);

    FakeWindow refused;
    const std::string small = Small("a.bin");
    std::filesystem::create_directory(small + ".hex"); // where the listing would go
    ASSERT_TRUE(refused.Start({small}));
    refused.RunToEnd();
    EXPECT_EQ(refused.text, kSmallListing);
    EXPECT_EQ(refused.status, "Could not convert " + small + ": Cannot create file \"" + small +
                                  ".hex\". Is a directory.");
}

// A cancel before the save: nothing saved, the text area emptied, the files queued after
// it not converted; the earlier listing stays.
TEST_F(WindowControllerTest, CancelBeforeTheSaveStopsTheRun) {
    struct Case {
        int files;
        const char* status;
    };
    for (const Case& c : {Case{1, "Cancelled: nothing saved"},
                          Case{2, "Cancelled: nothing saved; 1 more file not converted"},
                          Case{3, "Cancelled: nothing saved; 2 more files not converted"}}) {
        SCOPED_TRACE(c.files);
        FakeWindow window(2 * kMiB); // the engine waits two thirds through
        std::vector<std::string> paths{Big("big.bin")};
        for (int i = 1; i < c.files; ++i)
            paths.push_back(Small("more" + std::to_string(i) + ".bin"));
        ASSERT_TRUE(window.Start(paths));
        window.AwaitHeld();
        window.DeliverOnce(); // some text shown
        ASSERT_FALSE(window.text.empty());

        EXPECT_TRUE(window.cancelShown);
        window.Cancel();
        EXPECT_FALSE(window.cancelShown) << "the cancel is under way";
        window.RunToEnd();

        EXPECT_EQ(window.status, c.status);
        EXPECT_EQ(window.text, "");
        EXPECT_EQ(window.remembered.size(), 1u) << "no other file started";
        EXPECT_EQ(test::ReadBytes(paths[0] + ".hex"), kEarlier);
        EXPECT_FALSE(test::Exists(folder_.File("more1.bin.hex")));
    }
}

// A cancel after some files of a run: the summary counts them, and names the files not
// converted.
TEST_F(WindowControllerTest, CancelLaterInARunSumsItUp) {
    FakeWindow window(2 * kMiB);
    const std::string a = Small("a.bin"), big = Big("big.bin"), c = Small("c.bin");
    ASSERT_TRUE(window.Start({a, big, c}));
    while (window.controller->Running()->Path() != big)
        window.DeliverOnce();
    window.AwaitHeld();

    window.Cancel();
    window.RunToEnd();

    EXPECT_EQ(window.status, "1 of 3 saved; not converted: big.bin (Cancelled), c.bin (Cancelled)");
    EXPECT_EQ(window.tooltip, "Saved " + a + ".hex (107 bytes)\nCancelled: nothing saved of " +
                                  big + "\nNot converted: " + c);
    EXPECT_EQ(window.text, "");
    EXPECT_EQ(test::ReadBytes(big + ".hex"), kEarlier);
}

// The save never waits for the text area: the listing is in place while its text is on its
// way, and the progress says so. A cancel then cannot undo it and does not report it
// undone: it stops the showing at once, and the strip says so.
TEST_F(WindowControllerTest, CancelAfterTheSaveStopsTheShowing) {
    FakeWindow window(-1, 0ms); // a piece at a time
    const std::string path = Big("big.bin");
    ASSERT_TRUE(window.Start({path}));
    const ConversionSession& session = *window.controller->Running();
    ASSERT_TRUE(test::Eventually([&] { return session.Saved().has_value(); }))
        << "the window took no text meanwhile";
    EXPECT_SAME_LISTING(test::ReadBytes(path + ".hex"),
                        test::ExpectedListing("big.bin", test::ReadBytes(path)));
    window.DeliverNow(); // 256 KiB of 16 MiB
    EXPECT_EQ(window.controller->Tick().progress->text, "Saved big.bin.hex; showing 1%");

    const std::size_t shownBefore = window.text.size();
    EXPECT_TRUE(window.cancelShown);

    window.Cancel();
    EXPECT_FALSE(window.cancelShown) << "nothing left to stop";
    window.RunToEnd();

    EXPECT_EQ(window.status,
              "Saved " + path + ".hex (16,973,354 bytes); not all of it is shown: Cancelled");
    EXPECT_EQ(window.text.size(), shownBefore) << "the showing stopped at once";
    EXPECT_SAME_LISTING(test::ReadBytes(path + ".hex"),
                        test::ExpectedListing("big.bin", test::ReadBytes(path)));
}

// A listing with no room to hold it is shown up to a quarter of the memory to spare beside
// the piece read back (256 KiB) and the room to paint (16 MiB): past that, the text area's
// copies of itself as it grows could fail halfway, or leave the window no memory to paint
// with. That holds when no room was asked for (too little memory to spare) and when the
// room asked for could not be made. The save goes on, and the strip says why.
TEST_F(WindowControllerTest, WithoutRoomTheShowingStopsWhileMemoryIsLeft) {
    const struct {
        const char* name;
        std::uint64_t spare;
        bool roomFails;
        std::size_t limit; // of the text shown
        std::size_t rooms; // asked for
    } cases[] = {
        {"none asked", 20 * kMiB + 256 * 1024, false, 1048576, 0},
        {"none made", 64 * kMiB, true, 12517376, 1},
    };
    const std::string path = Big("big.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        window.spare = c.spare;
        window.noRoom = c.roomFails;

        ASSERT_TRUE(window.Start({path}));
        window.RunToEnd();

        EXPECT_EQ(window.status, "Saved " + path +
                                     ".hex (16,973,354 bytes); not all of it is shown: too long "
                                     "for the memory left");
        EXPECT_LE(window.text.size(), c.limit);
        EXPECT_GT(window.text.size(), c.limit - 262144);
        EXPECT_SAME_LISTING(window.text, Shown("big.bin", path).substr(0, window.text.size()));
        EXPECT_EQ(window.RoomEvents().size(), c.rooms);
        EXPECT_SAME_LISTING(test::ReadBytes(path + ".hex"),
                            test::ExpectedListing("big.bin", test::ReadBytes(path)));
    }
}

// Each file of a run is shown by its own memory: one cut short does not cut the next, and
// the summary names the one cut.
TEST_F(WindowControllerTest, EachFileOfARunHasItsOwnLimit) {
    FakeWindow window;
    window.spare = 20 * kMiB + 256 * 1024; // 1 MiB shown of the first
    const std::string big = Big("big.bin"), other = Big("other.bin");
    ASSERT_TRUE(window.Start({big, other}));
    while (window.controller->Running()->Path() != other && !HasFatalFailure())
        window.DeliverOnce();
    window.spare = 0; // the system's: plenty
    window.RunToEnd();

    EXPECT_SAME_LISTING(window.text, Shown("other.bin", other));
    EXPECT_EQ(window.status, "2 of 2 saved; not all shown: big.bin (too long for the memory left)");
}

// Running out of memory in the text area stops the showing, not the save; the room asked
// for the rest is let go at once, while the conversion still runs.
TEST_F(WindowControllerTest, DisplayFailureStillSaves) {
    FakeWindow window(2 * kMiB, 0ms); // a piece at a time
    window.SetRoomGate(false);
    window.failAfter = 1;
    const std::string path = Big("big.bin");

    ASSERT_TRUE(window.Start({path}));
    const ConversionSession& session = *window.controller->Running();
    while (window.text.empty() && !HasFatalFailure())
        window.DeliverOnce();
    ASSERT_TRUE(test::Eventually([&] {
        return window.RoomEvents() == std::vector<std::string>{"made 16834681, 221186 lines"};
    })) << "the room is being made";
    while (session.Showing() && !HasFatalFailure())
        window.DeliverOnce();
    window.SetRoomGate(true);
    EXPECT_TRUE(test::Eventually([&] {
        return window.RoomEvents() ==
               std::vector<std::string>{"made 16834681, 221186 lines", "released 1"};
    })) << testing::PrintToString(window.RoomEvents());
    EXPECT_TRUE(window.converting);
    window.Release();
    window.RunToEnd();

    EXPECT_EQ(window.status,
              "Saved " + path + ".hex (16,973,354 bytes); not all of it is shown: Out of memory");
    EXPECT_GT(window.text.size(), 0u); // the first piece only
    EXPECT_LE(window.text.size(), 262144u);
    EXPECT_SAME_LISTING(test::ReadBytes(path + ".hex"),
                        test::ExpectedListing("big.bin", test::ReadBytes(path)));
    EXPECT_TRUE(
        test::Eventually([&] { return window.controller->Room() == ListingRoom::State::kIdle; }));
}

// Closing the window cancels the running file; none of the files after it starts, not even
// after a failure's box.
TEST_F(WindowControllerTest, CloseWhileConvertingStartsNothingAfter) {
    FakeWindow window(2 * kMiB);
    const std::string big = Big("big.bin");
    ASSERT_TRUE(window.Start({big, Small("a.bin")}));
    window.AwaitHeld();

    window.Close();
    window.RunToEnd();

    EXPECT_EQ(window.status, "Cancelled: nothing saved");
    EXPECT_FALSE(test::Exists(folder_.File("a.bin.hex")));
    EXPECT_EQ(test::ReadBytes(big + ".hex"), kEarlier);

    FakeWindow failing;
    failing.whileTheBoxShows = [&] { return failing.controller->Close(); };
    ASSERT_TRUE(failing.Start({folder_.File("nope.bin"), Small("b.bin")}));
    failing.RunToEnd();
    EXPECT_EQ(failing.boxes.size(), 1u);
    EXPECT_FALSE(failing.converting);
    EXPECT_FALSE(test::Exists(folder_.File("b.bin.hex")));
}

// The window going away waits for the worker.
TEST_F(WindowControllerTest, StopWaitsForTheWorker) {
    FakeWindow window(2 * kMiB);
    const std::string big = Big("big.bin");
    ASSERT_TRUE(window.Start({big}));
    window.AwaitHeld();
    window.Close();

    window.controller->Stop();

    EXPECT_FALSE(window.controller->Converting());
    EXPECT_EQ(test::ReadBytes(big + ".hex"), kEarlier);
}

// A long listing's room is made on a thread of its own: its first part is shown at once,
// the rest once the room has come, into which the text shown so far moves first.
TEST_F(WindowControllerTest, ALongListingShowsItsFirstPartWhileItsRoomIsMade) {
    FakeWindow window;
    window.SetRoomGate(false);
    const std::string big = Big("big.bin");
    ASSERT_TRUE(window.Start({big}));
    const ConversionSession& session = *window.controller->Running();
    while (window.text.size() < 1048576 && !HasFatalFailure())
        window.DeliverOnce();
    ASSERT_TRUE(test::Eventually([&] { return session.Saved().has_value(); }))
        << "the save does not wait for the room";
    const std::size_t firstPart = window.text.size();
    EXPECT_LT(firstPart, 1048576 + 262144);
    window.DeliverNow();
    EXPECT_EQ(window.text.size(), firstPart) << "the rest waits for the room";
    EXPECT_TRUE(test::Eventually([&] {
        return window.RoomEvents() == std::vector<std::string>{"made 16834681, 221186 lines"};
    }));

    window.SetRoomGate(true);
    window.RunToEnd();

    EXPECT_EQ(window.RoomEvents(),
              (std::vector<std::string>{"made 16834681, 221186 lines",
                                        "moved to 1 with " + std::to_string(firstPart) +
                                            " bytes shown"}));
    EXPECT_SAME_LISTING(window.text, Shown("big.bin", big));
    EXPECT_EQ(window.status, "Saved " + big + ".hex (16,973,354 bytes)");
}

// Esc while the room is made ends the conversion without waiting for it; the room is let
// go once made, whether another file comes or not.
TEST_F(WindowControllerTest, CancelDoesNotWaitForTheRoom) {
    FakeWindow window(2 * kMiB);
    window.SetRoomGate(false);
    const std::string big = Big("big.bin");
    ASSERT_TRUE(window.Start({big}));
    while (window.text.size() < 1048576 && !HasFatalFailure())
        window.DeliverOnce();
    window.AwaitHeld();
    ASSERT_TRUE(test::Eventually([&] {
        return window.RoomEvents() == std::vector<std::string>{"made 16834681, 221186 lines"};
    }));

    window.Cancel();
    window.RunToEnd();

    EXPECT_EQ(window.status, "Cancelled: nothing saved");
    EXPECT_EQ(test::ReadBytes(big + ".hex"), kEarlier);
    EXPECT_EQ(window.controller->Room(), ListingRoom::State::kDropped);
    window.SetRoomGate(true); // made: let go at once, with no other file to come
    EXPECT_TRUE(test::Eventually([&] {
        return window.RoomEvents() ==
               std::vector<std::string>{"made 16834681, 221186 lines", "released 1"};
    })) << testing::PrintToString(window.RoomEvents());
    EXPECT_TRUE(
        test::Eventually([&] { return window.controller->Room() == ListingRoom::State::kIdle; }));

    const std::string other = folder_.File("other.bin");
    test::WriteBytes(other, test::RandomBytes(kMiB, 8));
    ASSERT_TRUE(window.Start({other}));
    window.RunToEnd();
    std::vector<std::string> events = window.RoomEvents();
    ASSERT_EQ(events.size(), 4u) << testing::PrintToString(events);
    EXPECT_EQ(events.back().substr(0, 16), "moved to 3 with ");
    events.pop_back();
    EXPECT_EQ(events, (std::vector<std::string>{"made 16834681, 221186 lines", "released 1",
                                                "made 5628027, 73730 lines"}));
    EXPECT_SAME_LISTING(window.text, Shown("other.bin", other));
}

// A signal ends the program: at once when nothing runs; else once the running file's
// outcome is in, cancelled, with no file after it and no error box holding up the end.
TEST_F(WindowControllerTest, SignalEndsTheProgramOnceNothingIsHalfSaved) {
    FakeWindow idle;
    idle.Apply(idle.controller->Signal(kSigterm));
    EXPECT_EQ(idle.endedBy, kSigterm);

    FakeWindow converting(2 * kMiB);
    const std::string big = Big("big.bin");
    ASSERT_TRUE(converting.Start({big, Small("a.bin")}));
    converting.AwaitHeld();
    converting.Signal(kSigterm);
    EXPECT_EQ(converting.endedBy, 0) << "not while the worker runs";
    converting.RunToEnd();
    EXPECT_EQ(converting.endedBy, kSigterm);
    EXPECT_EQ(converting.status, "Cancelled: nothing saved");
    EXPECT_EQ(test::ReadBytes(big + ".hex"), kEarlier);
    EXPECT_FALSE(test::Exists(folder_.File("a.bin.hex")));

    FakeWindow failing;
    ASSERT_TRUE(failing.Start({folder_.File("nope.bin"), Small("b.bin")}));
    failing.AwaitWake(); // the failure is in
    failing.Apply(failing.controller->Signal(kSigterm));
    failing.DeliverNow();
    EXPECT_FALSE(failing.controller->Converting());
    EXPECT_EQ(failing.endedBy, kSigterm);
    EXPECT_EQ(failing.boxes, std::vector<std::string>{});
    EXPECT_FALSE(test::Exists(folder_.File("b.bin.hex")));
}

// The progress names the file of a run and counts the percent of a file's size.
TEST_F(WindowControllerTest, ProgressOfAFile) {
    FakeWindow window(2 * kMiB);
    const std::string big = Big("big.bin");
    ASSERT_TRUE(window.Start({Small("a.bin"), big}));
    while (window.controller->Running()->Path() != big)
        window.DeliverOnce();
    window.AwaitHeld();

    const WindowUpdate tick = window.controller->Tick();

    ASSERT_TRUE(tick.progress);
    EXPECT_EQ(tick.progress->percent, 66);
    EXPECT_EQ(tick.progress->text, "2 of 2: big.bin  66%");
    // What the file holds is looked for then too, should no wake-up have told of it.
    EXPECT_TRUE(tick.deliverAgain);
    window.Cancel();
    window.RunToEnd();
}

#ifndef _WIN32
// A FIFO says what the window waits for: a writer, then its first bytes; then what it gave.
TEST_F(WindowControllerTest, ProgressOfAStreamSaysWhatItWaitsFor) {
    const std::string fifo = folder_.File("stream");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several);
        FakeWindow window;
        ASSERT_TRUE(window.Start(several ? std::vector<std::string>{fifo, Small("a.bin")}
                                         : std::vector<std::string>{fifo}));
        const std::string waiting =
            several ? "1 of 2: stream  waiting for data" : "Waiting for data from stream";
        const auto progress = [&] { return window.controller->Tick().progress->text; };
        // No writer yet: the open waits.
        EXPECT_TRUE(test::Eventually([&] { return progress() == waiting; })) << progress();
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ASSERT_TRUE(test::Eventually([&] { return window.controller->Running()->InputOpen(); }));
        EXPECT_EQ(progress(), waiting) << "open, and nothing given yet";
        const std::string bytes(17, 'x');
        ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), 17);
        EXPECT_TRUE(test::Eventually([&] {
            return progress() == (several ? "1 of 2: stream  0 MiB read" : "0 MiB read");
        })) << progress();
        ::close(writer);
        window.RunToEnd();
    }
}
#endif

// Every window applies an answer in one order: the text cleared before anything else, the
// strip before the end by a signal, the error box last with the strip behind it.
TEST_F(WindowControllerTest, AnUpdateIsPresentedInOneOrder) {
    FakeWindow window;
    window.focus = Control::kOther;
    WindowUpdate update;
    update.clearText = true;
    update.rememberFile = "a.bin";
    update.converting = false;
    update.cancelShown = false;
    update.progress = ProgressView{std::nullopt, "x"};
    update.status = StatusView{{"", "", "failed"}, ""};
    update.deliverAgain = true;
    update.endBySignal = kSigterm;
    update.errorBox = "Failed.";

    window.Apply(update);

    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"clear", "select on", "cancel hidden", "idle",
                                        "cancel hidden", "status", "end by 15", "box"}));
    EXPECT_EQ(window.boxes, std::vector<std::string>{"Failed. | behind it: failed"});
    EXPECT_TRUE(window.deliverAgain);
}

// While converting Select is off: its focus goes to Cancel, and back once the run is over.
// Cancel hidden while it has the focus (nothing left to stop) leaves it in the text area
// until then. A focus elsewhere stays where it is. The progress is asked for every 100 ms
// meanwhile.
TEST_F(WindowControllerTest, TheFocusFollowsSelectWhileConverting) {
    const struct {
        const char* name;
        Control before;
        bool hideCancel; // the showing goes on after the save, with nothing to stop
        Control during, after;
    } cases[] = {
        {"on Select", Control::kSelect, false, Control::kCancel, Control::kSelect},
        {"on Cancel as it hides", Control::kSelect, true, Control::kText, Control::kSelect},
        {"in the text", Control::kText, false, Control::kText, Control::kText},
        {"elsewhere", Control::kOther, true, Control::kOther, Control::kOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        window.focus = c.before;
        ASSERT_TRUE(window.Start({Small("a.bin")}));
        EXPECT_FALSE(window.selectEnabled);
        EXPECT_EQ(window.progressEvery, 100ms);
        if (c.hideCancel) {
            WindowUpdate hidden;
            hidden.cancelShown = false;
            window.Apply(hidden);
        }
        EXPECT_EQ(window.focus, c.during);
        window.RunToEnd();
        EXPECT_EQ(window.focus, c.after);
        EXPECT_TRUE(window.selectEnabled);
        EXPECT_FALSE(window.cancelShown);
        EXPECT_EQ(window.progressEvery, 0ms);
    }
}

} // namespace
} // namespace quarvel
