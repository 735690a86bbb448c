#include "session/window_controller.h"

#include "engine/listing_format.h"
#include "engine/shown_name.h"
#include "platform/path.h"

#include <algorithm>
#include <new>
#include <utility>

namespace quarvel {
namespace {

// Opening a file takes no longer: an open still under way by then waits for something.
constexpr std::chrono::milliseconds kOpenGrace(250);

// done of total, in whole percent, never past 100; 0 of nothing.
int PercentOf(std::uint64_t done, std::uint64_t total) {
    return total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 100));
}

} // namespace

WindowController::WindowController(Options options)
    : options_(std::move(options)), files_(options_.absolute), room_(options_.room, options_.wake) {
}

WindowController::~WindowController() = default;

std::optional<WindowUpdate> WindowController::StartChosen(const std::string& path) {
    if (Converting())
        return std::nullopt;
    files_.BeginChosen(path);
    return StartRun();
}

std::optional<WindowUpdate> WindowController::StartGiven(const std::vector<std::string>& paths) {
    if (Converting() || paths.empty())
        return std::nullopt;
    files_.BeginGiven(paths);
    return StartRun();
}

WindowUpdate WindowController::StartRun() {
    verdicts_.clear();
    WindowUpdate update;
    StartNext(update);
    return update;
}

void WindowController::StartNext(WindowUpdate& update) {
    const auto [path, given] = files_.TakeNext();
    if (given)
        update.rememberFile = path;
    update.clearText = true;
    update.status = StatusView();
    session_ = std::make_unique<ConversionSession>(path, options_.wake, options_.session);
    roomAsked_ = false;
    shownBytes_ = 0;
    showLimit_ = UINT64_MAX;
    started_ = std::chrono::steady_clock::now();
    update.converting = true;
    update.cancelShown = cancelShown_ = true;
    update.progress = ProgressNow();
}

void WindowController::FollowCancel(WindowUpdate& update) {
    if (cancelShown_ && session_ && !session_->CanStop())
        update.cancelShown = cancelShown_ = false;
}

WindowUpdate WindowController::Deliver(const ConversionSession::SinkFn& append) {
    WindowUpdate update;
    if (!session_)
        return update;
    const std::size_t allowed = SettleRoom();
    if (allowed == 0)
        return update; // the room wakes the window once it has come
    const auto count = [&](std::string_view text) {
        if (shownBytes_ + text.size() > showLimit_)
            throw std::bad_alloc(); // the showing stops as when the text area is out of memory
        append(text);
        if (shownBytes_ == 0) // the input is open: a file's percentage from now on
            update.progress = ProgressNow();
        shownBytes_ += text.size();
    };
    if (session_->Deliver(count, options_.deliverBudget, allowed)) {
        update.deliverAgain = true;
        FollowCancel(update);
        return update;
    }
    std::optional<SessionOutcome> outcome = session_->TakeOutcome();
    if (!outcome) {
        FollowCancel(update);
        return update;
    }
    const std::string path = session_->Path();
    session_.reset();
    room_.Drop();
    Finish(*outcome, path, update);
    return update;
}

void WindowController::Finish(const SessionOutcome& outcome, const std::string& path,
                              WindowUpdate& update) {
    using Kind = SessionOutcome::Kind;
    update.converting = false;
    update.cancelShown = cancelShown_ = false;
    update.endBySignal = endingSignal_;
    FileVerdict verdict{path, outcome.kind == Kind::kSaved, "", ""};
    StatusText status;
    switch (outcome.kind) {
    case Kind::kCancelled: {
        update.clearText = true;
        const std::vector<std::string> dropped = files_.DropRest();
        status = CancelledStatus(static_cast<int>(dropped.size()));
        verdict.reason = "Cancelled";
        verdict.statusLine = "Cancelled: nothing saved of " + ShownName(path);
        verdicts_.push_back(verdict);
        for (const std::string& file : dropped)
            verdicts_.push_back({file, false, "Cancelled", "Not converted: " + ShownName(file)});
        // A cancel of the run's first file says so alone: nothing of the run was saved.
        if (verdicts_.size() == dropped.size() + 1)
            verdicts_.clear();
        break;
    }
    case Kind::kFailed:
        // What was listed by then stays; the next file follows once the box is closed.
        status = FailedStatus(path, outcome.failure);
        verdict.reason = FailureMessage(outcome.failure);
        if (endingSignal_ == 0) // no box holds up the end
            update.errorBox = ErrorBoxText(verdict.reason);
        break;
    case Kind::kSaved:
        if (outcome.displayFailure) {
            status = SavedNotAllShownStatus(outcome.listingPath, outcome.listingBytes,
                                            outcome.displayFailure);
            verdict.reason = FailureMessage(outcome.displayFailure);
        } else {
            status = SavedStatus(outcome.listingPath, outcome.listingBytes);
        }
        break;
    }
    if (outcome.kind != Kind::kCancelled) {
        verdict.statusLine = status.Whole();
        verdicts_.push_back(verdict);
    }
    if (!files_.HasNext())
        EndRun(status, update);
    else if (outcome.kind == Kind::kFailed) // shown behind the box
        update.status = StatusView{status, status.Whole()};
    else
        StartNext(update);
}

