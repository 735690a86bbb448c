// A window's conversion: the engine converts and saves the listing on a worker thread at
// its own pace, as the command line does, and never waits for the window; the window's own
// thread reads the listing back from the file being saved, in bounded pieces, to show it.
// Knows no toolkit: a front end wakes its event loop when told to and pulls from its own
// thread.
#pragma once

#include "engine/job.h"
#include "engine/listing.h"
#include "platform/output_file.h"
#include "session/listing_text.h"
#include "session/showing_limits.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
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
    std::string labelNote;          // kSaved: why the labels hold another name, if they do
    std::exception_ptr failure;     // kFailed: why
    // Set when the text could not all be shown (the sink threw, e.g. std::bad_alloc, or a
    // cancel stopped it); the listing file does not depend on it.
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

    struct Options {
        ProgressFn onProgress; // on the worker thread, as the input is read (tests, benchmarks)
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
    // earlier listing as it was; nothing more of it is shown. Once the listing is saved, a
    // cancel cannot undo it: it stops the showing instead, and the outcome tells
    // (displayFailure: Cancelled) unless all of the text had been shown.
    void Cancel();
    // Whether text is still handed on: not once the sink failed or a cancel stopped it.
    bool Showing() const;
    // Whether a cancel would still change something: a conversion not saved yet, or text
    // of a saved one still to show.
    bool CanStop() const;

    // The front end's thread: hands the text of what the file holds so far to sink, a
    // piece (of kShowingPiece bytes of the file) at a time, until none is left, budget has
    // passed or the text handed on reaches byteLimit. True while text is left to take.
    bool Deliver(const SinkFn& sink, std::chrono::milliseconds budget,
                 std::size_t byteLimit = SIZE_MAX);

    // The front end's thread, in the sink too: the rest of the text is not shown, for this
    // reason (the outcome's displayFailure); the conversion goes on and saves.
    void StopShowing(std::exception_ptr reason);

    // The outcome, once the worker has ended and all of the text has been shown (or the
    // showing stopped); given once.
    std::optional<SessionOutcome> TakeOutcome();

    JobProgress Progress() const;
    // Any thread: where the listing was saved and its size, from the moment it is in place,
    // while its text may still be on its way.
    std::optional<SavedListing> Saved() const;
    // The front end's thread: the bytes of the listing file read back and shown so far.
    std::uint64_t ListingBytesShown() const { return readBack_; }
    // Any thread: whether the input is open (a FIFO's open waits for a writer), and whether
    // its first bytes have come (a line's worth, or all of a shorter input).
    bool InputOpen() const { return inputOpen_; }
    bool DataCame() const { return dataCame_; }
    // Any thread: the size of the listing's text as the front end takes it, from the
    // input's size; none for a stream, or before the input is open.
    std::optional<std::uint64_t> TextBytesEstimate() const;

    const std::string& Path() const { return path_; }

private:
    void Work();
    OutputFile OpenListing(const std::string& path); // worker thread: keeps a reader of it
    void Finish(SessionOutcome outcome);
    void WakeLocked();
    // The next piece of the file's text into text; false once the file has given all.
    bool ReadNext(bool workerDone, std::string& text);
    void StopShowingLocked(std::exception_ptr failure);
    // Text of the listing is still to be shown.
    bool ShowingLeftLocked() const { return showing_ && !shownAll_; }

    const std::string path_;
    const WakeFn wake_;
    const Options options_;
    CancelFlag cancel_{false};
    std::exception_ptr listingFailure_; // the worker's: the listing's file could not be made
    std::atomic<std::int64_t> bytesRead_{0};
    std::atomic<std::int64_t> totalBytes_{-1};
    std::atomic<bool> inputOpen_{false};
    std::atomic<bool> dataCame_{false};

    // The front end's thread only.
    std::uint64_t readBack_ = 0;
    ListingText text_;
    std::string readBuffer_;

    mutable std::mutex mutex_; // guards the members below
    // The listing file as it is written: set by the worker once, before any of it is
    // written, and kept until the session ends.
    std::optional<WrittenFile> written_;
    bool wakePending_ = false;
    std::optional<SavedListing> saved_; // the listing is in place: too late to cancel
    bool showing_ = true;               // false once the sink failed or a cancel stopped it
    bool shownAll_ = false;             // the text of all the file holds has been handed on
    std::exception_ptr displayFailure_;
    std::optional<SessionOutcome> outcome_; // set by the worker as it ends
    bool outcomeTaken_ = false;

    std::thread worker_; // started by the constructor, once everything above is set up
};

} // namespace quarvel
