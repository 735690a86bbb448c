// The window on the offscreen platform. The file dialog and the error box are answered
// through their seams, so no modal is ever left waiting.
#include "app/Unit1.h"
#include "app/application.h"
#include "app/memo.h"
#include "engine/listing.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "tests/expected_listing.h"
#include "tests/test_files.h"
#include "tests/text_area_cases.h"

#include <QAccessible>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// What the error box would have shown.
struct ShownBox {
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString title;
    QString text;
    QString status; // the window's status strip behind the box
};
std::vector<ShownBox> shownBoxes;

void RecordBox(QMessageBox& box) {
    shownBoxes.push_back({box.icon(), box.standardButtons(), box.windowTitle(), box.text(),
                          Form1 ? Form1->lblStatus->toolTip() : QString()});
}

// What the file dialog showed when it opened, and how the user answers it.
struct DialogTurn {
    QString answer; // empty: the user cancels
    QString shownPath;
    QString shownFolder{};
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray Counting(int size) {
    return QByteArray::fromStdString(quarvel::test::Sequence(size));
}

// Generated inputs come from one fixed seed, which a failing test prints.
constexpr std::uint32_t kRandomSeed = 7;

QByteArray Random(int size) {
    return QByteArray::fromStdString(quarvel::test::RandomBytes(size, kRandomSeed));
}

// The listing of the file at path, from the tests' builder: its lines as MemoOut holds
// them (UTF-8, LF between lines), and the listing file (Windows-1252, CR LF after each).
struct Listing {
    std::string text;
    QByteArray file;
};
Listing ListingOf(const QString& path) {
    const std::string name = QFileInfo(path).fileName().toStdString();
    const std::string bytes = ReadAll(path).toStdString();
    Listing listing;
    listing.text = quarvel::test::Joined(quarvel::test::ListingLines(name, bytes), "\n");
    listing.text.pop_back();
    listing.file =
        QByteArray::fromStdString(quarvel::test::ExpectedListing(quarvel::ToAnsi(name), bytes));
    return listing;
}

// The listing of 17 bytes 0 to 16 in a file named name, as the text area holds it (the
// README's example, for data.bin).
QByteArray SeventeenBytesListing(const QByteArray& name) {
    return ";" + name +
           "_0:\n"
           "CDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,"
           "_\n"
           "\t0x10";
}

// A FIFO with the test as its writer: a conversion that lasts until the test lets it end.
class Fifo {
public:
    explicit Fifo(const QString& path) : path_(QFile::encodeName(path)) {}
    ~Fifo() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Makes the FIFO and, when connect is set, connects to it as its writer (read-write,
    // so that it need not wait for a reader).
    bool Make(bool connect = true) {
        if (::mkfifo(path_.constData(), 0600) != 0)
            return false;
        if (connect)
            fd_ = ::open(path_.constData(), O_RDWR);
        return !connect || fd_ >= 0;
    }

    // Writes bytes and hangs up, which ends the reader's input.
    bool Feed(const QByteArray& bytes) {
        const bool written = Write(bytes);
        HangUp();
        return written;
    }

    bool Write(const QByteArray& bytes) {
        return ::write(fd_, bytes.constData(), bytes.size()) == bytes.size();
    }

    // Whether a reader other than the test has opened the FIFO: the window's conversion
    // then waits on it. (Bytes written before that would be lost when the test hangs up.)
    bool ReaderWaits() const {
        int opened = 0;
        for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System))
            opened += fd.symLinkTarget() == QFile::decodeName(path_);
        return opened > (fd_ >= 0 ? 1 : 0);
    }

    // Connects if not connected yet (a reader is there), and hangs up.
    void HangUp() {
        if (fd_ < 0)
            fd_ = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    const QByteArray path_;
    int fd_ = -1;
};

QSettings DialogSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Quarvel", "quarvel");
}

