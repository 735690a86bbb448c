#include "session/conversion_session.h"

#include "engine/line_list.h"
#include "engine/listing.h"
#include "platform/errors.h"
#include "platform/memory.h"

#include <stdexcept>
#include <utility>

namespace quarvel {

// The line list the engine fills on the worker thread. Every line but the last is final
// as soon as the next one is added: it goes to the listing file (through the engine's
// streamed list) and, gathered into chunks, to the session's queue for the front end.
// A failure to create or write the listing file is held back until the save, so that the
// whole listing still reaches the text area, as when the listing was saved from there.
class ListingFeed : public TStrings {
public:
    explicit ListingFeed(ConversionSession& session) : session_(session) {}

    void Clear() override {
        file_.Clear();
        count_ = 0;
        last_.clear();
        chunk_.clear();
    }

    void Add(std::string_view s) override {
        ShowLastAndKeep(s);
        ToFile([&] { file_.Add(s); });
    }

    void AddAscii(std::string_view s) override {
        ShowLastAndKeep(s);
        ToFile([&] { file_.AddAscii(s); });
    }

    void WillSaveTo(const std::string& path) override {
        ToFile([&] { file_.WillSaveTo(path); });
    }

    void WillReadFrom(const std::optional<FileIdentity>& input) override {
        file_.WillReadFrom(input);
    }

    int Count() const override { return count_; }

    std::string Get(int i) const override {
        CheckLast(i);
        return last_;
    }

    void Put(int i, std::string_view s) override {
        CheckLast(i);
        last_.assign(s);
        ToFile([&] { file_.Put(i, s); });
    }

    // The file first: the listing on disk never waits for the text area, and once it is
    // in place a cancel can no longer undo it.
    std::uint64_t Save() override {
        std::uint64_t bytes = 0;
        ToFile([&] {
            bytes = file_.Save();
            session_.MarkSaved();
        });
        if (count_ > 0)
            Show(last_, "");
        if (!chunk_.empty())
            session_.Push(std::move(chunk_));
        if (fileFailure_)
            std::rethrow_exception(fileFailure_);
        return bytes;
    }

private:
    void CheckLast(int i) const {
        if (i != count_ - 1)
            throw std::out_of_range("only the last line is kept");
    }

    // The line before s is final now: on to the text area.
    void ShowLastAndKeep(std::string_view s) {
        if (count_ > 0)
            Show(last_, "\n");
        last_.assign(s);
        ++count_;
    }

    void Show(const std::string& line, std::string_view end) {
        chunk_ += line;
        chunk_ += end;
        if (chunk_.size() >= ConversionSession::kChunkBytes) {
            session_.Push(std::move(chunk_));
            chunk_.clear();
            chunk_.reserve(ConversionSession::kChunkBytes + 256);
        }
    }

    template <typename Step> void ToFile(Step step) {
        if (fileFailure_)
            return;
        try {
            step();
        } catch (const OutputError&) {
            fileFailure_ = std::current_exception();
        }
    }

    ConversionSession& session_;
    StreamedLines file_;
    int count_ = 0;
    std::string last_;
    std::string chunk_;
    std::exception_ptr fileFailure_;
};

ConversionSession::ConversionSession(const std::string& path, WakeFn wake, Options options)
    : path_(path), wake_(std::move(wake)), options_(std::move(options)),
      worker_([this] { Work(); }) {}

ConversionSession::~ConversionSession() {
    {
        std::lock_guard lock(mutex_);
        cancel_ = true;
        showing_ = false; // nobody takes text any more
        chunks_.clear();
        queuedBytes_ = 0;
        roomFreed_.notify_all();
    }
    worker_.join();
}

void ConversionSession::Cancel() {
    std::lock_guard lock(mutex_);
    cancel_ = true;
    if (!saved_) { // text of a listing that will not be saved is not worth showing
        chunks_.clear();
        queuedBytes_ = 0;
    }
    roomFreed_.notify_all();
}

void ConversionSession::Work() {
    SessionOutcome outcome;
    try {
        ListingFeed lines(*this);
        JobControl job;
        job.cancel = &cancel_;
        job.progress = [this](const JobProgress& progress) {
            if (progress.bytesRead == 0 && progress.totalBytes >= 0 && options_.prepareShowing)
                options_.prepareShowing(RoomWorthReserving(progress.totalBytes));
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

bool ConversionSession::Deliver(const SinkFn& sink, std::chrono::milliseconds budget) {
    const auto start = std::chrono::steady_clock::now();
    for (bool first = true;; first = false) {
        std::string chunk;
        {
            std::lock_guard lock(mutex_);
            // (A cancel empties the queue of a listing never saved: nothing of it is shown.)
            if (chunks_.empty()) {
                wakePending_ = false; // the next text or the outcome wakes the front end again
                return false;
            }
            if (!first && std::chrono::steady_clock::now() - start >= budget)
                return true;
            chunk = std::move(chunks_.front());
            chunks_.pop_front();
            queuedBytes_ -= chunk.size();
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

std::uint64_t ConversionSession::RoomWorthReserving(std::int64_t inputBytes) const {
    const std::uint64_t listing =
        ListingSizeEstimate(static_cast<std::uint64_t>(inputBytes), ListingName(path_));
    return listing <= SpareMemory() / 2 ? listing : 0;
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
