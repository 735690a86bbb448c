#include "session/window_controller.h"

#include "session/window_texts.h"

#include <algorithm>
#include <utility>

namespace quarvel {

WindowController::WindowController(Options options)
    : options_(std::move(options)), files_(options_.absolute) {}

WindowController::~WindowController() = default;

std::optional<WindowUpdate> WindowController::StartChosen(const std::string& path) {
    if (Converting())
        return std::nullopt;
    files_.BeginChosen(path);
    WindowUpdate update;
    StartNext(update);
    return update;
}

std::optional<WindowUpdate> WindowController::StartGiven(const std::vector<std::string>& paths) {
    if (Converting() || paths.empty())
        return std::nullopt;
    files_.BeginGiven(paths);
    WindowUpdate update;
    StartNext(update);
    return update;
}

void WindowController::StartNext(WindowUpdate& update) {
    const auto [path, given] = files_.TakeNext();
    if (given)
        update.rememberFile = path;
    update.clearText = true;
    update.status = std::string();
    session_ = std::make_unique<ConversionSession>(path, options_.wake, options_.session);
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
    if (session_->Deliver(append, options_.deliverBudget)) {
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
    if (options_.sessionEnded)
        options_.sessionEnded();
    Finish(*outcome, path, update);
    return update;
}

void WindowController::Finish(const SessionOutcome& outcome, const std::string& path,
                              WindowUpdate& update) {
    using Kind = SessionOutcome::Kind;
    update.converting = false;
    update.cancelShown = cancelShown_ = false;
    update.endBySignal = endingSignal_;
    switch (outcome.kind) {
    case Kind::kCancelled:
        update.clearText = true;
        update.status = CancelledStatus(files_.DropRest());
        return;
    case Kind::kFailed:
        // What was listed by then stays; the next file follows once the box is closed.
        update.status = FailedStatus(path, outcome.failure);
        if (endingSignal_ == 0) // no box holds up the end
            update.errorBox = ErrorBoxText(FailureMessage(outcome.failure));
        return;
    case Kind::kSaved:
        update.status = outcome.displayFailure
                            ? SavedNotAllShownStatus(outcome.listingPath, outcome.listingBytes,
                                                     outcome.displayFailure)
                            : SavedStatus(outcome.listingPath, outcome.listingBytes);
        break;
    }
    if (files_.HasNext())
        StartNext(update);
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
    }
    return update;
}

WindowUpdate WindowController::Cancel() {
    WindowUpdate update;
    if (session_) {
        session_->Cancel();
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
    if (!session_)
        return;
    session_.reset();
    if (options_.sessionEnded)
        options_.sessionEnded();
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

ProgressView WindowController::ProgressNow() const {
    const JobProgress progress = session_->Progress();
    ProgressView view;
    view.text = files_.Position();
    if (!view.text.empty())
        view.text += "  ";
    if (progress.totalBytes > 0) { // percent of a file's size
        view.percent = static_cast<int>(
            std::min<std::int64_t>(progress.bytesRead * 100 / progress.totalBytes, 100));
        view.text += std::to_string(*view.percent) + "%";
    } else { // MiB read from a stream
        view.text += std::to_string(progress.bytesRead >> 20) + " MiB read";
    }
    return view;
}

std::optional<std::uint64_t> WindowController::RoomWorthReserving() const {
    if (!session_ || session_->Progress().totalBytes < 0)
        return std::nullopt;
    return session_->RoomWorthReserving();
}

} // namespace quarvel
