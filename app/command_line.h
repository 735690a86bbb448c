// The window program's command line: quarvel [--help] [--version] [FILE...]
#pragma once

#include <QString>
#include <QStringList>

struct StartOptions {
    // Files to convert once the window is up, in this order.
    QStringList files;
    // When set, the program prints message (to stdout for an exit status of 0, to stderr
    // otherwise) and ends with exitStatus without opening a window.
    bool exitNow = false;
    int exitStatus = 0;
    QString message;
};

// Reads arguments (the program's name first). Needs an application object for the help
// text's program name.
StartOptions ParseCommandLine(const QStringList& arguments);