// Sends a drag of mime onto widget and then drops it; tells whether each was accepted.
std::pair<bool, bool> DragAndDrop(QWidget* widget, QMimeData& mime) {
    const QPoint middle = widget->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(widget, &enter);
    QDropEvent drop(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(widget, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

const QRect kButtonGeometry(8, 8, 147, 25);
const QRect kMemoGeometry(8, 39, 585, 628);

// Looks at ready() before each event the event loop itself dispatches (so never in the
// middle of a handler), and runs action once, the first time it holds.
class ActWhenReady : public QObject {
public:
    ActWhenReady(QObject* parent, std::function<bool()> ready, std::function<void()> action)
        : QObject(parent), ready_(std::move(ready)), action_(std::move(action)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool fromTheLoop =
            event->type() == QEvent::Timer || event->type() == QEvent::MetaCall;
        if (!action_ || !fromTheLoop || !ready_())
            return QObject::eventFilter(watched, event);
        qApp->removeEventFilter(this);
        std::exchange(action_, nullptr)();
        deleteLater();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> ready_;
    std::function<void()> action_;
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowLayout();
    void windowFitsASmallWorkArea();
    void pickedFileIsListedAndSaved_data();
    void pickedFileIsListedAndSaved();
    void cancelChangesNothing();
    void missingFileShowsErrorBox();
    void failedSaveKeepsListing_data();
    void failedSaveKeepsListing();
    void secondConversionReplacesFirst();
    void typedTextIsNeverSaved();
    void resizingKeepsControlsInPlace_data();
    void resizingKeepsControlsInPlace();
    void dialogReopensWithLastPath_data();
    void dialogReopensWithLastPath();
    void inputMethodSeesCaretLine();
    void conversionKeepsHandlingEvents();
    void noSecondConversionStartsDuringOne();
    void cancelSavesNothing_data();
    void cancelSavesNothing();
    void cancelWhileWaitingOnFifo_data();
    void cancelWhileWaitingOnFifo();
    void closingDuringConversionCancelsIt();
    void cancelAfterTheSaveStopsTheShowing();
    void savedListingIsReported();
    void tabMovesFocusBothWays();
    void keyPressesFocusedButton_data();
    void keyPressesFocusedButton();
    void ctrlOOpensDialog_data();
    void ctrlOOpensDialog();
    void focusedButtonShowsFocus();
    void droppedFilesAreConverted();
    void progressCountsWhatAStreamGave();
    void dropIsTakenAsCopy();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void quickSuccessiveDropsConvertOnce();
    void filesInTurnSayWhichAndGoOnAfterAFailure();
    void stripKeepsTheVerdictWhole();
    void cancelStopsTheFilesQueued();
    void textAreaOutOfMemoryStillSaves();
    void otherDropsAreRefused_data();
    void otherDropsAreRefused();
    void foldersDroppedAreNamed();
    void droppedPathWithANulIsRefused();
    void dialogFileSurvivesRestart_data();
    void dialogFileSurvivesRestart();
    void movingIntoTheRoomKeepsTheView_data();
    void movingIntoTheRoomKeepsTheView();
    void selectAllAndCopy();
    void copyIsTheTextAsSelected();
    void labelsShownAreTheFilesAndSaySo();

private:
    QString MakeFile(const QString& name, const QByteArray& bytes);
    // A file of 300 MB of zeros, made at once (sparse): its listing is saved at the engine's
    // pace, far later than its first text arrives, so a conversion of it still runs then.
    QString MakeLongFile(const QString& name);
    // Clicks the button, answers the dialog with answer (empty: cancel) and waits until
    // the conversion has ended.
    void ClickSelect(const QString& answer);
    void WaitUntilIdle();
    std::string MemoText() const { return std::string(form_->MemoOut->Bytes()); }
    QStringList FolderEntries() const {
        return QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // Runs action once ready() holds, looking before each timer or queued call the event
    // loop hands out: a user acting while a conversion runs. (Not on a timer of its own:
    // while queued calls keep coming, the loop holds timers back, and a whole listing
    // may be shown before one fires.)
    void When(std::function<bool()> ready, std::function<void()> action);
    // Runs action as soon as the text area holds part of a listing.
    void WhenListingArrives(std::function<void()> action) {
        When([this] { return form_->MemoOut->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) > 0; },
             std::move(action));
    }
    // Converts a 16 MB input, doing action once its listing starts to arrive; the earlier
    // listing in its place must stay as it was.
    void ConvertBigFileAnd(std::function<void()> action);

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TForm1> form_;
    std::vector<DialogTurn> turns_;
};

void WindowTest::init() {
    DialogSettings().clear();
    shownBoxes.clear();
    turns_.clear();
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    form_ = std::make_unique<TForm1>([this](QFileDialog& dialog) {
        DialogTurn& turn = turns_.back();
        turn.shownPath = dialog.selectedFiles().value(0);
        turn.shownFolder = dialog.directory().absolutePath();
        turn.fileMode = dialog.fileMode();
        turn.acceptMode = dialog.acceptMode();
        if (turn.answer.isEmpty())
            return false;
        dialog.selectFile(turn.answer); // as if typed into the name field
        return true;
    });
    Form1 = form_.get();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void WindowTest::cleanup() {
    if (QTest::currentTestFailed())
        qWarning("Generated inputs came from seed %u", kRandomSeed);
    Form1 = nullptr;
    form_.reset();
    folder_.reset();
}

QString WindowTest::MakeLongFile(const QString& name) {
    const QString path = folder_->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(300'000'000))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

QString WindowTest::MakeFile(const QString& name, const QByteArray& bytes) {
    const QString path = folder_->filePath(name);
    WriteAll(path, bytes);
    return path;
}

void WindowTest::ClickSelect(const QString& answer) {
    DialogTurn turn;
    turn.answer = answer;
    turns_.push_back(turn);
    QTest::mouseClick(form_->btnSelect, Qt::LeftButton);
    WaitUntilIdle();
}

void WindowTest::WaitUntilIdle() {
    QTRY_VERIFY_WITH_TIMEOUT(!form_->Converting(), 60'000);
}

void WindowTest::windowLayout() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Quarvel converter"));
    QCOMPARE(form_->size(), QSize(601, 675));
    QCOMPARE(form_->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(form_->font().pointSize(), 8);
    QCOMPARE(form_->btnSelect->text(), QStringLiteral("Select file..."));
    QCOMPARE(form_->btnSelect->geometry(), kButtonGeometry);
    QCOMPARE(form_->MemoOut->geometry(), kMemoGeometry);

    TMemo* memo = form_->MemoOut;
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->wrapMode(), QsciScintilla::WrapNone);
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETHSCROLLBAR), 0L);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(memo->text().isEmpty());
    QVERIFY(!form_->btnCancel->isVisible()); // shown only while a conversion runs
    QVERIFY(!form_->progressBar->isVisible());
    QVERIFY(form_->lblStatus->text().isEmpty());
    QVERIFY(form_->btnCancel->geometry().top() >= kButtonGeometry.top());
    QVERIFY(form_->progressBar->geometry().bottom() < kMemoGeometry.top()); // beside the button
}

// A work area too low for the window: the window takes its height, and the text area
// shrinks with it; a wide enough work area keeps the width.
void WindowTest::windowFitsASmallWorkArea() {
    form_->move(500, 300);
    form_->FitInto(QRect(0, 0, 800, 600));
    QCOMPARE(form_->frameGeometry(), QRect(195, 0, 605, 600)); // a frame 2 pixels wide here
    QCOMPARE(form_->MemoOut->geometry(), QRect(8, 39, 585, 549));
    QCOMPARE(form_->btnSelect->geometry(), kButtonGeometry);
    form_->resize(601, 675); // and back to the designed size
    QCOMPARE(form_->MemoOut->geometry(), kMemoGeometry);
}

void WindowTest::pickedFileIsListedAndSaved_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("listing"); // as the text area holds it; empty: the engine's
    QTest::newRow("17 bytes, the README's example")
        << "data.bin" << Counting(17) << SeventeenBytesListing("data.bin");
    QTest::newRow("empty") << "empty.bin" << QByteArray() << QByteArray();
    QTest::newRow("one byte") << "a.bin" << QByteArray("A") << QByteArray();
    QTest::newRow("16 bytes") << "data.bin" << Counting(16) << QByteArray();
    QTest::newRow("129 bytes") << "data.bin" << Counting(129) << QByteArray();
    QTest::newRow("every byte value") << "all.bin" << Counting(256) << QByteArray();
    QTest::newRow("spaces and dots") << "my rom.v1.2.bin" << Counting(40) << QByteArray();
    QTest::newRow("name outside ASCII") << "caf\u00e9 \u20ac.bin" << Counting(20) << QByteArray();
    // A listing of about 1.6 MB: it reaches the text area in several chunks, all but its
    // first MiB in the room made for it.
    QTest::newRow("several chunks") << "big.bin" << Random(300'000) << QByteArray();
}

void WindowTest::pickedFileIsListedAndSaved() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, listing);
    const QString path = MakeFile(name, bytes);
    Listing expected = ListingOf(path);
    if (!listing.isEmpty()) {
        expected.text = listing.toStdString();
        expected.file = QByteArray(listing).replace("\n", "\r\n") + "\r\n";
    }

    ClickSelect(path);

    QCOMPARE(shownBoxes.size(), 0u);
    QCOMPARE(MemoText(), expected.text);
    QCOMPARE(ReadAll(path + ".hex"), expected.file);
    QVERIFY(!form_->MemoOut->isUndoAvailable()); // no history holding a second listing
}

void WindowTest::cancelChangesNothing() {
    const QString path = MakeFile("data.bin", Counting(40));
    ClickSelect(path);
    QTest::keyClicks(form_->MemoOut, "typed");
    const std::string text = MemoText();
    const QByteArray saved = ReadAll(path + ".hex");
    const QStringList entries = FolderEntries();

    ClickSelect(QString());

    QCOMPARE(turns_.size(), 2u);
    QCOMPARE(MemoText(), text);
    QCOMPARE(ReadAll(path + ".hex"), saved);
    QCOMPARE(FolderEntries(), entries);
    QCOMPARE(shownBoxes.size(), 0u);
}

void WindowTest::missingFileShowsErrorBox() {
    const QString present = MakeFile("present.bin", Counting(40));
    ClickSelect(present);
    const QStringList entries = FolderEntries();
    const QString missing = folder_->filePath("missing.bin");

    ClickSelect(missing);

    QCOMPARE(shownBoxes.size(), 1u);
    const ShownBox& box = shownBoxes.front();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.title, QStringLiteral("window_tests")); // this executable's name
    QCOMPARE(box.text, QStringLiteral("File not found."));
    QCOMPARE(MemoText(), std::string());
    QCOMPARE(FolderEntries(), entries);

    // The window waits for the next click and converts as before.
    ClickSelect(present);
    QCOMPARE(shownBoxes.size(), 1u);
    QCOMPARE(MemoText(), ListingOf(present).text);
}

