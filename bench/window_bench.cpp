// Converts random files through the window and prints, per input size:
//   cli          quarvel-cli's time for the same file, in the same run
//   saved        time from the click until the listing is in place under its name (and as
//                a multiple of the cli's)
//   shown        time from the click until all of it is shown and the window is idle (and
//                as a multiple of the cli's)
//   first        time from the click until the first text is in the text area
//   gap          the longest time between two turns of the event loop meanwhile
//   esc 0.3s     time from Esc, 0.3 s after the start of a second conversion, until the
//                window is idle again
//   esc mid      the same, Esc a third of the way through
//   select-all   Ctrl+A on the listing, handled
//   copy         Ctrl+C on the whole listing, handled (the event loop waits meanwhile)
//   paste        another program (xclip) reading the copied listing, on X11 only
//   peak         the peak memory after the conversion, and after the copy and paste
//   key          the slowest of a few keys typed at the end of the listing
//   line 1st     a screen reader's first read of one line in the middle of the listing,
//                through the text area's accessibility interface: it makes the document's
//                index of characters when nobody listened while the listing loaded
//   line         the slowest of a few more lines read so, elsewhere in the listing
//     window_bench [--reader] [MB...]   (default: 10 100)
// --reader: waits until assistive technology listens, as while a screen reader runs; the text
// area then keeps its index of characters up to date as the listing loads (which costs load
// time), so that the first line read takes no longer than the others. With a session bus of
// its own, its accessibility bus started first:
//   scripts/with-xvfb.sh env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 dbus-run-session -- sh -c
//     'dbus-send --session --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress &&
//      build/bench/window_bench --reader 100'
// Offscreen unless QT_QPA_PLATFORM says otherwise; the clipboard figures mean most on
// X11: scripts/with-xvfb.sh build/bench/window_bench
#include "app/Unit1.h"
#include "app/application.h"
#include "app/start_up.h"

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

bool WriteRandomFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937_64 random(42);                // fixed seed: the same inputs every run
    std::vector<std::uint64_t> block(1 << 17); // 1 MiB
    for (qint64 left = size; left > 0;) {
        for (auto& word : block)
            word = random();
        const qint64 n = std::min<qint64>(left, block.size() * sizeof block[0]);
        if (file.write(reinterpret_cast<const char*>(block.data()), n) != n)
            return false;
        left -= n;
    }
    return true;
}

// When text first showed and when the listing got its name, in ms from a timer's start; -1
// for what did not happen.
struct Moments {
    double firstTextMs = -1;
    double savedMs = -1;
};

// Handles events until the window's conversion has ended, watching for the moments.
// (A listing is written without a name and gets one only once it is whole and flushed.)
Moments WaitUntilIdle(TForm1& form, const QElapsedTimer* timer = nullptr,
                      const QString& listing = {}) {
    Moments moments;
    struct stat st {};
    const QByteArray listingName = QFile::encodeName(listing);
    while (form.Converting()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!timer)
            continue;
        if (moments.firstTextMs < 0 &&
            form.MemoOut->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) > 0)
            moments.firstTextMs = timer->nsecsElapsed() / 1e6;
        if (moments.savedMs < 0 && !listing.isEmpty() && ::stat(listingName.constData(), &st) == 0)
            moments.savedMs = timer->nsecsElapsed() / 1e6;
    }
    return moments;
}

// Lets the window handle what is pending and paints MemoOut now.
void ShowNow(TForm1& form) {
    QCoreApplication::processEvents();
    form.MemoOut->viewport()->repaint();
}

double Milliseconds(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// The longest time between two timeouts of a 5 ms timer while it lives: how long the
// event loop went without a turn, 5 ms included.
class GapMeter {
public:
    GapMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (last_.isValid())
                longestMs_ = std::max(longestMs_, Milliseconds(last_));
            last_.start();
        });
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.start(5);
        last_.start();
    }
    double LongestMs() const { return longestMs_; }

private:
    QTimer timer_;
    QElapsedTimer last_;
    double longestMs_ = 0;
};

// The slowest of a few keys typed at the end of the listing, each handled and painted.
double KeyMilliseconds(TForm1& form) {
    form.MemoOut->setFocus();
    form.MemoOut->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    ShowNow(form);
    double slowest = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(form.MemoOut, Qt::Key_X);
        ShowNow(form);
        slowest = std::max(slowest, Milliseconds(timer));
    }
    return slowest;
}

