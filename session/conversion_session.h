// A window's conversion: the engine runs on a worker thread and saves the listing, while
// the window's own thread takes the listing's text in bounded chunks to show it. Knows no
// toolkit: a front end wakes its event loop when told to and pulls from its own thread.
#pragma once

#include "engine/job.h"
#include "platform/memory.h"
#include "session/listing_feed.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace quarvel {

// How a session ended: exactly one of these, once.
struct SessionOutcome {
    enum class Kind { kSaved, kCancelled, kFailed };
    Kind kind = Kind::kFailed;
    std::string listingPath;        // kSaved: where the listing went
    std::uint64_t listingBytes = 0; // kSaved: its size
    std::exception_ptr failure;     // kFailed: why
    // Set when the text could not all be shown (the sink threw, e.g. std::bad_alloc);
    // the listing file does not depend on it.
    std::exception_ptr displayFailure;
};

class ConversionSession {
public:
    // Called on the worker thread when there is text or an outcome to take: it should
    // only ask the front end's thread to call Deliver (Qt: a queued call; Win32: a
    // posted message). It is not called again until Deliver has found nothing left.
    using WakeFn = std::function<void()>;
    // Shows text on the front end's thread. It may throw: the rest is then not shown,
    // and the listing is still saved.
    using SinkFn = std::function<void(std::string_view text)>;

    // Text waiting for the front end beyond this makes the engine wait, so memory stays
    // bounded when showing is slower than converting.
    static constexpr std::size_t kMaxQueuedBytes = 16 << 20;
    static constexpr std::size_t kChunkBytes = 256 << 10;

    struct Options {
        std::size_t maxQueuedBytes = kMaxQueuedBytes;
        ProgressFn onProgress; // on the worker thread, as the input is read (tests, benchmarks)
        // How much memory the process could still take (tests make it scarce or plenty);
        // asked by RoomWorthReserving, on whichever thread calls it.
        std::function<std::uint64_t()> spareMemory = SpareMemory;
        // How the text handed to the front end ends its lines.
        TextLineEnds textLineEnds = TextLineEnds::kLfBetweenLines;
    };

    // Starts converting the file at path (bytes as the system takes them: UTF-8 on
    // Windows) at once.
    ConversionSession(const std::string& path, WakeFn wake, Options options);
    ConversionSession(const std::string& path, WakeFn wake)
        : ConversionSession(path, std::move(wake), Options()) {}
    // Cancels what is not saved yet and waits for the worker.
    ~ConversionSession();
    ConversionSession(const ConversionSession&) = delete;
    ConversionSession& operator=(const ConversionSession&) = delete;

    // Any thread. The conversion stops at its next read, saves nothing, and leaves any
    // earlier listing as it was; the text still queued is dropped. Once the listing is
    // saved, a cancel cannot undo it: it stops the showing instead, and the outcome tells
    // (displayFailure: Cancelled) unless all of the text had been shown.
    void Cancel();
    // Whether text is still handed on: not once the sink failed or a cancel stopped it.
    bool Showing() const;
    // Whether a cancel would still change something: a conversion not saved yet, or text
    // of a saved one still to show.
    bool CanStop() const;

    // The front end's thread: hands waiting text to sink, a chunk at a time, until none is
    // left, budget has passed or the chunks handed on reach byteLimit. True while text is
    // left to take.
    bool Deliver(const SinkFn& sink, std::chrono::milliseconds budget,
                 std::size_t byteLimit = SIZE_MAX);

    // The outcome, once the worker has ended and every chunk has been delivered; given once.
    std::optional<SessionOutcome> TakeOutcome();

    JobProgress Progress() const;
    // Any thread: whether the input is open (a FIFO's open waits for a writer), and whether
    // its first bytes have come (a line's worth, or all of a shorter input).
    bool InputOpen() const { return inputOpen_; }
    bool DataCame() const { return dataCame_; }
    // Any thread: the room worth taking ahead in the text area for the whole listing, 0
    // until the input's size is known: its size when there is memory to spare for it and
    // as much again; else 0, and the text area grows as text comes. Room taken at once
    // saves copying the text again and again as it grows, and the peak of old and new copies.
    std::uint64_t RoomWorthReserving() const;

    const std::string& Path() const { return path_; }

    // For tests and benchmarks: text waiting now, and whether the worker waits for room.
    std::size_t QueuedBytes() const;
    bool WaitsForRoom() const;

private:
    void Work();
    void Push(std::string&& chunk); // worker thread; waits for room
    void MarkSaved();               // worker thread
    void Finish(SessionOutcome outcome);
    void WakeLocked();
    void StopShowing(std::exception_ptr failure);
    void StopShowingLocked(std::exception_ptr failure);
    // Text of the listing is still to be shown: the worker is not done, or text is queued.
    bool ShowingLeftLocked() const;

    const std::string path_;
    const WakeFn wake_;
    const Options options_;
    CancelFlag cancel_{false};
    std::atomic<std::int64_t> bytesRead_{0};
    std::atomic<std::int64_t> totalBytes_{-1};
    std::atomic<bool> inputOpen_{false};
    std::atomic<bool> dataCame_{false};

    mutable std::mutex mutex_; // guards the members below
    std::condition_variable roomFreed_;
    std::deque<std::string> chunks_;
    std::size_t queuedBytes_ = 0;
    bool waitsForRoom_ = false;
    bool wakePending_ = false;
    bool saved_ = false;  // the listing is in place: too late to cancel
    bool showing_ = true; // false once the sink failed or the session is going away
    std::exception_ptr displayFailure_;
    std::optional<SessionOutcome> outcome_; // set by the worker as it ends
    bool outcomeTaken_ = false;

    std::thread worker_; // started by the constructor, once everything above is set up
};

} // namespace quarvel
