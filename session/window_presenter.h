// How a window shows what its controller answers, whatever toolkit draws it: the order in
// which an update is applied, where the focus goes as a conversion starts and ends, and how
// often the progress is asked for. A window implements WindowView with its own controls;
// everything here runs on the window's thread.
#pragma once

#include "session/window_controller.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel {

// The window's controls that the focus moves between.
enum class Control { kSelect, kCancel, kText, kOther };

// A window's pixels: each call changes what it says and nothing else.
class WindowView {
public:
    virtual ~WindowView() = default;
    // An empty text area, its old text freed at once.
    virtual void ClearText() = 0;
    // Text appended at the text area's end, read-only or not; throws std::bad_alloc when the
    // text area cannot make room (it then holds part of it).
    virtual void AppendText(std::string_view text) = 0;
    // The dialog's last file from now on: a path's bytes as the system gave them.
    virtual void RememberFile(const std::string& path) = 0;
    // While converting: the progress instead of the strip, drops refused, the text area
    // read-only and without undo history (it would hold a second copy of the listing).
    virtual void ShowConverting(bool converting) = 0;
    virtual void ShowCancel(bool shown) = 0;
    virtual void EnableSelect(bool enabled) = 0;
    virtual void ShowProgress(const ProgressView& progress) = 0;
    virtual void ShowStatus(const StatusView& status) = 0;
    virtual Control Focused() const = 0;
    virtual void Focus(Control control) = 0;
    // WindowPresenter::Tick every interval, until StopTimers.
    virtual void StartProgressTimer(std::chrono::milliseconds interval) = 0;
    // WindowPresenter::Deliver again once painting and input have had their turn.
    virtual void DeliverSoon() = 0;
    // Neither of the two above any more.
    virtual void StopTimers() = 0;
    // The program ends by this signal.
    virtual void EndBySignal(int signal) = 0;
    // The error box with this text; returns once it is closed.
    virtual void ShowErrorBox(const std::string& text) = 0;
};

class WindowPresenter {
public:
    // How often the progress is asked for while converting.
    static constexpr std::chrono::milliseconds kProgressInterval{100};

    WindowPresenter(WindowController& controller, WindowView& view);

    // Applies update to the view, in this order: the text cleared, the file remembered,
    // converting or not (with the focus), Cancel, the progress, the strip, the resumption,
    // the end by a signal, and last the error box, after which the next file may start.
    void Present(const WindowUpdate& update);
    // A start's answer: false when the controller refused it.
    bool Present(const std::optional<WindowUpdate>& update);

    // The controller's wake-up, or the resumption DeliverSoon asked for: text into the
    // text area, within the controller's budget.
    void Deliver();
    // The progress timer.
    void Tick();

private:
    void ShowConverting(bool converting);
    void ShowCancel(bool shown);

    WindowController& controller_;
    WindowView& view_;
    bool selectTakesFocus_ = false; // Cancel had the focus when it was hidden
};

} // namespace quarvel