void WindowTest::failedSaveKeepsListing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folderInTheWay");
    // Found when the finished listing is put in place.
    QTest::newRow("a folder has the listing's name") << "data.bin" << true;
    // Found at once, before the first line: the listing's name is one byte too long.
    QTest::newRow("listing name too long") << QString(251, 'n') + ".bin" << false;
}

// The listing file is written as the lines are made, but a failure to save it is
// reported only at the end: the whole listing still reaches the text area.
void WindowTest::failedSaveKeepsListing() {
    QFETCH(QString, name);
    QFETCH(bool, folderInTheWay);
    const QString path = MakeFile(name, Random(300'000));
    const Listing expected = ListingOf(path);
    if (folderInTheWay)
        QVERIFY(QDir(folder_->path()).mkdir(name + ".hex"));

    ClickSelect(path);

    QCOMPARE(shownBoxes.size(), 1u);
    const QString text = shownBoxes.front().text;
    QVERIFY2(text.startsWith("Cannot create file \"" + path + ".hex\". "), qPrintable(text));
    QVERIFY2(text.endsWith('.'), qPrintable(text));
    QCOMPARE(MemoText(), expected.text);
}

void WindowTest::secondConversionReplacesFirst() {
    const QString first = MakeFile("first.bin", Random(300'000));
    const QString second = MakeFile("second.bin", Counting(17));
    const Listing expected = ListingOf(second);
    ClickSelect(first);

    ClickSelect(second);

    QCOMPARE(MemoText(), expected.text);
    QCOMPARE(ReadAll(second + ".hex"), expected.file);
}

void WindowTest::typedTextIsNeverSaved() {
    const QString first = MakeFile("first.bin", Counting(40));
    const QString second = MakeFile("second.bin", Counting(20));
    const Listing expectedFirst = ListingOf(first);
    const Listing expectedSecond = ListingOf(second);
    ClickSelect(first);
    TMemo* memo = form_->MemoOut;
    memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(memo, "typed");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "more");
    QCOMPARE(MemoText(), expectedFirst.text + "typed\nmore");
    QVERIFY(memo->isUndoAvailable()); // typing is undoable again after a conversion

    ClickSelect(second);

    QCOMPARE(MemoText(), expectedSecond.text);
    QCOMPARE(ReadAll(second + ".hex"), expectedSecond.file);
    QCOMPARE(ReadAll(first + ".hex"), expectedFirst.file);
}

// The controls stay where they are; the text area shrinks with a smaller window, so that
// its scroll bars stay in reach, and never grows.
void WindowTest::resizingKeepsControlsInPlace_data() {
    QTest::addColumn<QSize>("size"); // empty: maximised
    QTest::addColumn<QRect>("memo");
    QTest::newRow("larger") << QSize(1000, 900) << kMemoGeometry;
    QTest::newRow("smaller") << QSize(300, 200) << QRect(8, 39, 284, 153);
    QTest::newRow("maximised") << QSize() << kMemoGeometry;
}

void WindowTest::resizingKeepsControlsInPlace() {
    QFETCH(QSize, size);
    if (size.isEmpty()) {
        form_->showMaximized();
        QTRY_VERIFY(form_->isMaximized());
    } else {
        form_->resize(size);
        QTRY_COMPARE(form_->size(), size);
    }
    QFETCH(QRect, memo);
    QCOMPARE(form_->btnSelect->geometry(), kButtonGeometry);
    QCOMPARE(form_->MemoOut->geometry(), memo);
}

void WindowTest::dialogReopensWithLastPath_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("after a conversion") << true;
    QTest::newRow("after a failed conversion") << false;
}

void WindowTest::dialogReopensWithLastPath() {
    QFETCH(bool, fileExists);
    const QString path = folder_->filePath("chosen.bin");
    if (fileExists)
        WriteAll(path, Counting(3));

    ClickSelect(path);
    ClickSelect(QString());
    ClickSelect(QString());

    QCOMPARE(turns_.size(), 3u);
    QCOMPARE(turns_[0].fileMode, QFileDialog::AnyFile); // a typed name need not exist
    QCOMPARE(turns_[0].acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(turns_[1].shownPath, path);
    QCOMPARE(turns_[2].shownPath, path); // a cancel forgets nothing
    QCOMPARE(form_->OpenDialog1.FileName, path);
}

void WindowTest::inputMethodSeesCaretLine() {
    const QString path = MakeFile("data.bin", Counting(33));
    ClickSelect(path);
    TMemo* memo = form_->MemoOut;
    memo->setCursorPosition(1, 5);

    const QString line = "CDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,"
                         "0x0D,0x0E,0x0F,_"; // the second line
    QCOMPARE(memo->inputMethodQuery(Qt::ImSurroundingText).toString(), line);
    QCOMPARE(memo->inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    QCOMPARE(memo->inputMethodQuery(Qt::ImTextBeforeCursor).toString(), line.left(5));
}

void WindowTest::When(std::function<bool()> ready, std::function<void()> action) {
    qApp->installEventFilter(new ActWhenReady(form_.get(), std::move(ready), std::move(action)));
}

void WindowTest::ConvertBigFileAnd(std::function<void()> action) {
    const QString path = MakeLongFile("big.bin");
    const QByteArray earlier = "an earlier listing\r\n";
    WriteAll(path + ".hex", earlier);
    const QStringList entries = FolderEntries();
    WhenListingArrives(std::move(action));

    ClickSelect(path);

    QCOMPARE(shownBoxes.size(), 0u); // a cancel is no error
    QCOMPARE(MemoText(), std::string());
    QCOMPARE(ReadAll(path + ".hex"), earlier);
    QCOMPARE(FolderEntries(), entries); // no temporary file left either
    QVERIFY(!form_->Converting());
    QCOMPARE(form_->lblStatus->toolTip(), QStringLiteral("Cancelled: nothing saved"));
}

void WindowTest::conversionKeepsHandlingEvents() {
    const QString path = folder_->filePath("stream");
    Fifo fifo(path);
    QVERIFY(fifo.Make());
    int ticks = 0;
    bool busyWindowSeen = false, fed = false;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        if (!form_->Converting() || !fifo.ReaderWaits())
            return;
        if (++ticks == 1)
            busyWindowSeen = form_->Converting() && !form_->btnSelect->isEnabled() &&
                             form_->btnCancel->isVisible() && form_->MemoOut->isReadOnly() &&
                             form_->progressBar->isVisible();
        // The reader waits, and the window says for what, before anything is fed.
        if (ticks >= 5 && !fed && form_->progressBar->text() == "Waiting for data from stream") {
            fed = true;
            QVERIFY(fifo.Feed(Counting(17)));
        }
    });
    ticker.start(10);

    ClickSelect(path);

    QVERIFY(ticks >= 5);
    QVERIFY(busyWindowSeen);
    QCOMPARE(MemoText(), SeventeenBytesListing("stream").toStdString());
    QCOMPARE(ReadAll(path + ".hex"),
             SeventeenBytesListing("stream").replace("\n", "\r\n") + "\r\n");
    QVERIFY(form_->btnSelect->isEnabled());
    QVERIFY(!form_->btnCancel->isVisible());
    QVERIFY(!form_->MemoOut->isReadOnly());
}

void WindowTest::noSecondConversionStartsDuringOne() {
    const QString path = folder_->filePath("stream");
    Fifo fifo(path);
    QVERIFY(fifo.Make());
    const QString other = MakeFile("other.bin", Counting(3));
    std::pair<bool, bool> dropped{true, true};
    When([&] { return form_->Converting() && fifo.ReaderWaits(); },
         [&] {
             QTest::mouseClick(form_->btnSelect, Qt::LeftButton);
             QTest::keyClick(form_.get(), Qt::Key_O, Qt::ControlModifier);
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(other)});
             dropped = DragAndDrop(form_.get(), mime);
             QVERIFY(fifo.Feed(Counting(17)));
         });

    ClickSelect(path);
    QTest::qWait(50); // anything queued would run now

    QCOMPARE(turns_.size(), 1u);
    QCOMPARE(dropped, std::make_pair(false, false));
    QCOMPARE(MemoText(), SeventeenBytesListing("stream").toStdString());
    QVERIFY(!QFile::exists(other + ".hex"));
}

