// What a window decides, whatever toolkit draws it: which file converts next, what its text
// area, progress, status strip and error box show, and when the program ends. A front end
// turns its events into calls and the answers into pixels. Every call is made on the
// window's thread; the session it runs takes the worker thread (conversion_session.h).
#pragma once

#include "platform/memory.h"
#include "session/conversion_session.h"
#include "session/file_queue.h"
#include "session/listing_room.h"
#include "session/showing_limits.h"
#include "session/window_texts.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {

// The progress beside Cancel while a file converts.
struct ProgressView {
    std::optional<int> percent; // of a file's size; none for a stream (the bar stays empty)
    // All the bar says: "2 of 3: rom.bin  45%", "12 MiB read", "Waiting for data from fifo".
    std::string text;
};

// The status strip: the text, and the tooltip that has it all: after a run of several files,
// every file's outcome, one a line.
struct StatusView {
    StatusText text;
    std::string tooltip;
    friend bool operator==(const StatusView&, const StatusView&) = default;
};

// What the window changes after an event, in this order; a field left empty changes
// nothing. Texts are UTF-8, names in them shown, never obeyed (see ShownName).
struct WindowUpdate {
    // An empty text area, its old text freed at once.
    bool clearText = false;
    // The dialog's last file from now on: a path's bytes as the system gave them.
    std::optional<std::string> rememberFile;
    // While converting: Select off, drops refused, the text area read-only and without
    // undo history, the progress and Cancel shown instead of the strip; and the progress
    // asked for (Tick) now and then (see WindowPresenter).
    std::optional<bool> converting;
    // Cancel, beside the progress while converting: shown as long as it would stop
    // something (a conversion not saved yet, or the showing of a saved one).
    std::optional<bool> cancelShown;
    std::optional<ProgressView> progress;
    // The status strip: its text (fitted to its width with FitStatus) and tooltip.
    std::optional<StatusView> status;
    // Deliver is to be called again once painting and input have had their turn.
    bool deliverAgain = false;
    // The program ends by this signal (SIGINT, SIGTERM, SIGHUP), nothing half saved.
    int endBySignal = 0;
    // Last: the error box with this text, then a call of ErrorBoxClosed.
    std::optional<std::string> errorBox;
};

class WindowController {
public:
    struct Options {
        // A path as the system's own calls make it absolute (files given to the window).
        FileQueue::AbsoluteFn absolute;
        // On a worker thread: asks the window's thread to call Deliver (see ConversionSession).
        ConversionSession::WakeFn wake;
        // How long one Deliver may spend showing text.
        std::chrono::milliseconds deliverBudget{15};
        // Each session's options.
        ConversionSession::Options session;
        // How much memory the process could still take (tests make it scarce or plenty),
        // asked on the window's thread as each file's input opens (see PlanShowing).
        std::function<std::uint64_t()> spareMemory = SpareMemory;
        // Room for a long listing, made on a thread of its own (see ListingRoom); none when
        // make is empty: the text area then grows as text comes.
        ListingRoom::TextArea room;
        // On the window's thread, in Deliver: the text shown so far (never none) copied into
        // the room made for the listing, which the text area shows from now on, the view
        // kept. False when the copy could not be made: the room is let go, and the text
        // area stays as it was.
        std::function<bool(void* room)> moveToRoom;
    };

    explicit WindowController(Options options);
    // Cancels a running conversion and waits for its worker.
    ~WindowController();
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;

    bool Converting() const { return session_ != nullptr; }

    // A new run: one file chosen in the dialog (as the dialog gave it), or the files given
    // (dropped, or on the command line) in this order. Nothing when a conversion runs or
    // nothing is given: the window then refuses what was asked. Folders given are not
    // converted: the strip names them at the end of the run, or at once when they are all
    // that was given.
    std::optional<WindowUpdate> StartChosen(const std::string& path);
    std::optional<WindowUpdate> StartGiven(const std::vector<std::string>& paths);

    // The worker's wake-up, and the resumption that deliverAgain asks for: text into
    // append, within the delivery budget, and once all is shown, the outcome.
    WindowUpdate Deliver(const ConversionSession::SinkFn& append);
    // The progress timer.
    WindowUpdate Tick();
    // Cancel, Esc: the running file and the files queued after it; after the listing's
    // save, the rest of its showing.
    WindowUpdate Cancel();
    // The window closes: as a cancel, and no file starts after it.
    WindowUpdate Close();
    // The window goes away: a running conversion is cancelled and its worker waited for,
    // and nothing starts after it.
    void Stop();
    // SIGINT, SIGTERM, SIGHUP: ends the program once no save is under way, a running
    // conversion cancelled first.
    WindowUpdate Signal(int signal);
    // The error box of a failure was closed: the next file queued, if any.
    WindowUpdate ErrorBoxClosed();

    // For tests: where the room for the running file's listing stands.
    ListingRoom::State Room() const { return room_.Current(); }
    // The running conversion, for tests and benchmarks; null when none runs.
    const ConversionSession* Running() const { return session_.get(); }

private:
    WindowUpdate StartRun(); // the first file of a run just begun
    void StartNext(WindowUpdate& update);
    void Finish(const SessionOutcome& outcome, const std::string& path, WindowUpdate& update);
    // The strip once the run is over: the file's own status, or after several, the summary.
    void EndRun(const StatusText& last, WindowUpdate& update);
    ProgressView ProgressNow() const;
    // Cancel hidden once nothing is left to stop.
    void FollowCancel(WindowUpdate& update);
    // Shows what the listing's file holds within the showing's limit; true while text is
    // left to show, now or once the room has come.
    bool ShowText(const ConversionSession::SinkFn& append, WindowUpdate& update);
    // Once the input is open: room asked for a long listing, and the limit without it.
    void PlanShowing();
    // The room, once made and there is text to move into it.
    void MoveIntoRoom();
    RoomFate Fate() const;
    // Nothing more is shown into a room once the showing stopped or the file is done.
    void LetRoomGoIfUnwanted();

    Options options_;
    FileQueue files_;
    std::unique_ptr<ConversionSession> session_;
    int endingSignal_ = 0;
    std::chrono::steady_clock::time_point started_; // the running file's start
    std::vector<std::string> folders_;              // given with the run's files, left out
    std::vector<FileVerdict> verdicts_;             // of the files of the run done so far
    bool cancelShown_ = false;
    // The running file's showing, begun anew with each file.
    struct Showing {
        std::optional<ShowingPlan> plan; // once the input is open
        bool roomLost = false;           // taken, and the text could not move into it
        std::uint64_t shownBytes = 0;
    };
    Showing showing_;
    ListingRoom room_; // last: its thread may wake the window until it goes
};

} // namespace quarvel
