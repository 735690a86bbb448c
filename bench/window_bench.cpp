// Converts random files through the window on the offscreen platform and prints, per
// input size, the time until the listing is shown and saved, the peak memory so far and
// the time of one typed key at the end of the listing.
//   window_bench [MB...]   (default: 10 100)
#include "app/Unit1.h"
#include "app/application.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>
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
    std::mt19937_64 random(42);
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

// Lets the window handle what is pending and paints MemoOut now.
void ShowNow(TForm1& form) {
    QCoreApplication::processEvents();
    form.MemoOut->viewport()->repaint();
}

double Milliseconds(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<int> sizesMB;
    for (int i = 1; i < argc; ++i)
        sizesMB.push_back(std::atoi(argv[i]));
    if (sizesMB.empty())
        sizesMB = {10, 100};
    int qtArgc = 1;
    TApplication application(qtArgc, argv, [](QMessageBox& box) {
        std::fprintf(stderr, "error: %s\n", qPrintable(box.text()));
    });

    QTemporaryDir folder;
    QString input;
    TForm1 form([&input](QFileDialog& dialog) {
        dialog.selectFile(input);
        return true;
    });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    std::printf("%8s %10s %12s %10s %12s %10s\n", "input", "lines", "listing", "shown+saved",
                "peak RSS", "key");
    for (const int mb : sizesMB) {
        input = folder.filePath(QString("input-%1MB.bin").arg(mb));
        if (!WriteRandomFile(input, qint64(mb) * 1000 * 1000))
            return 1;

        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(form.btnSelect, Qt::LeftButton);
        ShowNow(form);
        const double loadMs = Milliseconds(timer);
        const double peak = PeakMiB();
        const double keyMs = KeyMilliseconds(form);

        std::printf("%6d MB %10d %9.0f MB %9.2f s %8.0f MiB %7.2f ms\n", mb,
                    form.MemoOut->Lines().Count(), QFileInfo(input + ".hex").size() / 1e6,
                    loadMs / 1000, peak, keyMs);
        std::fflush(stdout);
        QFile::remove(input);
        QFile::remove(input + ".hex");
    }
    return 0;
}