void WindowTest::cancelSavesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel clicked") << "click";
    QTest::newRow("Esc on the focused Cancel") << "Esc";
    QTest::newRow("Esc in the text area") << "Esc in text";
}

void WindowTest::cancelSavesNothing() {
    QFETCH(QString, how);
    QString progress;
    ConvertBigFileAnd([&] {
        progress = form_->progressBar->text();
        if (how == "click") {
            QTest::mouseClick(form_->btnCancel, Qt::LeftButton);
        } else if (how == "Esc") {
            QCOMPARE(QApplication::focusWidget(), form_->btnCancel);
            QTest::keyClick(form_->btnCancel, Qt::Key_Escape);
        } else {
            form_->MemoOut->setFocus();
            QTest::keyClick(form_->MemoOut, Qt::Key_Escape);
        }
    });
    QVERIFY2(progress.endsWith('%'), qPrintable(progress)); // of the file's size
}

void WindowTest::cancelWhileWaitingOnFifo_data() {
    QTest::addColumn<bool>("writerConnected");
    QTest::newRow("no writer yet") << false;
    QTest::newRow("a writer that sends nothing") << true;
}

// The engine stops waiting when cancelled. Should it not, the test hangs up after a
// while, which ends the wait, instead of leaving the test hanging.
void WindowTest::cancelWhileWaitingOnFifo() {
    QFETCH(bool, writerConnected);
    const QString path = folder_->filePath("stream");
    Fifo fifo(path);
    QVERIFY(fifo.Make(writerConnected));
    const QStringList entries = FolderEntries();
    bool stoppedByHangUp = false;
    When([&] { return form_->Converting() && fifo.ReaderWaits(); },
         [&] {
             QTest::keyClick(form_->btnCancel, Qt::Key_Escape);
             QTimer::singleShot(3000, form_.get(), [&] {
                 stoppedByHangUp = form_->Converting();
                 if (stoppedByHangUp)
                     fifo.HangUp();
             });
         });

    ClickSelect(path);

    QVERIFY(!stoppedByHangUp);
    QCOMPARE(shownBoxes.size(), 0u);
    QCOMPARE(MemoText(), std::string());
    QCOMPARE(FolderEntries(), entries);
    QVERIFY(!form_->Converting());
}

