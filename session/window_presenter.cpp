#include "session/window_presenter.h"

#include <utility>

namespace quarvel {

WindowPresenter::WindowPresenter(WindowController& controller, WindowView& view)
    : controller_(controller), view_(view) {}

void WindowPresenter::Present(const WindowUpdate& update) {
    if (update.clearText)
        view_.ClearText();
    if (update.rememberFile)
        view_.RememberFile(*update.rememberFile);
    if (update.converting)
        ShowConverting(*update.converting);
    if (update.cancelShown)
        ShowCancel(*update.cancelShown);
    if (update.progress)
        view_.ShowProgress(*update.progress);
    if (update.status)
        view_.ShowStatus(*update.status);
    if (update.deliverAgain)
        view_.DeliverSoon();
    if (update.endBySignal != 0)
        view_.EndBySignal(update.endBySignal);
    if (update.errorBox) {
        view_.ShowErrorBox(*update.errorBox);
        Present(controller_.ErrorBoxClosed());
    }
}

bool WindowPresenter::Present(const std::optional<WindowUpdate>& update) {
    if (update)
        Present(*update);
    return update.has_value();
}

void WindowPresenter::Deliver() {
    Present(controller_.Deliver([this](std::string_view text) { view_.AppendText(text); }));
}

void WindowPresenter::Tick() {
    Present(controller_.Tick());
}

// Select is off while converting: the focus it had goes where Enter still means something
// (Cancel), and comes back when the conversion is over, from Cancel or the text area where
// it waited (see ShowCancel).
void WindowPresenter::ShowConverting(bool converting) {
    if (converting) {
        view_.ShowConverting(true);
        view_.ShowCancel(true);
        if (view_.Focused() == Control::kSelect)
            view_.Focus(Control::kCancel);
        view_.EnableSelect(false);
        view_.StartProgressTimer(kProgressInterval);
        return;
    }
    view_.StopTimers();
    view_.EnableSelect(true);
    if (view_.Focused() == Control::kCancel || std::exchange(selectTakesFocus_, false))
        view_.Focus(Control::kSelect);
    view_.ShowCancel(false);
    view_.ShowConverting(false);
}

// Cancel stands beside the progress while it would stop something; its focus waits in the
// text area, for Select once it is on again.
void WindowPresenter::ShowCancel(bool shown) {
    if (!shown && view_.Focused() == Control::kCancel) {
        selectTakesFocus_ = true;
        view_.Focus(Control::kText);
    }
    view_.ShowCancel(shown);
}

} // namespace quarvel