double KeyChordMilliseconds(TForm1& form, Qt::Key key) {
    form.MemoOut->setFocus();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(form.MemoOut, key, Qt::ControlModifier);
    ShowNow(form);
    return Milliseconds(timer);
}

// Reads one line through the text area's accessibility interface, as a screen reader
// does: the character count and the line at offset.
double LineReadMilliseconds(TForm1& form, double fraction) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form.MemoOut);
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    if (!text)
        return -1;
    QElapsedTimer timer;
    timer.start();
    int start = 0, end = 0;
    const QString line = text->textAtOffset(static_cast<int>(text->characterCount() * fraction),
                                            QAccessible::LineBoundary, &start, &end);
    const double ms = Milliseconds(timer);
    return line.isEmpty() || end - start != line.size() ? -2 : ms;
}

// The first read of a line in the middle, and the slowest of a few more.
std::pair<double, double> LineReads(TForm1& form) {
    const double first = LineReadMilliseconds(form, 0.5);
    double slowest = 0;
    for (const double fraction : {0.1, 0.3, 0.7, 0.9, 0.5})
        slowest = std::max(slowest, LineReadMilliseconds(form, fraction));
    return {first, slowest};
}

// Another program pastes the clipboard (into wc, which counts the bytes); this one serves
// it meanwhile. Returns the time, or a negative number when there is no such program or
// it got other bytes.
double PasteMilliseconds(qint64 expectedBytes) {
    if (QGuiApplication::platformName() != "xcb" ||
        QStandardPaths::findExecutable("xclip").isEmpty())
        return -1;
    QProcess paste;
    QEventLoop loop;
    QObject::connect(&paste, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    paste.start("sh", {"-c", "xclip -o -selection clipboard | wc -c"});
    loop.exec();
    const double ms = Milliseconds(timer);
    return paste.readAllStandardOutput().trimmed().toLongLong() == expectedBytes ? ms : -2;
}

// quarvel-cli (beside this program's build folder) on the same file, into another listing.
double CliMilliseconds(const QString& input, const QString& listing) {
    QProcess cli;
    QElapsedTimer timer;
    timer.start();
    cli.start(QCoreApplication::applicationDirPath() + "/../cli/quarvel-cli",
              {"-o", listing, input});
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
        return -1;
    const double ms = Milliseconds(timer);
    QFile::remove(listing);
    return ms;
}

// Converts again and presses Esc once cancelNow says so; the time from the Esc until the
// window is idle.
double CancelMilliseconds(TForm1& form,
                          const std::function<bool(const QElapsedTimer&)>& cancelNow) {
    QElapsedTimer started, cancelled;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!cancelled.isValid() && form.Converting() && cancelNow(started)) {
            cancelled.start();
            QTest::keyClick(&form, Qt::Key_Escape);
        }
    });
    poll.setTimerType(Qt::PreciseTimer);
    poll.start(1);
    started.start();
    QTest::mouseClick(form.btnSelect, Qt::LeftButton);
    WaitUntilIdle(form);
    return cancelled.isValid() ? Milliseconds(cancelled) : -1;
}

} // namespace

