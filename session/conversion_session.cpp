#include "session/conversion_session.h"

#include "engine/listing.h"
#include "platform/errors.h"
#include "platform/memory.h"
#include "session/listing_feed.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace quarvel {
namespace {

// Tells when the input's first bytes have come: the listing's first data line follows its
// first label.
class WatchedFeed : public ListingFeed {
public:
    WatchedFeed(std::atomic<bool>& dataCame, std::size_t chunkBytes, HandOnFn handOn, SavedFn saved,
                const CancelFlag* cancel, TextLineEnds ends)
        : ListingFeed(chunkBytes, std::move(handOn), std::move(saved), cancel, ends),
          dataCame_(dataCame) {}

    void AddAscii(std::string_view s) override {
        ListingFeed::AddAscii(s);
        if (Count() == 2)
            dataCame_ = true;
    }

private:
    std::atomic<bool>& dataCame_;
};

} // namespace

ConversionSession::ConversionSession(const std::string& path, WakeFn wake, Options options)
    : path_(path), wake_(std::move(wake)), options_(std::move(options)) {
    try {
        worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error& e) { // no room or no leave for one more thread
        SessionOutcome outcome;
        outcome.kind = SessionOutcome::Kind::kFailed;
        outcome.failure = std::make_exception_ptr(
            std::runtime_error("Cannot start a thread: " + e.code().message()));
        Finish(std::move(outcome));
    }
}

ConversionSession::~ConversionSession() {
    {
        std::lock_guard lock(mutex_);
        cancel_ = true;
        showing_ = false; // nobody takes text any more
        chunks_.clear();
        queuedBytes_ = 0;
        roomFreed_.notify_all();
    }
    if (worker_.joinable())
        worker_.join();
}

void ConversionSession::Cancel() {
    std::lock_guard lock(mutex_);
    cancel_ = true;
    // Before the save, text of a listing that will not be saved is not worth showing; after
    // it (or should the save win the race with this cancel), the rest is not shown, and
    // the outcome says so.
    if (ShowingLeftLocked()) {
        StopShowingLocked(std::make_exception_ptr(Cancelled()));
        if (outcome_) // the worker is done: the front end is to take the outcome
            WakeLocked();
    }
    roomFreed_.notify_all();
}

bool ConversionSession::Showing() const {
    std::lock_guard lock(mutex_);
    return showing_;
}

bool ConversionSession::CanStop() const {
    std::lock_guard lock(mutex_);
    if (!saved_)
        return !cancel_;
    return ShowingLeftLocked();
}

bool ConversionSession::ShowingLeftLocked() const {
    return showing_ && !(outcome_ && chunks_.empty());
}

void ConversionSession::Work() {
    SessionOutcome outcome;
    try {
        WatchedFeed lines(
            dataCame_, kChunkBytes, [this](std::string&& chunk) { Push(std::move(chunk)); },
            [this] { MarkSaved(); }, &cancel_, options_.textLineEnds);
        JobControl job;
        job.cancel = &cancel_;
        job.progress = [this](const JobProgress& progress) {
            inputOpen_ = true;
            bytesRead_ = progress.bytesRead;
            totalBytes_ = progress.totalBytes;
            if (options_.onProgress)
                options_.onProgress(progress);
        };
        const SavedListing saved = Convert(path_, lines, job);
        outcome.kind = SessionOutcome::Kind::kSaved;
        outcome.listingPath = saved.path;
        outcome.listingBytes = saved.bytes;
    } catch (const Cancelled&) {
        outcome.kind = SessionOutcome::Kind::kCancelled;
    } catch (...) {
        outcome.kind = SessionOutcome::Kind::kFailed;
        outcome.failure = std::current_exception();
    }
    Finish(std::move(outcome));
}

void ConversionSession::Push(std::string&& chunk) {
    std::unique_lock lock(mutex_);
    const auto mayGoOn = [this] {
        return queuedBytes_ < options_.maxQueuedBytes || !showing_ || (cancel_ && !saved_);
    };
    if (!mayGoOn()) {
        waitsForRoom_ = true;
        roomFreed_.wait(lock, mayGoOn);
        waitsForRoom_ = false;
    }
    if (cancel_ && !saved_)
        throw Cancelled();
    if (!showing_)
        return;
    queuedBytes_ += chunk.size();
    chunks_.push_back(std::move(chunk));
    WakeLocked();
}

void ConversionSession::MarkSaved() {
    std::lock_guard lock(mutex_);
    saved_ = true;
}

void ConversionSession::Finish(SessionOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    WakeLocked();
}

void ConversionSession::WakeLocked() {
    if (wakePending_)
        return;
    wakePending_ = true;
    wake_();
}

bool ConversionSession::Deliver(const SinkFn& sink, std::chrono::milliseconds budget,
                                std::size_t byteLimit) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t handedOn = 0;
    for (bool first = true;; first = false) {
        std::string chunk;
        {
            std::lock_guard lock(mutex_);
            // (A cancel empties the queue of a listing never saved: nothing of it is shown.)
            if (chunks_.empty()) {
                wakePending_ = false; // the next text or the outcome wakes the front end again
                return false;
            }
            if (handedOn >= byteLimit ||
                (!first && std::chrono::steady_clock::now() - start >= budget))
                return true;
            chunk = std::move(chunks_.front());
            chunks_.pop_front();
            queuedBytes_ -= chunk.size();
            handedOn += chunk.size();
            roomFreed_.notify_all();
        }
        try {
            sink(chunk);
        } catch (...) {
            StopShowing(std::current_exception());
            return false;
        }
    }
}

// The rest of the text is dropped, now and as it comes; the conversion goes on and saves.
void ConversionSession::StopShowing(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    StopShowingLocked(failure);
}

void ConversionSession::StopShowingLocked(std::exception_ptr failure) {
    showing_ = false;
    displayFailure_ = failure;
    chunks_.clear();
    queuedBytes_ = 0;
    wakePending_ = false;
    roomFreed_.notify_all();
}

std::optional<SessionOutcome> ConversionSession::TakeOutcome() {
    std::lock_guard lock(mutex_);
    if (!outcome_ || !chunks_.empty() || outcomeTaken_)
        return std::nullopt;
    outcomeTaken_ = true;
    SessionOutcome outcome = *outcome_;
    outcome.displayFailure = displayFailure_;
    return outcome;
}

JobProgress ConversionSession::Progress() const {
    return {bytesRead_, totalBytes_};
}

std::uint64_t ConversionSession::RoomWorthReserving() const {
    const std::int64_t inputBytes = totalBytes_;
    if (inputBytes < 0)
        return 0;
    const std::uint64_t listing =
        ListingSizeEstimate(static_cast<std::uint64_t>(inputBytes), ListingName(path_),
                            LineEndBytes(options_.textLineEnds));
    return listing <= options_.spareMemory() / 2 ? listing : 0;
}

std::size_t ConversionSession::QueuedBytes() const {
    std::lock_guard lock(mutex_);
    return queuedBytes_;
}

bool ConversionSession::WaitsForRoom() const {
    std::lock_guard lock(mutex_);
    return waitsForRoom_;
}

} // namespace quarvel