void WindowTest::closingDuringConversionCancelsIt() {
    ConvertBigFileAnd([&] { form_->close(); });
    QVERIFY(!form_->isVisible());
}

// The listing is in place while the text area still has tens of megabytes to show: Esc
// then stops the showing at once, and Cancel goes, as nothing is left to stop. (The
// window waits at its first text until the save: the listing, 13 MB, fits in what the
// text area is handed ahead.)
void WindowTest::cancelAfterTheSaveStopsTheShowing() {
    const QString path = MakeFile("big.bin", Random(2'500'000));
    const QByteArray earlier = "an earlier listing\r\n";
    WriteAll(path + ".hex", earlier);
    const auto saved = [&] { return QFileInfo(path + ".hex").size() != earlier.size(); };
    std::size_t shownAtEsc = 0;
    bool cancelGone = false;
    WhenListingArrives([&] {
        QDeadlineTimer deadline(60'000);
        while (!saved() && !deadline.hasExpired())
            std::this_thread::yield();
        QCOMPARE(QApplication::focusWidget(), form_->btnCancel);
        QTest::keyClick(form_->btnCancel, Qt::Key_Escape);
        shownAtEsc = MemoText().size();
        cancelGone = form_->Converting() && !form_->btnCancel->isVisible() &&
                     QApplication::focusWidget() == form_->MemoOut;
    });

    ClickSelect(path);

    QCOMPARE(form_->lblStatus->toolTip(),
             "Saved " + path + ".hex (13,487,427 bytes); not all of it is shown: Cancelled");
    QVERIFY(cancelGone);
    QVERIFY(shownAtEsc > 0);
    QCOMPARE(MemoText().size(), shownAtEsc); // nothing more after the Esc
    QVERIFY(ReadAll(path + ".hex") == ListingOf(path).file);
    QCOMPARE(QApplication::focusWidget(), form_->btnSelect);
    QCOMPARE(shownBoxes.size(), 0u);
}

void WindowTest::savedListingIsReported() {
    const QString path = MakeFile("data.bin", Counting(1000));
    ClickSelect(path);
    QCOMPARE(form_->lblStatus->toolTip(), "Saved " + path + ".hex (5,381 bytes)");
    QVERIFY(form_->lblStatus->isVisible());

    const QString missing = folder_->filePath("missing.bin");
    ClickSelect(missing);
    QCOMPARE(form_->lblStatus->toolTip(), "Could not convert " + missing + ": File not found.");
    QCOMPARE(shownBoxes.size(), 1u);
    QCOMPARE(shownBoxes.front().status, form_->lblStatus->toolTip()); // behind the box
}

void WindowTest::tabMovesFocusBothWays() {
    const QString path = MakeFile("data.bin", Counting(40));
    ClickSelect(path);
    const std::string text = MemoText();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->btnSelect->setFocus();

    const std::pair<Qt::Key, QWidget*> steps[] = {
        {Qt::Key_Tab, form_->MemoOut},     {Qt::Key_Tab, form_->btnSelect},
        {Qt::Key_Backtab, form_->MemoOut}, {Qt::Key_Backtab, form_->btnSelect},
        {Qt::Key_Backtab, form_->MemoOut}, {Qt::Key_Tab, form_->btnSelect}};
    for (const auto& [key, next] : steps) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QCOMPARE(MemoText(), text); // no tab typed
}

void WindowTest::keyPressesFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void WindowTest::keyPressesFocusedButton() {
    QFETCH(int, key);
    form_->btnSelect->setFocus();
    turns_.push_back(DialogTurn());
    QTest::keyClick(form_->btnSelect, Qt::Key(key));
    QCOMPARE(turns_.back().acceptMode, QFileDialog::AcceptOpen); // the dialog was shown
}

void WindowTest::ctrlOOpensDialog_data() {
    QTest::addColumn<bool>("inTextArea");
    QTest::newRow("on the button") << false;
    QTest::newRow("in the text area") << true;
}

void WindowTest::ctrlOOpensDialog() {
    QFETCH(bool, inTextArea);
    const QString path = MakeFile("data.bin", Counting(17));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QWidget* focus = inTextArea ? static_cast<QWidget*>(form_->MemoOut) : form_->btnSelect;
    focus->setFocus();
    turns_.push_back({path, {}});

    QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
    WaitUntilIdle();

    QCOMPARE(MemoText(), SeventeenBytesListing("data.bin").toStdString());
}

void WindowTest::focusedButtonShowsFocus() {
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->MemoOut->setFocus();
    const QImage unfocused = form_->btnSelect->grab().toImage();
    form_->btnSelect->setFocus(Qt::MouseFocusReason);
    QVERIFY(form_->btnSelect->hasFocus());
    QVERIFY(form_->btnSelect->grab().toImage() != unfocused);
}

void WindowTest::droppedFilesAreConverted() {
    const QString first = MakeFile("first.bin", Counting(40));
    const QString second = MakeFile("data.bin", Counting(17));
    const Listing expectedFirst = ListingOf(first);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});

    QCOMPARE(DragAndDrop(form_.get(), mime), std::make_pair(true, true));

    QTRY_COMPARE(MemoText(), SeventeenBytesListing("data.bin").toStdString());
    QCOMPARE(ReadAll(first + ".hex"), expectedFirst.file);
    QCOMPARE(form_->OpenDialog1.FileName, second); // as if chosen in the dialog
    // The text area takes no drops of its own: anything dropped on it goes to the window.
    QVERIFY(!form_->MemoOut->acceptDrops());
    QVERIFY(!form_->MemoOut->viewport()->acceptDrops());
}

