// Quarvel: the window that turns any file into a hex listing.
#include "app/Unit1.h"
#include "app/application.h"
#include "app/command_line.h"
#include "platform/process.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    // Before any thread starts: a listing being saved when the window is killed leaves
    // no temporary file behind, also where the file system cannot make unnamed files.
    quarvel::RemoveTemporaryFilesOnSignals();
    const StartOptions options = [&] {
        // Read before the window's application object, which needs a display.
        QCoreApplication commandLine(argc, argv);
        return ParseCommandLine(commandLine.arguments());
    }();
    if (options.exitNow) {
        std::fputs(options.message.toLocal8Bit().constData(),
                   options.exitStatus == 0 ? stdout : stderr);
        return options.exitStatus;
    }

    TApplication application(argc, argv);
    TForm1 form;
    Form1 = &form;
    form.show();
    if (!options.files.isEmpty())
        QTimer::singleShot(0, &form, [&] { form.ConvertFiles(options.files); });
    return application.exec();
}
