#include "app/conversion.h"

#include "engine/listing.h"
#include "platform/errors.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

namespace {

constexpr std::size_t kChunkSize = 256 << 10;
// How long one turn of the event loop may spend appending text.
constexpr int kDrainBudgetMs = 15;
constexpr int kProgressIntervalMs = 100;

} // namespace

// The line list the engine fills on the worker thread. Every line but the last is final
// as soon as the next one is added: it goes to the listing file (through the engine's
// streamed list) and, gathered into chunks, to the text area. A failure to create or write
// the listing file is held back until the save, so that the whole listing still reaches
// the text area, as when the listing was saved from there.
class TListingFeed : public quarvel::TStrings {
public:
    explicit TListingFeed(TBackgroundConversion& conversion) : conversion_(conversion) {}

    void Clear() override {
        file_.Clear();
        count_ = 0;
        last_.clear();
        chunk_.clear();
    }

    void Add(std::string_view s) override {
        Keep(s);
        ToFile([&] { file_.Add(s); });
    }

    void AddAscii(std::string_view s) override {
        Keep(s);
        ToFile([&] { file_.AddAscii(s); });
    }

    void WillSaveTo(const std::string& path) override {
        ToFile([&] { file_.WillSaveTo(path); });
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

    void SaveToFile(const std::string& path) override {
        if (count_ > 0)
            Show(last_, "");
        conversion_.Push(std::move(chunk_), true);
        if (fileFailure_)
            std::rethrow_exception(fileFailure_);
        file_.SaveToFile(path);
    }

private:
    void CheckLast(int i) const {
        if (i != count_ - 1)
            throw std::out_of_range("only the last line is kept");
    }

    // The line before s is final now: on to the text area.
    void Keep(std::string_view s) {
        if (count_ > 0)
            Show(last_, "\n");
        last_.assign(s);
        ++count_;
    }

    void Show(const std::string& line, std::string_view end) {
        chunk_ += line;
        chunk_ += end;
        if (chunk_.size() >= kChunkSize) {
            conversion_.Push(std::move(chunk_));
            chunk_.clear();
            chunk_.reserve(kChunkSize + 256);
        }
    }

    template <typename Step> void ToFile(Step step) {
        if (fileFailure_)
            return;
        try {
            step();
        } catch (const quarvel::EStreamError&) {
            fileFailure_ = std::current_exception();
        }
    }

    quarvel::TStreamedLines file_;
    TBackgroundConversion& conversion_;
    int count_ = 0;
    std::string last_;
    std::string chunk_;
    std::exception_ptr fileFailure_;
};

TBackgroundConversion::TBackgroundConversion(PrepareFn prepare, AppendFn append,
                                             ProgressFn progress)
    : prepare_(std::move(prepare)), append_(std::move(append)), progress_(std::move(progress)) {}

TBackgroundConversion::~TBackgroundConversion() {
    if (worker_.joinable()) {
        Cancel();
        worker_.join();
    }
}

void TBackgroundConversion::Run(const std::string& path) {
    if (worker_.joinable())
        throw std::logic_error("a conversion runs only once");
    QEventLoop loop;
    loop_ = &loop;
    QTimer progressTimer;
    connect(&progressTimer, &QTimer::timeout, this, [this] { progress_(bytesRead_); });
    progressTimer.start(kProgressIntervalMs);

    worker_ = std::thread([this, path] { Work(path); });
    loop.exec(); // left by Drain at the end, or by the application quitting
    loop_ = nullptr;

    bool complete;
    {
        std::lock_guard lock(mutex_);
        complete = finished_ && chunks_.empty();
    }
    if (!complete)
        Cancel();
    worker_.join();
    if (failure_)
        std::rethrow_exception(failure_);
    if (!complete)
        throw quarvel::ECancelled();
}

// Once the last text is on its way the listing is complete and is being saved: too late
// to cancel, and the conversion ends as if Cancel had not been called.
void TBackgroundConversion::Cancel() {
    std::lock_guard lock(mutex_);
    if (sealed_)
        return;
    cancel_ = true;
    roomFreed_.notify_all();
}

void TBackgroundConversion::Work(const std::string& path) {
    std::exception_ptr failure;
    try {
        prepare_(); // text reaches append only through Push, which orders it after this
        TListingFeed lines(*this);
        quarvel::JobControl control{[this](std::int64_t done) { bytesRead_ = done; }, &cancel_};
        quarvel::Convert(path, lines, control);
    } catch (...) {
        failure = std::current_exception();
    }
    Finish(failure);
}

void TBackgroundConversion::Push(std::string&& chunk, bool last) {
    std::unique_lock lock(mutex_);
    roomFreed_.wait(lock, [this] { return queuedBytes_ < kMaxQueued || cancel_; });
    if (cancel_)
        throw quarvel::ECancelled();
    sealed_ = last;
    queuedBytes_ += chunk.size();
    chunks_.push_back(std::move(chunk));
    PostDrainLocked();
}

void TBackgroundConversion::Finish(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    finished_ = true;
    failure_ = failure;
    PostDrainLocked();
}

void TBackgroundConversion::PostDrainLocked() {
    if (drainPosted_)
        return;
    drainPosted_ = true;
    QMetaObject::invokeMethod(this, &TBackgroundConversion::Drain, Qt::QueuedConnection);
}

// Appends waiting chunks for a short while, then lets the event loop turn again. Once
// cancelled, the chunks are dropped instead: the text area is cleared anyway.
void TBackgroundConversion::Drain() {
    QElapsedTimer budget;
    budget.start();
    for (;;) {
        std::string chunk;
        {
            std::lock_guard lock(mutex_);
            if (chunks_.empty() || (budget.elapsed() >= kDrainBudgetMs && !cancel_)) {
                drainPosted_ = !chunks_.empty();
                if (drainPosted_)
                    QMetaObject::invokeMethod(this, &TBackgroundConversion::Drain,
                                              Qt::QueuedConnection);
                else if (finished_ && loop_)
                    loop_->quit();
                return;
            }
            chunk = std::move(chunks_.front());
            chunks_.pop_front();
            queuedBytes_ -= chunk.size();
            roomFreed_.notify_all();
        }
        if (!cancel_)
            append_(chunk);
    }
}