int main(int argc, char** argv) {
    quarvel::TakeLargeBlocksInHugePages(argv); // as the window does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<int> sizesMB;
    bool reader = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--reader")
            reader = true;
        else
            sizesMB.push_back(std::atoi(argv[i]));
    }
    if (sizesMB.empty())
        sizesMB = {10, 100};
    int qtArgc = 1;
    TApplication application(qtArgc, argv, [](QMessageBox& box) {
        std::fprintf(stderr, "error: %s\n", qPrintable(box.text()));
    });
    QElapsedTimer waited;
    waited.start();
    while (reader && !QAccessible::isActive() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    std::printf("assistive technology %s\n", QAccessible::isActive() ? "listening" : "absent");
    QTemporaryDir folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));

    QString input;
    TForm1 form([&input](QFileDialog& dialog) {
        dialog.selectFile(input);
        return true;
    });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    QFile loadAverage("/proc/loadavg");
    if (loadAverage.open(QIODevice::ReadOnly))
        std::printf("load average before the runs: %s\n",
                    loadAverage.readLine().split(' ').mid(0, 3).join(' ').constData());
    std::printf("%s platform; targets: saved 1.5x cli, shown 2.5x cli, first text 0.3 s, gap 50 "
                "ms (copy included), Esc 200 ms, peak 1.3x the listing, line 50 ms\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("%6s %8s %7s %15s %15s %7s %6s %8s %8s %8s %7s %7s %8s %9s %7s %9s %8s\n", "input",
                "listing", "cli", "saved", "shown", "first", "gap", "esc 0.3s", "esc mid",
                "sel-all", "copy", "paste", "peak", "peak+copy", "key", "line 1st", "line");
    for (const int mb : sizesMB) {
        input = folder.filePath(QString("input-%1MB.bin").arg(mb));
        if (!WriteRandomFile(input, qint64(mb) * 1000 * 1000))
            return 1;
        const double cliMs = CliMilliseconds(input, folder.filePath("cli.hex"));

        double loadMs, gapMs;
        Moments moments;
        {
            GapMeter gaps;
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(form.btnSelect, Qt::LeftButton);
            moments = WaitUntilIdle(form, &timer, input + ".hex");
            ShowNow(form);
            loadMs = Milliseconds(timer);
            gapMs = gaps.LongestMs();
        }
        const double peak = PeakMiB();
        const qint64 listingBytes = form.MemoOut->Bytes().size();
        const auto [firstLineMs, lineMs] = LineReads(form);
        const double keyMs = KeyMilliseconds(form);
        const double selectAllMs = KeyChordMilliseconds(form, Qt::Key_A);
        const double copyMs = KeyChordMilliseconds(form, Qt::Key_C);
        const double pasteMs = PasteMilliseconds(form.MemoOut->Bytes().size());
        const double peakWithCopy = PeakMiB();
        QApplication::clipboard()->clear();

        // Again, cancelled with Esc: 0.3 s after the start, and a third of the way through
        // (for a long listing, after its save: Esc then stops the showing).
        const double early = CancelMilliseconds(
            form, [](const QElapsedTimer& started) { return started.elapsed() >= 300; });
        const double middle = CancelMilliseconds(
            form, [&](const QElapsedTimer& started) { return started.elapsed() >= loadMs / 3; });
        char paste[16] = "n/a";
        if (pasteMs >= 0)
            std::snprintf(paste, sizeof paste, "%.2f s", pasteMs / 1000);
        else if (pasteMs < -1)
            std::snprintf(paste, sizeof paste, "WRONG");
        char saved[32], shown[32];
        std::snprintf(saved, sizeof saved, "%.2f s (%.1fx)", moments.savedMs / 1000,
                      moments.savedMs / cliMs);
        std::snprintf(shown, sizeof shown, "%.2f s (%.1fx)", loadMs / 1000, loadMs / cliMs);
        std::printf("%3d MB %5.0f MB %5.2f s %15s %15s %5.2f s %3.0f ms %5.0f ms %5.0f ms %5.1f ms "
                    "%5.2f s %7s %4.0f MiB %5.0f MiB %4.2f ms %6.1f ms %5.2f ms\n",
                    mb, listingBytes / 1e6, cliMs / 1000, saved, shown, moments.firstTextMs / 1000,
                    gapMs, early, middle, selectAllMs, copyMs / 1000, paste, peak, peakWithCopy,
                    keyMs, firstLineMs, lineMs);
        std::fflush(stdout);
        QFile::remove(input);
        QFile::remove(input + ".hex");
    }

    // A FIFO no program writes to: the conversion waits until cancelled.
    input = folder.filePath("fifo");
    if (::mkfifo(QFile::encodeName(input).constData(), 0600) != 0)
        return 1;
    QElapsedTimer cancelled;
    QTimer::singleShot(500, &form, [&] {
        cancelled.start();
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    QTest::mouseClick(form.btnSelect, Qt::LeftButton);
    WaitUntilIdle(form);
    std::printf("cancel while waiting on a FIFO without a writer: %.0f ms\n",
                cancelled.isValid() ? Milliseconds(cancelled) : -1.0);
    return 0;
}
