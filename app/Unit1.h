// Unit1: the main window TForm1. It turns clicks, keys, drops, closing, timers and signals
// into calls on the window controller, and shows what it answers through the presenter, on
// the window's thread.
#pragma once

#include "app/open_dialog.h"
#include "session/window_controller.h"
#include "session/window_presenter.h"
#include "ui_Unit1.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The window, built from Unit1.ui: the button btnSelect and the text area MemoOut at
// fixed places, the file dialog OpenDialog1, and in the strip beside the button the
// progress of a conversion with its Cancel button, or what the last conversion came to.
//
// A conversion runs in a session on a worker thread; the window reacts to what the
// session hands it from its own event loop and never waits for it.
class TForm1 : public QWidget, public Ui::TForm1, private quarvel::WindowView {
    Q_OBJECT

public:
    explicit TForm1(TOpenDialog::ExecuteFn executeDialog = TOpenDialog::ExecuteModal,
                    QWidget* parent = nullptr);
    ~TForm1() override;

    TOpenDialog OpenDialog1;

    // Starts building the listing of the file at s in MemoOut and saving it to s + ".hex",
    // unless a conversion runs (then false). A failure is shown in the application's
    // error box once the conversion ends; what was listed by then stays visible, except
    // after a cancel, which leaves MemoOut empty.
    bool Convert(const QString& s);

    // The click on btnSelect: asks for a file and converts it.
    void btnSelectClick();

    // Converts each file (a path as the system gave it) in turn, as if chosen in the
    // dialog, unless a conversion runs (then false). A failure is shown in the error box
    // before the next file; a cancel stops the rest.
    bool ConvertFiles(const std::vector<std::string>& paths);

    bool Converting() const { return controller_.Converting(); }
    // Stops the running conversion and the files queued after it, if any.
    void CancelConversion();

    // At the designed size where the screen's work area has room for it, else the work
    // area's, moved inside the work area; MemoOut shrinks with the window. Its frame counts:
    // a window manager frames the window only once it is shown, so it fits again then, and
    // whenever it shows on another screen.
    void FitToWorkArea();
    void FitInto(const QRect& workArea);

    // SIGINT, SIGTERM or SIGHUP: ends the program once no save is under way, a running
    // conversion cancelled first.
    void EndOnSignal(int signal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    quarvel::WindowController::Options ControllerOptions();
    void AnswerDrag(QDragMoveEvent& event);
    void FitStatus();
    void PlaceMemo();

    // What the controller's answers change (see WindowPresenter).
    void ClearText() override;
    void AppendText(std::string_view text) override;
    void RememberFile(const std::string& path) override;
    void ShowConverting(bool converting) override;
    void ShowCancel(bool shown) override;
    void EnableSelect(bool enabled) override;
    void ShowProgress(const quarvel::ProgressView& progress) override;
    void ShowStatus(const quarvel::StatusView& status) override;
    quarvel::Control Focused() const override;
    void Focus(quarvel::Control control) override;
    void StartProgressTimer(std::chrono::milliseconds interval) override;
    void DeliverSoon() override;
    void StopTimers() override;
    void EndBySignal(int signal) override;
    void ShowErrorBox(const std::string& text) override;

    QSize designedClient_; // as Unit1.ui places the controls
    QRect designedMemo_;
    QMargins fittedFrame_;       // the frame's, as the window last fitted
    quarvel::StatusText status_; // the strip's, fitted again as the window's width changes
    quarvel::WindowController controller_; // its room's thread uses MemoOut until it goes
    quarvel::WindowPresenter presenter_;
    QTimer deliverTimer_; // resumes showing text after other events had their turn
    QTimer progressTimer_;
};

// The single window, set at start-up.
extern TForm1* Form1;
