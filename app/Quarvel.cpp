// Quarvel: the window that turns any file into a hex listing.
#include "app/Unit1.h"
#include "app/application.h"
#include "app/start_up.h"
#include "platform/posix/process_settings.h"
#include "platform/posix/signal_events.h"
#include "platform/process.h"
#include "session/window_command_line.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <variant>

namespace quarvel {
namespace {

// Without any of these Qt would not even try a display. Called before Qt starts threads
// that could change the environment as it is read.
bool HasDisplay() {
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
}

// A signal becomes an event of the window's loop, where the window ends the program once
// no save is under way. Before the window exists there is nothing to wait for.
void OnTerminationSignal(int signal) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        quarvel::posix::EndBySignal(signal);
    QMetaObject::invokeMethod(
        application,
        [signal] {
            if (!Form1)
                quarvel::posix::EndBySignal(signal);
            Form1->EndOnSignal(signal);
        },
        Qt::QueuedConnection);
}

} // namespace
} // namespace quarvel

int main(int argc, char** argv) {
    quarvel::TakeLargeBlocksInHugePages(argv);
    // Before anything is opened: a closed descriptor 0, 1 or 2 is not reused by a file.
    quarvel::ReserveStandardStreams();
    // Before any thread starts: saves run on the session's worker.
    quarvel::posix::ReadProcessSettings();
    quarvel::ShareOneHeapUnderAnAddressLimit();
    try {
        // Before any thread starts, so that every thread has them blocked.
        quarvel::posix::DeliverTerminationSignals(quarvel::OnTerminationSignal);
    } catch (const std::system_error& e) { // no room even for one thread
        std::fprintf(stderr, "quarvel: the window could not start a thread (%s)\n",
                     e.code().message().c_str());
        return 1;
    }
    const auto answer = quarvel::ParseWindowCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (const auto* exit = std::get_if<quarvel::CommandLineExit>(&answer)) {
        std::fputs(exit->text.c_str(), exit->status == 0 ? stdout : stderr);
        return exit->status;
    }
    const auto& options = std::get<quarvel::WindowStartOptions>(answer);
    if (!quarvel::HasDisplay()) {
        std::fputs("quarvel: no display here; quarvel-cli converts files without one\n", stderr);
        return 1;
    }

    quarvel::WatchStartUp();
    TApplication application(argc, argv);
    quarvel::KeepPaintingThreads();
    TForm1 form;
    Form1 = &form;
    quarvel::EndIfNoRoomToPaint();
    form.FitToWorkArea();
    form.show();
    quarvel::EndStartUpWatch();
    if (!options.files.empty())
        QTimer::singleShot(0, &form, [&] { form.ConvertFiles(options.files); });
    const int status = application.exec();
    Form1 = nullptr;
    return status;
}
