// The window's conversion session, driven as a front end drives it but without a window:
// the test's thread takes the text when the session wakes it.
#include "session/conversion_session.h"

#include "platform/errors.h"
#include "tests/expected_listing.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quarvel {
namespace {

using namespace std::chrono_literals;
using Kind = SessionOutcome::Kind;

constexpr std::int64_t kMiB = 1 << 20;

// The front end's side: woken by the session's worker, it takes text and the outcome.
class FrontEnd {
public:
    ConversionSession::WakeFn Wake() {
        return [this] {
            std::lock_guard lock(mutex_);
            woken_ = true;
            wakeup_.notify_all();
        };
    }

    // Takes text with sink (by default into shown) until the outcome comes.
    SessionOutcome RunToEnd(ConversionSession& session,
                            const ConversionSession::SinkFn& sink = nullptr) {
        const auto show = sink ? sink : [this](std::string_view text) { shown.append(text); };
        for (;;) {
            if (!WaitForWake()) {
                ADD_FAILURE() << "no wake-up for 30 s";
                return {};
            }
            while (session.Deliver(show, 10ms)) {
            }
            if (std::optional<SessionOutcome> outcome = session.TakeOutcome())
                return *outcome;
        }
    }

    std::string shown;

private:
    bool WaitForWake() {
        std::unique_lock lock(mutex_);
        if (!wakeup_.wait_for(lock, 30s, [this] { return woken_; }))
            return false;
        woken_ = false;
        return true;
    }

    std::mutex mutex_;
    std::condition_variable wakeup_;
    bool woken_ = false;
};

std::string MessageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    }
}

class SessionTest : public ::testing::Test {
protected:
    // A file of 3 MiB of pseudo-random bytes (seed 7), and an earlier listing beside it.
    std::string MakeBigInput() {
        const std::string path = folder_.File("big.bin");
        test::WriteBytes(path, test::RandomBytes(3 * kMiB, 7));
        test::WriteBytes(path + ".hex", kEarlier);
        return path;
    }

    void ExpectWholeListingShown(const std::string& path) {
        const std::string listing =
            test::Joined(test::ListingLines("big.bin", test::ReadBytes(path)), "\n");
        EXPECT_SAME_LISTING(frontEnd_.shown + "\n", listing);
    }

    static constexpr const char* kEarlier = "an earlier listing\r\n";
    test::TempDir folder_;
    FrontEnd frontEnd_;
};

TEST_F(SessionTest, ShowsAndSavesTheListing) {
    const std::string path = folder_.File("data.bin");
    test::WriteBytes(path, test::Sequence(17));
    ConversionSession session(path, frontEnd_.Wake());

    const SessionOutcome outcome = frontEnd_.RunToEnd(session);

    EXPECT_EQ(outcome.kind, Kind::kSaved);
    EXPECT_EQ(outcome.listingPath, path + ".hex");
    EXPECT_EQ(outcome.listingBytes, 110u);
    EXPECT_EQ(frontEnd_.shown,
              ";data.bin_0:\n"
              "CDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,"
              "0x0E,0x0F,_\n"
              "\t0x10");
    EXPECT_EQ(test::ReadBytes(path + ".hex"),
              ";data.bin_0:\r\n"
              "CDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,"
              "0x0E,0x0F,_\r\n"
              "\t0x10\r\n");
    EXPECT_FALSE(session.TakeOutcome()) << "the outcome is given once";
}

TEST_F(SessionTest, FailureIsTheOutcome) {
    ConversionSession session(folder_.File("missing.bin"), frontEnd_.Wake());

    const SessionOutcome outcome = frontEnd_.RunToEnd(session);

    EXPECT_EQ(outcome.kind, Kind::kFailed);
    EXPECT_EQ(MessageOf(outcome.failure), "File not found");
    EXPECT_EQ(folder_.Entries(), "");
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) // the sanitizer reserves terabytes
// Where no thread can be had (here: no address space for its stack), the session ends at
// once with that failure as its outcome, and the front end goes on as after any failure.
TEST_F(SessionTest, NoThreadForTheWorkIsTheOutcome) {
    const std::string path = folder_.File("data.bin");
    test::WriteBytes(path, test::Sequence(17));
    const auto convertWithoutRoomForAThread = [&] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit tight{};
        ::getrlimit(RLIMIT_AS, &tight);
        tight.rlim_cur = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (1 << 20);
        ::setrlimit(RLIMIT_AS, &tight); // less than a thread's stack
        ConversionSession session(path, frontEnd_.Wake());
        const SessionOutcome outcome = frontEnd_.RunToEnd(session);
        std::fprintf(stderr, "%s: %s\n", outcome.kind == Kind::kFailed ? "failed" : "not failed",
                     MessageOf(outcome.failure).c_str());
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no thread's stack kept
    EXPECT_EXIT(convertWithoutRoomForAThread(), testing::ExitedWithCode(0),
                "^failed: Cannot start a thread: Resource temporarily unavailable\n$");
    EXPECT_EQ(folder_.Entries(), "data.bin");
}
#endif

