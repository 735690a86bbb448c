#include "session/conversion_session.h"

#include "engine/line_list.h"
#include "platform/errors.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace quarvel {
namespace {

// Tells when the input's first bytes have come: the listing's first data line follows its
// first label.
class WatchedLines : public StreamedLines {
public:
    WatchedLines(std::atomic<bool>& dataCame, OpenFn open)
        : StreamedLines(std::move(open)), dataCame_(dataCame) {}

    void AddAscii(std::string_view s) override {
        StreamedLines::AddAscii(s);
        if (Count() == 2)
            dataCame_ = true;
    }

private:
    std::atomic<bool>& dataCame_;
};

} // namespace

ConversionSession::ConversionSession(const std::string& path, WakeFn wake, Options options)
    : path_(path), wake_(std::move(wake)), options_(std::move(options)),
      text_(options_.textLineEnds) {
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
    }
    if (worker_.joinable())
        worker_.join();
    // The last descriptor of a long file with no name (a listing given up, a scratch file)
    // frees its blocks as it closes, which can take a noticeable while: on a thread of its
    // own, so that neither the window nor its next conversion waits for it.
    if (written_ && !(outcome_ && outcome_->kind == SessionOutcome::Kind::kSaved)) {
        try {
            std::thread([file = std::move(*written_)] {}).detach();
        } catch (const std::system_error&) { // closed here, then
        }
    }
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

void ConversionSession::Work() {
    SessionOutcome outcome;
    try {
        WatchedLines lines(dataCame_,
                           [this](const std::string& path) { return OpenListing(path); });
        JobControl job;
        job.cancel = &cancel_;
        job.progress = [this](const JobProgress& progress) {
            bytesRead_ = progress.bytesRead;
            totalBytes_ = progress.totalBytes;
            inputOpen_ = true; // last: whoever sees it sees the input's size
            {
                std::lock_guard lock(mutex_);
                WakeLocked(); // more of the listing is in its file by now
            }
            if (options_.onProgress)
                options_.onProgress(progress);
        };
        const SavedListing saved = Convert(path_, lines, job);
        if (listingFailure_)
            std::rethrow_exception(listingFailure_);
        outcome.kind = SessionOutcome::Kind::kSaved;
        outcome.listingPath = saved.path;
        outcome.listingBytes = saved.bytes;
        outcome.labelNote = saved.labelNote;
        std::lock_guard lock(mutex_);
        saved_ = saved;
        if (!written_ && showing_)
            StopShowingLocked(std::make_exception_ptr(
                std::runtime_error("It went to a FIFO or device, which cannot be read back")));
    } catch (const Cancelled&) {
        outcome.kind = SessionOutcome::Kind::kCancelled;
    } catch (...) {
        outcome.kind = SessionOutcome::Kind::kFailed;
        outcome.failure = std::current_exception();
    }
    Finish(std::move(outcome));
}

// A listing that cannot be saved is still made whole for the text area, in a scratch file,
// to be read and copied there; the failure ends the conversion once it is.
OutputFile ConversionSession::OpenListing(const std::string& path) {
    std::optional<OutputFile> listing;
    try {
        listing.emplace(path, Existing::kReplace, &cancel_);
    } catch (const OutputError&) {
        listingFailure_ = std::current_exception();
        try {
            listing.emplace(OutputFile::Scratch());
        } catch (const OutputError&) {
            std::rethrow_exception(listingFailure_); // what the user asked for failed
        }
    }
    OutputFile out = std::move(*listing);
    std::optional<WrittenFile> reader = out.ReadBack();
    std::lock_guard lock(mutex_);
    if (reader && !written_) // never replaced: the front end reads it without the lock
        written_.emplace(std::move(*reader));
    return out;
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
        bool workerDone = false;
        {
            std::lock_guard lock(mutex_);
            if (!ShowingLeftLocked()) {
                wakePending_ = false;
                return false;
            }
            if (handedOn >= byteLimit ||
                (!first && std::chrono::steady_clock::now() - start >= budget))
                return true;
            workerDone = outcome_.has_value();
        }
        std::string text;
        bool more = false;
        try {
            more = ReadNext(workerDone, text);
            if (!text.empty())
                sink(text);
        } catch (...) {
            StopShowing(std::current_exception());
            return false;
        }
        handedOn += text.size();
        if (more)
            continue;
        std::lock_guard lock(mutex_);
        if (workerDone) {
            shownAll_ = true;
            wakePending_ = false;
            return false;
        }
        if (outcome_)
            continue; // the worker ended meanwhile: on to the file's end
        // Shown up to what the file holds now: the worker's next progress, its end, or the
        // front end's progress timer brings the front end back.
        wakePending_ = false;
        return false;
    }
}

bool ConversionSession::ReadNext(bool workerDone, std::string& text) {
    const WrittenFile* file = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (written_)
            file = &*written_;
    }
    if (file) {
        readBuffer_.resize(kShowingPiece);
        const std::size_t n = file->ReadAt(readBack_, readBuffer_.data(), readBuffer_.size());
        if (n > 0) {
            readBack_ += n;
            text_.Take(std::string_view(readBuffer_.data(), n), text);
            return true;
        }
    }
    if (workerDone) // the file is whole: its last line too
        text_.Finish(text);
    return false;
}

void ConversionSession::StopShowing(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    StopShowingLocked(failure);
}

void ConversionSession::StopShowingLocked(std::exception_ptr failure) {
    showing_ = false;
    displayFailure_ = failure;
    wakePending_ = false;
}

std::optional<SessionOutcome> ConversionSession::TakeOutcome() {
    std::lock_guard lock(mutex_);
    if (!outcome_ || outcomeTaken_ || ShowingLeftLocked())
        return std::nullopt;
    outcomeTaken_ = true;
    SessionOutcome outcome = *outcome_;
    outcome.displayFailure = displayFailure_;
    return outcome;
}

JobProgress ConversionSession::Progress() const {
    return {bytesRead_, totalBytes_};
}

std::optional<SavedListing> ConversionSession::Saved() const {
    std::lock_guard lock(mutex_);
    return saved_;
}

std::optional<std::uint64_t> ConversionSession::TextBytesEstimate() const {
    const std::int64_t inputBytes = totalBytes_;
    if (!inputOpen_ || inputBytes < 0)
        return std::nullopt;
    return ListingSizeEstimate(static_cast<std::uint64_t>(inputBytes), ListingName(path_),
                               LineEndBytes(options_.textLineEnds));
}

} // namespace quarvel
