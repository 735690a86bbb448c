#include "session/window_controller.h"

#include "engine/listing_format.h"
#include "engine/shown_name.h"
#include "platform/path.h"

#include <algorithm>
#include <stdexcept>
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
    folders_.clear();
    files_.BeginChosen(path);
    return StartRun();
}

std::optional<WindowUpdate> WindowController::StartGiven(const std::vector<std::string>& paths) {
    if (Converting() || paths.empty())
        return std::nullopt;
    std::vector<std::string> files;
    folders_.clear();
    for (const std::string& path : paths)
        (IsFolder(path) ? folders_ : files).push_back(path);
    if (files.empty()) {
        const StatusText status = WithFoldersNotConverted({}, folders_);
        WindowUpdate update;
        update.status = StatusView{status, status.Whole()};
        return update;
    }
    files_.BeginGiven(files);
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
    showing_ = Showing();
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
    std::optional<SessionOutcome> outcome;
    if (!ShowText(append, update)) // all of the text shown, or the showing stopped
        outcome = session_->TakeOutcome();
    if (!outcome) {
        FollowCancel(update);
        return update;
    }
    const std::string path = session_->Path();
    session_.reset();
    LetRoomGoIfUnwanted();
    Finish(*outcome, path, update);
    return update;
}

bool WindowController::ShowText(const ConversionSession::SinkFn& append, WindowUpdate& update) {
    PlanShowing();
    MoveIntoRoom();
    const ShowingLimit limit = LimitOfShowing(showing_.plan, Fate());
    if (limit.untilRoom && showing_.shownBytes >= limit.bytes)
        return true; // woken by the room's thread (ListingRoom) once the room is made, or is not
    const auto show = [&](std::string_view text) {
        if (!limit.untilRoom && showing_.shownBytes + text.size() > limit.bytes) {
            session_->StopShowing(std::make_exception_ptr(std::runtime_error(kTooLongToShow)));
            return;
        }
        append(text);
        if (showing_.shownBytes == 0) // the input is open: a file's percentage from now on
            update.progress = ProgressNow();
        showing_.shownBytes += text.size();
    };
    // Up to the first part, a piece is shown whole, and the rest waits for the room; any
    // other limit is kept to the byte by show.
    const std::uint64_t allowed = limit.untilRoom ? limit.bytes - showing_.shownBytes : SIZE_MAX;
    update.deliverAgain =
        session_->Deliver(show, options_.deliverBudget, static_cast<std::size_t>(allowed));
    LetRoomGoIfUnwanted(); // the showing may have stopped meanwhile
    return update.deliverAgain;
}

void WindowController::PlanShowing() {
    if (showing_.plan || !session_->InputOpen())
        return;
    showing_.plan = quarvel::PlanShowing(session_->TextBytesEstimate(), options_.spareMemory());
    if (showing_.plan->room > 0 && options_.room.make)
        room_.Ask(showing_.plan->room, ListingLinesEstimate(static_cast<std::uint64_t>(
                                           session_->Progress().totalBytes)));
}

void WindowController::MoveIntoRoom() {
    if (showing_.shownBytes == 0 || room_.Current() != ListingRoom::State::kMade)
        return;
    if (void* room = room_.Take(); room && !options_.moveToRoom(room))
        showing_.roomLost = true;
}

RoomFate WindowController::Fate() const {
    switch (room_.Current()) {
    case ListingRoom::State::kAsked:
    case ListingRoom::State::kMaking:
        return RoomFate::kComing;
    case ListingRoom::State::kMade:
        return RoomFate::kHolding;
    case ListingRoom::State::kTaken:
        return showing_.roomLost ? RoomFate::kNone : RoomFate::kHolding;
    case ListingRoom::State::kIdle:
    case ListingRoom::State::kFailed:
    case ListingRoom::State::kDropped:
        break;
    }
    return RoomFate::kNone;
}

void WindowController::LetRoomGoIfUnwanted() {
    if (!session_ || !session_->Showing())
        room_.Drop();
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
        if (!outcome.labelNote.empty()) {
            status = WithLabelNote(status, outcome.labelNote);
            verdict.labelsDiffer = true;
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
        const StatusText text = WithFoldersNotConverted(last, folders_);
        update.status = StatusView{text, text.Whole()};
        return;
    }
    StatusView view{WithFoldersNotConverted(RunSummary(verdicts_, files_.Count()), folders_), ""};
    for (const FileVerdict& verdict : verdicts_)
        view.tooltip += (view.tooltip.empty() ? "" : "\n") + verdict.statusLine;
    if (!folders_.empty())
        view.tooltip.append("\n").append(WithFoldersNotConverted({}, folders_).Whole());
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
        LetRoomGoIfUnwanted();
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
                        ? "Waiting for data from " + ShownName(FileName(session_->Path()))
                        : position + "  waiting for data";
    } else { // MiB read from a stream
        view.text += std::to_string(progress.bytesRead >> 20) + " MiB read";
    }
    return view;
}

} // namespace quarvel
