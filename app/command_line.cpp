/*
 * Sorts the arguments into one of four outcomes: a parse error, help, version, or files to
 * convert. Nothing is printed and the program is not ended here; the outcome is left in
 * StartOptions for the caller.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

StartOptions ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Turns any file into a hex listing: shown in the window and saved "
                       "beside the file as FILE.hex."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Files to convert at start, each in turn."),
                                 QStringLiteral("[FILE...]"));

    StartOptions options;
    // parse only reports an error, where process would print and exit by itself. An unknown option
    // such as --bad gives status 2, and files named beside it are dropped.
    if (!parser.parse(arguments)) {
        options.exitNow = true;
        options.exitStatus = 2;
        options.message = QStringLiteral("quarvel: %1\nUsage: quarvel [--help] [--version] "
                                         "[FILE...]\n")
                              .arg(parser.errorText());
    } else if (parser.isSet(help)) {
        // Help wins when --version is given too; exitStatus stays 0.
        options.exitNow = true;
        options.message = parser.helpText();
    } else if (parser.isSet(version)) {
        options.exitNow = true;
        options.message = QStringLiteral("quarvel %1\n").arg(QStringLiteral(QUARVEL_VERSION));
    } else {
        options.files = parser.positionalArguments();
    }
    return options;
}