void WindowController::EndRun(const StatusText& last, WindowUpdate& update) {
    if (files_.Count() <= 1 || verdicts_.empty()) {
        update.status = StatusView{last, last.Whole()};
        return;
    }
    StatusView view{RunSummary(verdicts_, files_.Count()), ""};
    for (const FileVerdict& verdict : verdicts_)
        view.tooltip += (view.tooltip.empty() ? "" : "\n") + verdict.statusLine;
    update.status = view;
}

WindowUpdate WindowController::ErrorBoxClosed() {
    WindowUpdate update;
    if (files_.HasNext() && !Converting())
        StartNext(update);
    return update;
}

WindowUpdate WindowController::Tick() {
    WindowUpdate update;
    if (session_) {
        update.progress = ProgressNow();
        FollowCancel(update);
        // The listing's file may hold text that no wake-up announced: its last megabytes
        // reach the file only as the worker ends, or a slow stream fills its buffers.
        update.deliverAgain = session_->Showing();
    }
    return update;
}

WindowUpdate WindowController::Cancel() {
    WindowUpdate update;
    if (session_) {
        session_->Cancel();
        room_.Drop(); // no more of the text is shown
        FollowCancel(update);
    }
    return update;
}

WindowUpdate WindowController::Close() {
    files_.DropRest(); // none starts after it
    return Cancel();
}

void WindowController::Stop() {
    Close();
    session_.reset();
}

WindowUpdate WindowController::Signal(int signal) {
    endingSignal_ = signal;
    files_.DropRest();
    WindowUpdate update;
    if (!session_)
        update.endBySignal = signal;
    else
        session_->Cancel(); // the program ends with the outcome, once nothing is half saved
    return update;
}

// A stream that has given nothing yet says so, as does an input whose open still waits (a
// FIFO with no writer) once an open would have been done; a file counts its percent from
// the open on.
ProgressView WindowController::ProgressNow() const {
    const JobProgress progress = session_->Progress();
    const std::string position = files_.Position();
    ProgressView view;
    view.text = position.empty() ? "" : position + "  ";
    if (const std::optional<SavedListing> saved = session_->Saved()) { // what is shown of it
        const std::uint64_t shown = session_->ListingBytesShown();
        view.percent = PercentOf(shown, saved->bytes);
        view.text += ShowingProgress(saved->path, *view.percent);
        return view;
    }
    const bool opening = !session_->InputOpen();
    if (!opening && progress.totalBytes >= 0) { // percent of a file's size
        view.percent = PercentOf(static_cast<std::uint64_t>(progress.bytesRead),
                                 static_cast<std::uint64_t>(progress.totalBytes));
        view.text += std::to_string(*view.percent) + "%";
    } else if (opening && std::chrono::steady_clock::now() - started_ < kOpenGrace) {
        view.text = position; // nothing to say yet
    } else if (!session_->DataCame()) {
        view.text = position.empty()
                        ? "Waiting for data from " +
                              ShownName(session_->Path().substr(FileNameStart(session_->Path())))
                        : position + "  waiting for data";
    } else { // MiB read from a stream
        view.text += std::to_string(progress.bytesRead >> 20) + " MiB read";
    }
    return view;
}

// Text without room of its own grows by copying itself (twice its size for a moment): it
// takes at most a quarter of the memory to spare, beside the piece of text read back for the
// window and the window's own painting.
std::uint64_t WindowController::ShowLimitWithoutRoom() const {
    const std::uint64_t kept = ConversionSession::kChunkBytes + kRoomToPaint;
    const std::uint64_t spare = options_.session.spareMemory();
    return spare > kept ? (spare - kept) / 4 : 0;
}

// A listing longer than its first part gets room of its own: shorter ones grow cheaply.
// The text moves into the room once there is text to move.
std::size_t WindowController::SettleRoom() {
    if (!session_->Showing()) { // nothing more to take the room
        room_.Drop();
        return SIZE_MAX;
    }
    const std::int64_t inputBytes = session_->Progress().totalBytes;
    if (!roomAsked_ && session_->InputOpen()) {
        roomAsked_ = true;
        const std::uint64_t room = inputBytes >= 0 ? session_->RoomWorthReserving() : 0;
        if (room > kFirstPart && options_.room.make)
            room_.Ask(room, ListingLinesEstimate(static_cast<std::uint64_t>(inputBytes)));
        else if (room == 0) // text without room grows by copying itself, which takes memory
            showLimit_ = ShowLimitWithoutRoom();
    }
    if (shownBytes_ > 0)
        if (void* room = room_.Take())
            options_.moveToRoom(room);
    if (!room_.Pending())
        return SIZE_MAX;
    return shownBytes_ < kFirstPart ? kFirstPart - shownBytes_ : 0;
}

} // namespace quarvel
