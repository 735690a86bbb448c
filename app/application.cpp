/*
 * Brings exceptions that escape event handlers to one error box. RunHandler and notify catch them
 * and call HandleException, which rethrows the current one to tell a cancel, dropped silently,
 * from a failure, whose text goes through ShowError to showBox_.
 */
#include "app/application.h"

#include "common/version.h"
#include "platform/errors.h"
#include "session/window_texts.h"

#include <QIcon>
#include <QMessageBox>

// Outside any namespace: Q_INIT_RESOURCE works from the global one only.
static void InitResources() {
    Q_INIT_RESOURCE(quarvel);
}

namespace quarvel {

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        // The cast gives null both without an application object and with one of another type.
        if (auto* application = qobject_cast<TApplication*>(QCoreApplication::instance()))
            application->HandleException();
        else // no error box to show it in
            qCritical("An event handler failed; no application object to report it");
    }
}

} // namespace quarvel

void TApplication::ShowModal(QMessageBox& box) {
    box.exec();
}

TApplication::TApplication(int& argc, char** argv, ShowBoxFn showBox)
    : QApplication(argc, argv), showBox_(std::move(showBox)) {
    // Comes before the icon is set, whose :/ path is looked up in these resources.
    InitResources();
    setApplicationVersion(QStringLiteral(QUARVEL_VERSION));
    setDesktopFileName(QStringLiteral("quarvel"));
    setWindowIcon(QIcon(QStringLiteral(":/quarvel/quarvel.png")));
}

QString TApplication::Title() const {
    return QString::fromStdString(quarvel::ApplicationTitle(applicationFilePath().toStdString()));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
    }
    return false;
}

void TApplication::HandleException() {
    try {
        // Needs an exception being handled: outside a catch block a bare throw ends the program.
        throw;
    } catch (const quarvel::Cancelled&) {
        // The user asked for it: nothing to report.
    } catch (...) {
        ShowError(QString::fromStdString(quarvel::FailureMessage(std::current_exception())));
    }
}

void TApplication::ShowError(const QString& message) {
    QMessageBox box(QMessageBox::Critical, Title(),
                    QString::fromStdString(quarvel::ErrorBoxText(message.toStdString())),
                    QMessageBox::Ok, activeWindow());
    // The box lives in this stack frame, so showBox_ must be done with it on return.
    showBox_(box);
}