// The progress moves while no text comes: 3 MiB written into a FIFO whose writer stays.
void WindowTest::progressCountsWhatAStreamGave() {
    const QString path = folder_->filePath("stream");
    Fifo fifo(path);
    QVERIFY(fifo.Make());
    QVERIFY(form_->Convert(path));
    QTRY_VERIFY(fifo.ReaderWaits());
    QVERIFY(fifo.Write(QByteArray(3 << 20, 'x')));

    QTRY_COMPARE(form_->progressBar->text(), QStringLiteral("3 MiB read"));
    fifo.HangUp();
    WaitUntilIdle();
    QVERIFY(form_->lblStatus->toolTip().startsWith("Saved " + path + ".hex ("));
}

void WindowTest::namesThatAreNotUtf8_data() {
    QTest::addColumn<bool>("dropped"); // else given as on the command line
    QTest::newRow("on the command line") << false;
    QTest::newRow("dropped") << true;
}

// A name in Latin-1 (e-acute as one byte), as the system has it: converted, not "not found".
void WindowTest::namesThatAreNotUtf8() {
    QFETCH(bool, dropped);
    const std::string path = folder_->path().toStdString() + "/lat\xe9.bin";
    quarvel::test::WriteBytes(path, quarvel::test::Sequence(17));
    if (dropped) {
        QMimeData mime;
        mime.setUrls({QUrl::fromEncoded("file://" +
                                        QByteArray::fromStdString(path).toPercentEncoding("/"))});
        QCOMPARE(DragAndDrop(form_.get(), mime), std::make_pair(true, true));
    } else {
        QVERIFY(form_->ConvertFiles({path}));
    }
    WaitUntilIdle();

    // The dialog keeps the name's bytes, and opens in its folder.
    QCOMPARE(DialogSettings().value("OpenDialog1/FileName").toByteArray().toStdString(), path);
    DialogTurn turn;
    turns_.push_back(turn);
    QTest::mouseClick(form_->btnSelect, Qt::LeftButton);
    QCOMPARE(turns_.back().shownFolder, folder_->path());
    QVERIFY2(!turns_.back().shownPath.contains(QChar::ReplacementCharacter),
             qPrintable(turns_.back().shownPath));

    const bool saved = quarvel::test::Exists(path + ".hex");
    const std::string listing = saved ? quarvel::test::ReadBytes(path + ".hex") : "";
    ::unlink(path.c_str()); // QTemporaryDir removes by names it can decode only
    ::unlink((path + ".hex").c_str());
    QCOMPARE(shownBoxes.size() ? shownBoxes.front().status : QString(), QString());
    QCOMPARE(listing, // the label shows what the code page cannot hold as "?"
             ";lat?.bin_0:\r\n"
             "CDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,"
             "0x0F,_\r\n"
             "\t0x10\r\n");
}

