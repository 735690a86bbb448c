// The text area as assistive technology reads it, through its accessibility interface, on
// the offscreen platform: offsets in characters where the text holds characters of two,
// three and four bytes (one of them beyond UTF-16's first plane), lines, characters and
// words around an offset, caret, selection and edits. (What it tells of caret moves is
// checked through AT-SPI: window_accessibility_test.sh.)
#include "app/memo.h"

#include <QAccessible>
#include <QTest>

#include <memory>

namespace {

// Characters: ";dé€𝄞.bin_0:\n" 0-13, "CDATA\t0x00\n" 13-24, "\t0x01" 24-29.
constexpr const char* kText = ";d\u00e9\u20ac\U0001D11E.bin_0:\nCDATA\t0x00\n\t0x01";

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        memo_ = std::make_unique<TMemo>();
        memo_->AppendBytes(kText);
    }
    void cleanup() { memo_.reset(); }

    void textByRange_data();
    void textByRange();
    void textAroundOffset_data();
    void textAroundOffset();
    void statesFollowReadOnly();
    void caretAndSelectionInCharacters();
    void editsAtCharacterOffsets();

private:
    QAccessibleInterface* Accessible() {
        return QAccessible::queryAccessibleInterface(memo_.get());
    }
    QAccessibleTextInterface* Text() { return Accessible()->textInterface(); }
    long Send(unsigned int message) { return memo_->SendScintilla(message); }

    std::unique_ptr<TMemo> memo_;
};

void AccessibilityTest::textByRange_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 0 << 29 << QString::fromUtf8(kText);
    QTest::newRow("two, three and four bytes")
        << 2 << 5 << QString::fromUtf8("\u00e9\u20ac\U0001D11E");
    QTest::newRow("after the four bytes") << 4 << 6 << QString::fromUtf8("\U0001D11E.");
    QTest::newRow("a later line") << 13 << 18 << QString("CDATA");
    QTest::newRow("past the end") << 27 << 40 << QString("01");
    QTest::newRow("backwards") << 5 << 3 << QString();
}

void AccessibilityTest::textByRange() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);
    QCOMPARE(Accessible()->role(), QAccessible::EditableText);
    QCOMPARE(Text()->characterCount(), 29);
    QCOMPARE(Text()->text(start, end), expected);
}

void AccessibilityTest::textAroundOffset_data() {
    QTest::addColumn<QString>("where"); // at, before, after
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const QString first = QString::fromUtf8(";d\u00e9\u20ac\U0001D11E.bin_0:\n");
    const int line = QAccessible::LineBoundary, character = QAccessible::CharBoundary;
    QTest::newRow("line at 3") << "at" << 3 << line << first << 0 << 13;
    QTest::newRow("line at 20") << "at" << 20 << line << "CDATA\t0x00\n" << 13 << 24;
    QTest::newRow("line at the end") << "at" << 29 << line << "\t0x01" << 24 << 29;
    QTest::newRow("line at the caret") << "at" << -2 << line << first << 0 << 13;
    QTest::newRow("line before 20") << "before" << 20 << line << first << 0 << 13;
    QTest::newRow("line before the first") << "before" << 5 << line << "" << 0 << 0;
    QTest::newRow("line after 20") << "after" << 20 << line << "\t0x01" << 24 << 29;
    QTest::newRow("line after the last") << "after" << 26 << line << "" << 29 << 29;
    QTest::newRow("character of four bytes")
        << "at" << 4 << character << QString::fromUtf8("\U0001D11E") << 4 << 5;
    QTest::newRow("line end") << "at" << 12 << character << "\n" << 12 << 13;
    QTest::newRow("character before a line") << "before" << 13 << character << "\n" << 12 << 13;
    QTest::newRow("character after four bytes") << "after" << 4 << character << "." << 5 << 6;
    QTest::newRow("word") << "at" << 15 << int(QAccessible::WordBoundary) << "CDATA" << 13 << 18;
    QTest::newRow("past the end") << "at" << 30 << line << "" << -1 << -1;
}

void AccessibilityTest::textAroundOffset() {
    QFETCH(QString, where);
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, expected);
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
    int start = -9, end = -9;
    const QString text = where == "at"       ? Text()->textAtOffset(offset, type, &start, &end)
                         : where == "before" ? Text()->textBeforeOffset(offset, type, &start, &end)
                                             : Text()->textAfterOffset(offset, type, &start, &end);
    QCOMPARE(text, expected);
    QTEST(start, "start");
    QTEST(end, "end");
}

void AccessibilityTest::statesFollowReadOnly() {
    QAccessible::State state = Accessible()->state();
    QVERIFY(state.multiLine);
    QVERIFY(state.editable);
    QVERIFY(!state.readOnly);
    memo_->setReadOnly(true);
    state = Accessible()->state();
    QVERIFY(!state.editable);
    QVERIFY(state.readOnly);
}

void AccessibilityTest::caretAndSelectionInCharacters() {
    Text()->setCursorPosition(5); // after the four bytes: byte 11
    QCOMPARE(Send(QsciScintillaBase::SCI_GETCURRENTPOS), 11L);
    QCOMPARE(Text()->cursorPosition(), 5);
    QCOMPARE(Text()->selectionCount(), 0);

    Text()->addSelection(2, 5);
    QCOMPARE(Send(QsciScintillaBase::SCI_GETSELECTIONSTART), 2L);
    QCOMPARE(Send(QsciScintillaBase::SCI_GETSELECTIONEND), 11L);
    QCOMPARE(Text()->selectionCount(), 1);
    int start = -1, end = -1;
    Text()->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 5);
    Text()->setSelection(0, 13, 18);
    Text()->selection(0, &start, &end);
    QCOMPARE(std::make_pair(start, end), std::make_pair(13, 18));
    Text()->removeSelection(0);
    QCOMPARE(Text()->selectionCount(), 0);
}

void AccessibilityTest::editsAtCharacterOffsets() {
    auto* editable = Accessible()->editableTextInterface();
    QVERIFY(editable);
    editable->insertText(4, QString::fromUtf8("\u00fc"));
    editable->deleteText(2, 4);
    editable->replaceText(12, 17, "X");
    QCOMPARE(QString::fromUtf8(memo_->Bytes().data(), static_cast<int>(memo_->Bytes().size())),
             QString::fromUtf8(";d\u00fc\U0001D11E.bin_0:\nX\t0x00\n\t0x01"));

    memo_->setReadOnly(true); // while a conversion runs
    editable->insertText(0, "Y");
    editable->deleteText(0, 1);
    QCOMPARE(Text()->text(0, 3), QString::fromUtf8(";d\u00fc"));
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