// The text's size is known from the input's once it is open: the text area's room for it
// is planned by it (see showing_limits.h). Text with CR LF takes a byte more a line.
TEST_F(SessionTest, EstimatesTheTextsSizeFromTheInputs) {
    const std::string path = folder_.File("data.bin");
    test::WriteBytes(path, test::Sequence(kMiB + 16));
    const struct {
        TextLineEnds ends;
        std::uint64_t bytes;
    } cases[] = {
        {TextLineEnds::kLfBetweenLines, 5619917},
        {TextLineEnds::kCrLfAsInFile, 5693647},
    };
    for (const auto& c : cases) {
        ConversionSession::Options options;
        options.textLineEnds = c.ends;
        ConversionSession session(path, frontEnd_.Wake(), options);
        frontEnd_.shown.clear();
        const SessionOutcome outcome = frontEnd_.RunToEnd(session);
        EXPECT_EQ(outcome.kind, Kind::kSaved);
        EXPECT_EQ(session.TextBytesEstimate(), c.bytes);
        EXPECT_LE(frontEnd_.shown.size(), c.bytes) << "room for all of the text";
    }
}

TEST_F(SessionTest, CancelStopsTheReadingAndSavesNothing) {
    const std::string path = MakeBigInput();
    std::vector<std::int64_t> told;
    ConversionSession* running = nullptr;
    ConversionSession::Options options;
    options.onProgress = [&](const JobProgress& progress) {
        told.push_back(progress.bytesRead);
        if (progress.bytesRead == kMiB)
            running->Cancel();
    };
    ConversionSession session(path, frontEnd_.Wake(), options);
    running = &session;

    const SessionOutcome outcome = frontEnd_.RunToEnd(session);

    EXPECT_EQ(outcome.kind, Kind::kCancelled);
    EXPECT_EQ(told, (std::vector<std::int64_t>{0, kMiB}));
    EXPECT_EQ(test::ReadBytes(path + ".hex"), kEarlier);
    EXPECT_EQ(folder_.Entries(), "big.bin|big.bin.hex");
}

// A cancel before the save shows nothing more of the listing that will not be saved.
TEST_F(SessionTest, CancelShowsNothingMore) {
    const std::string path = MakeBigInput();
    ConversionSession* running = nullptr;
    std::atomic<bool> cancelled = false;
    ConversionSession::Options options;
    options.onProgress = [&](const JobProgress& progress) {
        if (progress.bytesRead == 2 * kMiB) { // the first megabytes are in the file by now
            running->Cancel();
            cancelled = true;
        }
    };
    ConversionSession session(path, frontEnd_.Wake(), options);
    running = &session;
    ASSERT_TRUE(test::Eventually([&] { return cancelled.load(); }));

    EXPECT_EQ(frontEnd_.RunToEnd(session).kind, Kind::kCancelled);
    EXPECT_EQ(frontEnd_.shown.size(), 0u);
    EXPECT_EQ(test::ReadBytes(path + ".hex"), kEarlier);
}