// A drag that proposes a move (Shift held) is still taken as a copy: after a move, the
// program the file came from may delete it.
void WindowTest::dropIsTakenAsCopy() {
    const QString file = MakeFile("data.bin", Counting(17));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const QPoint middle = form_->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(middle, actions, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(form_.get(), &enter);
    QDropEvent drop(middle, actions, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(form_.get(), &drop);
    WaitUntilIdle();

    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(MemoText(), SeventeenBytesListing("data.bin").toStdString());
}

// The second drop comes before the event loop has turned: it is refused, not queued
// into the first conversion.
void WindowTest::quickSuccessiveDropsConvertOnce() {
    const QString first = MakeFile("first.bin", Random(300'000));
    const QString second = MakeFile("second.bin", Counting(17));
    QMimeData firstMime, secondMime;
    firstMime.setUrls({QUrl::fromLocalFile(first)});
    secondMime.setUrls({QUrl::fromLocalFile(second)});

    const auto firstDrop = DragAndDrop(form_.get(), firstMime);
    const auto secondDrop = DragAndDrop(form_.get(), secondMime);
    WaitUntilIdle();

    QCOMPARE(firstDrop, std::make_pair(true, true));
    QCOMPARE(secondDrop, std::make_pair(false, false));
    QCOMPARE(shownBoxes.size(), 0u);
    QCOMPARE(ReadAll(first + ".hex"), ListingOf(first).file);
    QVERIFY(!QFile::exists(second + ".hex"));
}

void WindowTest::filesInTurnSayWhichAndGoOnAfterAFailure() {
    const QString first = MakeFile("first.bin", Random(3'000'000));
    const QString missing = folder_->filePath("nope.bin");
    const QString last = MakeFile("last.bin", Counting(17));
    QString progress;
    WhenListingArrives([&] { progress = form_->progressBar->text(); });

    QVERIFY(form_->ConvertFiles({first.toStdString(), missing.toStdString(), last.toStdString()}));
    WaitUntilIdle();
    QTRY_VERIFY(QFile::exists(last + ".hex"));
    WaitUntilIdle();

    QVERIFY2(progress.startsWith("1 of 3: first.bin  "), qPrintable(progress));
    QCOMPARE(shownBoxes.size(), 1u);
    QCOMPARE(shownBoxes.front().text, QStringLiteral("File not found."));
    QCOMPARE(shownBoxes.front().status, "Could not convert " + missing + ": File not found.");
    QCOMPARE(ReadAll(first + ".hex"), ListingOf(first).file);
    QCOMPARE(MemoText(), SeventeenBytesListing("last.bin").toStdString());
    QCOMPARE(form_->lblStatus->text(),
             QStringLiteral("2 of 3 saved; not converted: nope.bin (File not found)"));
    QCOMPARE(form_->lblStatus->toolTip(),
             "Saved " + first + ".hex (16,233,517 bytes)\n" + "Could not convert " + missing +
                 ": File not found.\nSaved " + last + ".hex (110 bytes)");
}

// The strip reaches across the window; a path too long for it loses its middle, never what
// happened or the byte count, and the tooltip has it all.
void WindowTest::stripKeepsTheVerdictWhole() {
    const QString folder = folder_->filePath(QString(60, 'f'));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/" + QString(60, 'n') + ".bin";
    WriteAll(path, Counting(17));
    const QString bytes = " (166 bytes)";
    const QString whole = "Saved " + path + ".hex" + bytes;
    ClickSelect(path);
    QCOMPARE(form_->lblStatus->toolTip(), whole);

    for (const int width : {300, 601, 1000}) {
        form_->resize(width, 675);
        QTRY_COMPARE(form_->width(), width);
        const QString shown = form_->lblStatus->text();
        QVERIFY2(shown.startsWith("Saved /") && shown.endsWith(bytes) &&
                     shown.contains(QChar(0x2026)),
                 qPrintable(shown));
        QVERIFY(form_->lblStatus->fontMetrics().horizontalAdvance(shown) <=
                form_->lblStatus->width());
        QCOMPARE(form_->lblStatus->geometry().right(), width - 9); // 8 pixels from the edge
    }
    form_->resize(2000, 675);
    QTRY_COMPARE(form_->lblStatus->text(), whole);
}

void WindowTest::cancelStopsTheFilesQueued() {
    const QString big = MakeLongFile("big.bin");
    const QString a = MakeFile("a.bin", Counting(3));
    const QString b = MakeFile("b.bin", Counting(3));
    const QStringList entries = FolderEntries();
    WhenListingArrives([&] { QTest::keyClick(form_.get(), Qt::Key_Escape); });

    QVERIFY(form_->ConvertFiles({big.toStdString(), a.toStdString(), b.toStdString()}));
    WaitUntilIdle();
    QTest::qWait(20); // a next file would start now

    QVERIFY(!form_->Converting());
    QCOMPARE(form_->lblStatus->toolTip(),
             QStringLiteral("Cancelled: nothing saved; 2 more files not converted"));
    QCOMPARE(FolderEntries(), entries);
    QCOMPARE(shownBoxes.size(), 0u);
}

// Too little memory for the text area to hold the listing (an address space limit): the
// showing stops while memory is still left, the listing file is still saved whole, the
// window says why not all is shown, and it is idle again.
void WindowTest::textAreaOutOfMemoryStillSaves() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's own reservations do not fit under an address space limit");
#endif
    const QString path = MakeFile("big.bin", Random(40'000'000));
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
    long pages = 0;
    QVERIFY(std::ifstream("/proc/self/statm") >> pages);
    // Room for about 100 MB more: far less than the listing's 216 MB and twice that
    // while the text area grows.
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (100 << 20);
    QCOMPARE(::setrlimit(RLIMIT_AS, &tight), 0);
    DialogTurn turn;
    turn.answer = path;
    turns_.push_back(turn);
    QTest::mouseClick(form_->btnSelect, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->Converting(), 60'000);
    ::setrlimit(RLIMIT_AS, &saved);

    QCOMPARE(shownBoxes.size(), 0u);
    const QString status = form_->lblStatus->toolTip();
    QVERIFY2(status.startsWith("Saved " + path + ".hex (") &&
                 status.endsWith("; not all of it is shown: too long for the memory left"),
             qPrintable(status));
    QVERIFY(form_->btnSelect->isEnabled());
    QVERIFY(ReadAll(path + ".hex") == ListingOf(path).file);
}

void WindowTest::otherDropsAreRefused_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("text") << "text";
    QTest::newRow("web address") << "web";
    QTest::newRow("file and web address") << "file and web";
}

void WindowTest::otherDropsAreRefused() {
    QFETCH(QString, what);
    const QString file = MakeFile("data.bin", Counting(3));
    QMimeData mime;
    if (what == "text")
        mime.setText(file);
    else if (what == "web")
        mime.setUrls({QUrl("https://example.com/data.bin")});
    else
        mime.setUrls({QUrl::fromLocalFile(file), QUrl("https://example.com/data.bin")});

    QCOMPARE(DragAndDrop(form_.get(), mime), std::make_pair(false, false));
    QTest::qWait(20);

    QCOMPARE(MemoText(), std::string());
    QCOMPARE(FolderEntries(), QStringList{"data.bin"});
}

// A drop with folders in it: its files convert, and the strip names the folders; folders
// alone convert nothing, and the strip says so at once, the listing shown staying.
void WindowTest::foldersDroppedAreNamed() {
    const QString file = MakeFile("data.bin", Counting(3));
    QVERIFY(QDir(folder_->path()).mkdir("photos"));
    const QUrl photos = QUrl::fromLocalFile(folder_->filePath("photos"));
    QMimeData both;
    both.setUrls({QUrl::fromLocalFile(file), photos});
    QCOMPARE(DragAndDrop(form_.get(), both), std::make_pair(true, true));
    WaitUntilIdle();
    QCOMPARE(form_->lblStatus->toolTip(),
             "Saved " + file + ".hex (36 bytes); folder not converted: photos");
    const std::string listing = MemoText();
    QVERIFY(!listing.empty());

    QMimeData alone;
    alone.setUrls({photos});
    QCOMPARE(DragAndDrop(form_.get(), alone), std::make_pair(true, true));
    QCOMPARE(form_->lblStatus->toolTip(), QStringLiteral("Folder not converted: photos"));
    QVERIFY(!form_->Converting());
    QCOMPARE(MemoText(), listing);
    QCOMPARE(FolderEntries(), (QStringList{"data.bin", "data.bin.hex"}));
}

// A dropped URI whose path holds a NUL byte (%00) is refused with a message, never cut
// short there to convert the file its first part names.
void WindowTest::droppedPathWithANulIsRefused() {
    const QString file = MakeFile("d1.bin", Counting(3));
    QMimeData mime;
    mime.setUrls({QUrl(QUrl::fromLocalFile(file).toString() + "%00.evil")});
    QCOMPARE(DragAndDrop(form_.get(), mime), std::make_pair(true, true));
    WaitUntilIdle();
    QCOMPARE(shownBoxes.size(), 1u);
    QCOMPARE(shownBoxes.front().text,
             QStringLiteral("Holds a NUL byte, which no file name can hold."));
    QCOMPARE(form_->lblStatus->toolTip(), "Could not convert " + file +
                                              "\\x00.evil: Holds a NUL byte, which no file "
                                              "name can hold.");
    QCOMPARE(FolderEntries(), QStringList{"d1.bin"});
}

void WindowTest::dialogFileSurvivesRestart_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("UTF-8") << QByteArray("chosen.bin");
    QTest::newRow("not UTF-8") << QByteArray("lat\xe9.bin");
}

// The dialog's last file is kept as its bytes: after a restart the dialog opens on it, or on
// its folder where the dialog cannot show its name as it is.
void WindowTest::dialogFileSurvivesRestart() {
    QFETCH(QByteArray, name);
    const std::string path = folder_->path().toStdString() + "/" + name.toStdString();
    quarvel::test::WriteBytes(path, quarvel::test::Sequence(3));
    QVERIFY(form_->ConvertFiles({path}));
    WaitUntilIdle();
    form_.reset();          // the program ends
    ::unlink(path.c_str()); // QTemporaryDir removes by names it can decode only
    ::unlink((path + ".hex").c_str());

    DialogTurn shown;
    TForm1 restarted([&](QFileDialog& dialog) {
        shown.shownPath = dialog.selectedFiles().value(0);
        shown.shownFolder = dialog.directory().absolutePath();
        return false;
    });
    QTest::mouseClick(restarted.btnSelect, Qt::LeftButton);

    QCOMPARE(restarted.OpenDialog1.FileName, QFile::decodeName(QByteArray::fromStdString(path)));
    QCOMPARE(shown.shownFolder, folder_->path());
    if (name == "chosen.bin")
        QCOMPARE(shown.shownPath, folder_->filePath("chosen.bin"));
    else // a name the dialog would show with U+FFFD leads nowhere
        QVERIFY2(!shown.shownPath.contains(QChar::ReplacementCharacter),
                 qPrintable(shown.shownPath));
}

// The text shown moves into the room made for the listing as the text area shows it: the
// same bytes, lines in view, selection and caret, still read-only without undo history, and
// text appended after it lands at its end (the Win32 text area's test has the same table).
void WindowTest::movingIntoTheRoomKeepsTheView_data() {
    QTest::addColumn<int>("index");
    int index = 0;
    for (const quarvel::test::TextAreaMoveCase& c : quarvel::test::kTextAreaMoveCases)
        QTest::newRow(c.name) << index++;
}

void WindowTest::movingIntoTheRoomKeepsTheView() {
    QFETCH(int, index);
    const quarvel::test::TextAreaMoveCase& c = quarvel::test::kTextAreaMoveCases[index];
    TMemo* memo = form_->MemoOut;
    memo->resize(400, 200); // some lines in view
    memo->setReadOnly(true);
    memo->SetUndoCollection(false);
    const std::string shown = quarvel::test::ShownLines(c.lines, "\n");
    memo->AppendBytes(shown);
    memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, c.anchor, c.caret);
    memo->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, c.firstVisibleLine);
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), c.firstVisibleLine);

    void* room = memo->CreateDocument(1 << 20, 1000);
    QVERIFY(room);
    QVERIFY(memo->MoveToDocument(room));

    QCOMPARE(std::string(memo->Bytes()), shown);
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), c.firstVisibleLine);
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETANCHOR), c.anchor);
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), c.caret);
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETREADONLY), 1L);
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETUNDOCOLLECTION), 0L);
    memo->AppendBytes("more\n");
    QCOMPARE(std::string(memo->Bytes()), shown + "more\n");
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), c.firstVisibleLine);
    QTest::keyClicks(memo, "typed");
    QCOMPARE(std::string(memo->Bytes()), shown + "more\n"); // read-only
}

