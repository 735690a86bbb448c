// The window on the offscreen platform. The file dialog and the error box are answered
// through their seams, so no modal is ever left waiting.
#include "app/Unit1.h"
#include "app/application.h"
#include "engine/listing.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "tests/expected_listing.h"
#include "tests/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// What the error box would have shown.
struct ShownBox {
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString title;
    QString text;
    bool busyCursor; // still set while the box shows
};
std::vector<ShownBox> shownBoxes;

void RecordBox(QMessageBox& box) {
    shownBoxes.push_back({box.icon(), box.standardButtons(), box.windowTitle(), box.text(),
                          QGuiApplication::overrideCursor() != nullptr});
}

// What the file dialog showed when it opened, and how the user answers it.
struct DialogTurn {
    QString answer; // empty: the user cancels
    QString shownPath;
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

QByteArray Random(int size) {
    return QByteArray::fromStdString(quarvel::test::RandomBytes(size, size));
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

const QRect kButtonGeometry(8, 8, 147, 25);
const QRect kMemoGeometry(8, 39, 585, 628);

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowLayout();
    void pickedFileIsListedAndSaved_data();
    void pickedFileIsListedAndSaved();
    void cancelChangesNothing();
    void missingFileShowsErrorBox();
    void failedSaveKeepsListing();
    void secondConversionReplacesFirst();
    void typedTextIsNeverSaved();
    void resizingKeepsControlsInPlace_data();
    void resizingKeepsControlsInPlace();
    void dialogReopensWithLastPath_data();
    void dialogReopensWithLastPath();
    void inputMethodSeesCaretLine();
    void anyFailingEventHandlerShowsErrorBox();
    void applicationTitle_data();
    void applicationTitle();
    void errorBoxText_data();
    void errorBoxText();

private:
    QString MakeFile(const QString& name, const QByteArray& bytes);
    // Clicks the button and answers the dialog with answer (empty: cancel).
    void ClickSelect(const QString& answer);
    std::string MemoText() const { return std::string(form_->MemoOut->Bytes()); }
    QStringList FolderEntries() const { return QDir(folder_->path()).entryList(QDir::Files); }

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TForm1> form_;
    std::vector<DialogTurn> turns_;
};

void WindowTest::init() {
    shownBoxes.clear();
    turns_.clear();
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    form_ = std::make_unique<TForm1>([this](QFileDialog& dialog) {
        DialogTurn& turn = turns_.back();
        turn.shownPath = dialog.selectedFiles().value(0);
        turn.fileMode = dialog.fileMode();
        turn.acceptMode = dialog.acceptMode();
        if (turn.answer.isEmpty())
            return false;
        dialog.selectFile(turn.answer); // as if typed into the name field
        return true;
    });
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void WindowTest::cleanup() {
    form_.reset();
    folder_.reset();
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

    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->btnSelect->setFocus();
    QTest::keyClick(form_->btnSelect, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), memo);
}

void WindowTest::pickedFileIsListedAndSaved_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << "empty.bin" << QByteArray();
    QTest::newRow("one byte") << "a.bin" << QByteArray("A");
    QTest::newRow("16 bytes") << "data.bin" << Counting(16);
    QTest::newRow("17 bytes") << "data.bin" << Counting(17);
    QTest::newRow("129 bytes") << "data.bin" << Counting(129);
    QTest::newRow("every byte value") << "all.bin" << Counting(256);
    QTest::newRow("spaces and dots") << "my rom.v1.2.bin" << Counting(40);
    QTest::newRow("name outside ASCII") << "caf\u00e9 \u20ac.bin" << Counting(20);
    // A listing of about 1.6 MB: added lines reach the text area in several chunks.
    QTest::newRow("several chunks") << "big.bin" << Random(300'000);
}

void WindowTest::pickedFileIsListedAndSaved() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = MakeFile(name, bytes);
    const Listing expected = ListingOf(path);

    ClickSelect(path);

    QCOMPARE(shownBoxes.size(), 0u);
    QCOMPARE(MemoText(), expected.text);
    QCOMPARE(ReadAll(path + ".hex"), expected.file);
    QCOMPARE(form_->MemoOut->Lines().Count(),
             QString::fromStdString(expected.text).count('\n') + 1);
    QVERIFY(!form_->MemoOut->isUndoAvailable()); // no history holding a second listing
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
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
    QCOMPARE(box.text, QString::fromStdString(quarvel::EInOutError(ENOENT).what()) + ".");
    QVERIFY(!box.busyCursor);
    QCOMPARE(MemoText(), std::string());
    QCOMPARE(FolderEntries(), entries);