TEST_F(SessionTest, ProgressMovesWithTheInputsSize) {
    const std::string path = MakeBigInput();
    std::vector<std::int64_t> told;
    std::vector<JobProgress> seen;
    ConversionSession::Options options;
    options.onProgress = [&](const JobProgress& progress) { told.push_back(progress.bytesRead); };
    ConversionSession session(path, frontEnd_.Wake(), options);

    const SessionOutcome outcome = frontEnd_.RunToEnd(session, [&](std::string_view text) {
        seen.push_back(session.Progress());
        frontEnd_.shown.append(text);
    });

    EXPECT_EQ(outcome.kind, Kind::kSaved);
    EXPECT_EQ(told, (std::vector<std::int64_t>{0, kMiB, 2 * kMiB, 3 * kMiB}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().totalBytes, 3 * kMiB);
    EXPECT_EQ(session.Progress().bytesRead, 3 * kMiB);
}

// The save never waits for the text area: a front end that takes nothing at all for as long
// as the conversion takes finds the listing in place and complete, and the outcome waits
// only for the text still to show.
TEST_F(SessionTest, TheSaveNeverWaitsForTheTextArea) {
    const std::string path = MakeBigInput();
    ConversionSession session(path, frontEnd_.Wake());

    ASSERT_TRUE(test::Eventually([&] { return session.Saved().has_value(); }));

    EXPECT_EQ(session.Saved()->bytes, 16973354u);
    EXPECT_SAME_LISTING(test::ReadBytes(path + ".hex"),
                        test::ExpectedListing("big.bin", test::ReadBytes(path)));
    EXPECT_FALSE(session.TakeOutcome()) << "the text is still to show";
    EXPECT_TRUE(session.CanStop()) << "its showing can be stopped";
    const SessionOutcome outcome = frontEnd_.RunToEnd(session);
    EXPECT_EQ(outcome.kind, Kind::kSaved);
    EXPECT_FALSE(outcome.displayFailure);
    ExpectWholeListingShown(path);
}

// What is shown is what was saved, read back through the file itself: another program that
// replaces the listing's name once it is in place changes nothing of what is shown.
TEST_F(SessionTest, ShowsTheFileSavedWhateverBecomesOfItsName) {
    const std::string path = MakeBigInput();
    ConversionSession session(path, frontEnd_.Wake());
    ASSERT_TRUE(test::Eventually([&] { return session.Saved().has_value(); }));
    std::filesystem::rename(path + ".hex", folder_.File("moved.hex"));
    test::WriteBytes(path + ".hex", ";another program's file\r\n");

    EXPECT_EQ(frontEnd_.RunToEnd(session).kind, Kind::kSaved);

    ExpectWholeListingShown(path);
}

// A text area that fails (out of memory) stops the showing, never the save: while the
// listing is written, or once it is in place.
TEST_F(SessionTest, SinkFailureLeavesTheListingSavedComplete) {
    for (const bool afterTheSave : {false, true}) {
        SCOPED_TRACE(afterTheSave);
        const std::string path = MakeBigInput();
        frontEnd_.shown.clear();
        ConversionSession session(path, frontEnd_.Wake());
        if (afterTheSave) {
            ASSERT_TRUE(test::Eventually([&] { return session.Saved().has_value(); }));
        }

        const SessionOutcome outcome = frontEnd_.RunToEnd(session, [&](std::string_view text) {
            if (!frontEnd_.shown.empty())
                throw std::bad_alloc();
            frontEnd_.shown.append(text);
        });

        EXPECT_EQ(outcome.kind, Kind::kSaved);
        ASSERT_TRUE(outcome.displayFailure);
        EXPECT_EQ(MessageOf(outcome.displayFailure), "std::bad_alloc");
        const std::string listing =
            test::Joined(test::ListingLines("big.bin", test::ReadBytes(path)), "\n");
        EXPECT_GT(frontEnd_.shown.size(), 0u);
        EXPECT_LE(frontEnd_.shown.size(), kShowingPiece); // one piece
        EXPECT_SAME_LISTING(frontEnd_.shown, listing.substr(0, frontEnd_.shown.size()));
        EXPECT_SAME_LISTING(test::ReadBytes(path + ".hex"),
                            test::ExpectedListing("big.bin", test::ReadBytes(path)));
        EXPECT_EQ(folder_.Entries(), "big.bin|big.bin.hex");
    }
}

// Once the listing is in place, a cancel (Esc, the window closing) cannot undo it and must
// not report it as undone: it stops the showing at once, the file stays whole, and the
// outcome says so.
TEST_F(SessionTest, CancelAfterTheSaveStopsTheShowing) {
    const std::string path = MakeBigInput();
    ConversionSession session(path, frontEnd_.Wake());
    ASSERT_TRUE(test::Eventually([&] { return session.Saved().has_value(); }));
    session.Deliver([&](std::string_view text) { frontEnd_.shown.append(text); }, 0ms);
    const std::size_t shownBefore = frontEnd_.shown.size();
    EXPECT_TRUE(session.CanStop());

    session.Cancel();

    EXPECT_FALSE(session.CanStop());
    const SessionOutcome outcome = frontEnd_.RunToEnd(session);
    EXPECT_EQ(outcome.kind, Kind::kSaved);
    EXPECT_EQ(outcome.listingBytes, 16973354u);
    ASSERT_TRUE(outcome.displayFailure);
    EXPECT_EQ(MessageOf(outcome.displayFailure), "Cancelled");
    EXPECT_GT(shownBefore, 0u);
    EXPECT_EQ(frontEnd_.shown.size(), shownBefore);
    EXPECT_SAME_LISTING(test::ReadBytes(path + ".hex"),
                        test::ExpectedListing("big.bin", test::ReadBytes(path)));
}

// All of the text shown, the outcome not taken yet: a cancel has nothing left to stop.
TEST_F(SessionTest, CancelOnceAllIsShownChangesNothing) {
    const std::string path = folder_.File("data.bin");
    test::WriteBytes(path, test::Sequence(17));
    ConversionSession session(path, frontEnd_.Wake());
    ASSERT_TRUE(test::Eventually([&] {
        session.Deliver([&](std::string_view text) { frontEnd_.shown.append(text); }, 0ms);
        return !session.CanStop();
    }));

    session.Cancel();

    const SessionOutcome outcome = frontEnd_.RunToEnd(session);
    EXPECT_EQ(outcome.kind, Kind::kSaved);
    EXPECT_FALSE(outcome.displayFailure);
    EXPECT_EQ(frontEnd_.shown.size(), 106u); // all of it
}

// A listing that goes into a FIFO cannot be read back: saved, and not shown, saying why.
TEST_F(SessionTest, AListingWrittenIntoAFifoIsNotShown) {
    const std::string path = folder_.File("data.bin");
    test::WriteBytes(path, test::Sequence(17));
    ASSERT_EQ(::mkfifo((path + ".hex").c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] { read = test::ReadBytes(path + ".hex"); });
    ConversionSession session(path, frontEnd_.Wake());

    const SessionOutcome outcome = frontEnd_.RunToEnd(session);
    reader.join();

    EXPECT_EQ(outcome.kind, Kind::kSaved);
    EXPECT_EQ(MessageOf(outcome.displayFailure),
              "It went to a FIFO or device, which cannot be read back");
    EXPECT_EQ(read.size(), 110u);
    EXPECT_EQ(frontEnd_.shown, "");
}

// Whether this process has path open (a file of /proc/self/fd links to it).
bool OpenHere(const std::string& path) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error) == path)
            return true;
    }
    return false;
}

// A terminal's reader waits for input; a cancel must end that wait at once.
TEST_F(SessionTest, CancelEndsAWaitOnATerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    // Given by a name in a folder where its listing may be saved.
    const std::string link = folder_.File("tty");
    ASSERT_EQ(::symlink(terminal.c_str(), link.c_str()), 0);
    ConversionSession session(link, frontEnd_.Wake());
    ASSERT_TRUE(test::Eventually([&] { return OpenHere(terminal); })); // then it waits in a read
    // Should the cancel not end the wait, hanging up the terminal does, after 10 s. The
    // reader looks at the cancel every 50 ms; 5 s leaves room for a loaded machine.
    std::atomic<bool> ended = false;
    std::thread hangUp([&] {
        test::Eventually([&] { return ended.load(); }, 10s);
        ::close(master);
    });

    const auto start = std::chrono::steady_clock::now();
    session.Cancel();
    const SessionOutcome outcome = frontEnd_.RunToEnd(session);
    const auto waited = std::chrono::steady_clock::now() - start;
    ended = true;
    hangUp.join();

    EXPECT_EQ(outcome.kind, Kind::kCancelled);
    EXPECT_LT(waited, 5s);
}

} // namespace
} // namespace quarvel