void WindowTest::selectAllAndCopy() {
    const QString path = MakeFile("data.bin", Random(5000));
    ClickSelect(path);
    const std::string text = MemoText();
    TMemo* memo = form_->MemoOut;
    memo->setFocus();

    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 0L);
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), long(text.size()));
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClicks(memo, "typed over"); // what was copied stays as it was

    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text().toStdString(), text);
    QCOMPARE(copied->data("text/plain").toStdString(), text);
    QCOMPARE(MemoText(), std::string("typed over"));
}

// The clipboard's copy is read from the listing only when a program pastes it: it is still
// exactly what was selected after the text area has moved on to another listing, and a
// part of a line copies as that part.
void WindowTest::copyIsTheTextAsSelected() {
    const QString first = MakeFile("first.bin", Random(5000));
    ClickSelect(first);
    const std::string text = MemoText();
    TMemo* memo = form_->MemoOut;
    memo->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, 30UL, 7L); // caret, anchor
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);

    ClickSelect(MakeFile("second.bin", Counting(17)));

    QCOMPARE(MemoText(), SeventeenBytesListing("second.bin").toStdString());
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->data("text/plain").toStdString(), text.substr(7, 23));
    QCOMPARE(copied->text().toStdString(), text.substr(7, 23));
}

int main(int argc, char** argv) {
    TApplication application(argc, argv, RecordBox);
    // The dialog's remembered file goes here, not into the user's settings.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

// A name the listing's code page lacks: the labels hold "?" for it, and the text area, its
// copy and a screen reader get what the file holds; the strip says so, once.
void WindowTest::labelsShownAreTheFilesAndSaySo() {
    const QString path = MakeFile(QString::fromUtf8("\u65e5\u672c.bin"), Counting(20));
    ClickSelect(path);

    const QByteArray saved = ReadAll(path + ".hex");
    QCOMPARE(saved.left(12), QByteArray(";??.bin_0:\r\n"));
    // The file's text as the text area holds it: LF between lines.
    const std::string fileText = QByteArray(saved).replace("\r\n", "\n").chopped(1).toStdString();
    QCOMPARE(MemoText(), fileText);
    TMemo* memo = form_->MemoOut;
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text().toStdString(), fileText);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(memo);
    QVERIFY(reader && reader->textInterface());
    QCOMPARE(reader->textInterface()->text(0, 10), QStringLiteral(";??.bin_0:"));

    QCOMPARE(form_->lblStatus->toolTip(),
             "Saved " + path +
                 ".hex (123 bytes); the labels say \"??.bin\", as the name cannot stand in them: "
                 "the listing's code page cannot hold all of its characters; quarvel-cli -n NAME "
                 "lists it under another name");
    QCOMPARE(shownBoxes.size(), 0u);
}

#include "window_test.moc"
