// The application object: starts Qt, runs the event loop, and is the program's default
// error handler.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

class QMessageBox;

namespace quarvel {

// Runs one of our event handlers where Qt hands the event to it. An exception that
// leaves the handler is shown in the application's error box right here, before it could
// unwind through Qt's own frames, most of which are built without exception support and
// would skip their clean-up.
void RunHandler(const std::function<void()>& handler);

} // namespace quarvel

class TApplication : public QApplication {
    Q_OBJECT

public:
    // Shows the prepared error box. Tests look at it instead of waiting on a modal box.
    using ShowBoxFn = std::function<void(QMessageBox& box)>;
    static void ShowModal(QMessageBox& box);

    TApplication(int& argc, char** argv, ShowBoxFn showBox = ShowModal);

    // The error box's title, from the executable's name (see quarvel::ApplicationTitle).
    QString Title() const;

    // Shows the exception being handled in the error box; called from a catch block. A
    // cancel the user asked for is no error and shows nothing.
    void HandleException();
    // Shows message in the error box, with the period rule (see quarvel::ErrorBoxText).
    void ShowError(const QString& message);

    // The last resort for an exception that leaves an event handler: it is shown in the
    // error box, and the window waits for the next event. Qt never sees it.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    ShowBoxFn showBox_;
};