    // The window waits for the next click and converts as before.
    ClickSelect(present);
    QCOMPARE(shownBoxes.size(), 1u);
    QCOMPARE(MemoText(), ListingOf(present).text);
}

void WindowTest::failedSaveKeepsListing() {
    const QString path = MakeFile("data.bin", Random(5000));
    const Listing expected = ListingOf(path);
    QVERIFY(QDir(folder_->path()).mkdir("data.bin.hex")); // the listing file cannot be made

    ClickSelect(path);

    QCOMPARE(shownBoxes.size(), 1u);
    const QString text = shownBoxes.front().text;
    QVERIFY2(text.startsWith("Cannot create file \"" + path + ".hex\". "), qPrintable(text));
    QVERIFY2(text.endsWith('.'), qPrintable(text));
    QCOMPARE(MemoText(), expected.text);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void WindowTest::secondConversionReplacesFirst() {
    const QString first = MakeFile("first.bin", Random(300'000));
    const QString second = MakeFile("second.bin", Counting(17));
    const Listing expected = ListingOf(second);
    ClickSelect(first);

    ClickSelect(second);

    QCOMPARE(MemoText(), expected.text);
    QCOMPARE(ReadAll(second + ".hex"), expected.file);
    QCOMPARE(form_->MemoOut->Lines().Count(), 3);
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

void WindowTest::resizingKeepsControlsInPlace_data() {
    QTest::addColumn<QSize>("size"); // empty: maximised
    QTest::newRow("larger") << QSize(1000, 900);
    QTest::newRow("smaller") << QSize(300, 200);
    QTest::newRow("maximised") << QSize();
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
    QCOMPARE(form_->btnSelect->geometry(), kButtonGeometry);
    QCOMPARE(form_->MemoOut->geometry(), kMemoGeometry);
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

    const QString line = QString::fromStdString(memo->Lines().Get(1));
    QCOMPARE(memo->inputMethodQuery(Qt::ImSurroundingText).toString(), line);
    QCOMPARE(memo->inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    QCOMPARE(memo->inputMethodQuery(Qt::ImTextBeforeCursor).toString(), line.left(5));
}

// An event handler of no window at all: notify is the last resort that catches it.
class FailingObject : public QObject {
public:
    bool event(QEvent*) override { throw std::runtime_error("no such thing"); }
};

void WindowTest::anyFailingEventHandlerShowsErrorBox() {
    FailingObject object;
    QEvent event(QEvent::User);

    QVERIFY(!QCoreApplication::sendEvent(&object, &event));

    QCOMPARE(shownBoxes.size(), 1u);
    QCOMPARE(shownBoxes.front().text, QStringLiteral("no such thing."));
}

void WindowTest::applicationTitle_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");
    QTest::newRow("this program") << "/usr/bin/quarvel"
                                  << "quarvel";
    QTest::newRow("cut at first period") << "/opt/TOOL.V2.EXE"
                                         << "Tool";
    QTest::newRow("rest lowered") << "/bin/QUARVEL"
                                  << "Quarvel";
    QTest::newRow("first kept as it is") << "qUARVEL"
                                         << "quarvel";
    QTest::newRow("period in folder") << "/a.b/Name.c"
                                      << "Name";
    QTest::newRow("name starts with period") << "/x/.hidden"
                                             << "";
}

void WindowTest::applicationTitle() {
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(executable), title);
}

void WindowTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letter") << "File not found"
                            << "File not found.";
    QTest::newRow("digit") << "I/O error 5"
                           << "I/O error 5.";
    QTest::newRow("slash, just above the period") << "in /tmp/"
                                                  << "in /tmp/.";
    QTest::newRow("period") << "Done."
                            << "Done.";
    QTest::newRow("comma, below the period") << "a,"
                                             << "a,";
    QTest::newRow("closing quote") << "Cannot create file \"x\""
                                   << "Cannot create file \"x\"";
    QTest::newRow("blank") << "trailing "
                           << "trailing ";
    QTest::newRow("outside ASCII") << "caf\u00e9"
                                   << "caf\u00e9.";
}

void WindowTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorBoxText(message), text);
}

int main(int argc, char** argv) {
    TApplication application(argc, argv, RecordBox);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
