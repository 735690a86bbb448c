// The text area as assistive technology reads it, through its accessibility interface, on
// the offscreen platform: offsets in characters where the text holds characters of two,
// three and four bytes (one of them beyond UTF-16's first plane), lines, characters and
// words around an offset, caret, selection and edits. (What it tells of caret moves is
// checked through AT-SPI: window_accessibility_reader.py.)
#include "app/memo.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Characters: ";dé€𝄞.bin_0:\n" 0-13, "CDATA\t0x00\n" 13-24, "\t0x01" 24-29.
constexpr const char* kText = ";d\u00e9\u20ac\U0001D11E.bin_0:\nCDATA\t0x00\n\t0x01";

} // namespace

// Each test function named with a _data partner runs once for every row the partner adds. The
// helpers below reach the same text area from two sides: its accessibility interface, which counts
// characters, and Scintilla messages, which count bytes, so a test can check one against the
// other.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so edits, selections and
    // the read-only state do not carry over from one to the next.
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
    void offsetsFollowEdits_data();
    void offsetsFollowEdits();

private:
    // Qt keeps the interface in its own cache and owns it, so the tests ask for it at each use and
    // do not delete it.
    QAccessibleInterface* Accessible() {
        return QAccessible::queryAccessibleInterface(memo_.get());
    }
    QAccessibleTextInterface* Text() { return Accessible()->textInterface(); }
    long Send(unsigned int message) { return memo_->SendScintilla(message); }

    std::unique_ptr<TMemo> memo_;
};

// The column names and types must match the QFETCH lines of the test that reads them.
void AccessibilityTest::textByRange_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 0 << 29 << QString::fromUtf8(kText);
    // Characters 2 to 5 take up bytes 2 to 11, as 2 + 3 + 4 bytes make three characters.
    QTest::newRow("two, three and four bytes")
        << 2 << 5 << QString::fromUtf8("\u00e9\u20ac\U0001D11E");
    // A count in UTF-16 units would go wrong from here on, because the four-byte character takes
    // two units in a QString.
    QTest::newRow("after the four bytes") << 4 << 6 << QString::fromUtf8("\U0001D11E.");
    QTest::newRow("a later line") << 13 << 18 << QString("CDATA");
    // The end is cut to the 29 characters there are, which leaves 27 and 28.
    QTest::newRow("past the end") << 27 << 40 << QString("01");
    // An end before the start gives empty text; the two are not swapped.
    QTest::newRow("backwards") << 5 << 3 << QString();
}

void AccessibilityTest::textByRange() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);
    QCOMPARE(Accessible()->role(), QAccessible::EditableText);
    // The same text is 35 bytes and 30 UTF-16 units long, so this count tells characters from
    // both.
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
    // Offset 29, just past the last character, still belongs to the last line, while 30 in the
    // last row is out of range.
    QTest::newRow("line at the end") << "at" << 29 << line << "\t0x01" << 24 << 29;
    // In Qt's interface -2 stands for the caret, which is on the first line as no test code has
    // moved it.
    QTest::newRow("line at the caret") << "at" << -2 << line << first << 0 << 13;
    QTest::newRow("line before 20") << "before" << 20 << line << first << 0 << 13;
    // Having no line before the first is not an error: the answer is an empty range at the text's
    // start, and likewise at its end for the line after the last. An offset out of range gives -1
    // for both ends instead.
    QTest::newRow("line before the first") << "before" << 5 << line << "" << 0 << 0;
    QTest::newRow("line after 20") << "after" << 20 << line << "\t0x01" << 24 << 29;
    QTest::newRow("line after the last") << "after" << 26 << line << "" << 29 << 29;
    QTest::newRow("character of four bytes")
        << "at" << 4 << character << QString::fromUtf8("\U0001D11E") << 4 << 5;
    QTest::newRow("line end") << "at" << 12 << character << "\n" << 12 << 13;
    // Offset 13 opens the second line, so the character before it is the line end at 12.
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
    // No row expects -9, so a call that leaves either offset unwritten fails the test.
    int start = -9, end = -9;
    const QString text = where == "at"       ? Text()->textAtOffset(offset, type, &start, &end)
                         : where == "before" ? Text()->textBeforeOffset(offset, type, &start, &end)
                                             : Text()->textAfterOffset(offset, type, &start, &end);
    QCOMPARE(text, expected);
    // QTEST compares the variable with the row's column of that name, which avoids fetching the
    // column into a second variable called start.
    QTEST(start, "start");
    QTEST(end, "end");
}

void AccessibilityTest::statesFollowReadOnly() {
    QAccessible::State state = Accessible()->state();
    QVERIFY(state.multiLine);
    QVERIFY(state.editable);
    QVERIFY(!state.readOnly);
    memo_->setReadOnly(true);
    // A State is a copy taken when asked for, so it has to be fetched again to show the change.
    state = Accessible()->state();
    QVERIFY(!state.editable);
    QVERIFY(state.readOnly);
}

void AccessibilityTest::caretAndSelectionInCharacters() {
    Text()->setCursorPosition(5); // after the four bytes: byte 11
    QCOMPARE(Send(QsciScintillaBase::SCI_GETCURRENTPOS), 11L);
    QCOMPARE(Text()->cursorPosition(), 5);
    QCOMPARE(Text()->selectionCount(), 0);

    // The same two ends are read back in bytes, 2 and 11, and then in characters, 2 and 5, so an
    // error made equally in both directions would still show.
    Text()->addSelection(2, 5);
    QCOMPARE(Send(QsciScintillaBase::SCI_GETSELECTIONSTART), 2L);
    QCOMPARE(Send(QsciScintillaBase::SCI_GETSELECTIONEND), 11L);
    QCOMPARE(Text()->selectionCount(), 1);
    int start = -1, end = -1;
    Text()->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 5);
    // This replaces selection 0 with one on the second line, past all the multibyte characters.
    Text()->setSelection(0, 13, 18);
    Text()->selection(0, &start, &end);
    QCOMPARE(std::make_pair(start, end), std::make_pair(13, 18));
    Text()->removeSelection(0);
    QCOMPARE(Text()->selectionCount(), 0);
}

void AccessibilityTest::editsAtCharacterOffsets() {
    auto* editable = Accessible()->editableTextInterface();
    QVERIFY(editable);
    // Each edit counts from the text the one before it left. The insertion puts the new letter
    // after the three-byte character, the deletion takes the two characters at 2 and 3, and the
    // first line is then 12 characters long, so CDATA stands at 12 to 17.
    editable->insertText(4, QString::fromUtf8("\u00fc"));
    editable->deleteText(2, 4);
    editable->replaceText(12, 17, "X");
    QCOMPARE(QString::fromUtf8(memo_->Bytes().data(), static_cast<int>(memo_->Bytes().size())),
             QString::fromUtf8(";d\u00fc\U0001D11E.bin_0:\nX\t0x00\n\t0x01"));

    memo_->setReadOnly(true); // while a conversion runs
    // Neither edit may take effect: the first three characters must be those the edits above left.
    editable->insertText(0, "Y");
    editable->deleteText(0, 1);
    QCOMPARE(Text()->text(0, 3), QString::fromUtf8(";d\u00fc"));
}

// The text area counts characters through the lines it knows hold more than ASCII: after
// appends and edits (of one line or across line ends, adding or removing such lines), each
// byte position's offset in characters, and back. Edits: "insert@POSITION:TEXT",
// "delete@POSITION:BYTES", "append:TEXT", "undo".
void AccessibilityTest::offsetsFollowEdits_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QList<int>>("offsets"); // of each position
    // Bytes: "ab\n" 0-3, "é\n" 3-6, "cd\n" 6-9, "€x" 9-13; characters 0-3, 3-5, 5-8, 8-10.
    const QByteArray wide = "ab\n\u00e9\ncd\n\u20acx";
    QTest::newRow("appended") << QByteArray("ab\n") << QStringList{"append:\u00e9\ncd\n\u20acx"}
                              << wide << QList<int>{0, 3, 5, 6, 9, 12, 13}
                              << QList<int>{0, 3, 4, 5, 8, 9, 10};
    // The inserted line is 3 bytes but 2 characters long, so the old wide line moves from byte 3
    // to 6 and from character 3 to 5.
    QTest::newRow("wide line inserted before")
        << wide << QStringList{"insert@0:\u00fc\n"} << QByteArray("\u00fc\nab\n\u00e9\ncd\n\u20acx")
        << QList<int>{2, 3, 6, 8, 12, 15, 16} << QList<int>{1, 2, 5, 6, 10, 11, 12};
    // The insertion splits "cd", turning one ASCII line into two lines that each hold a wide
    // character.
    QTest::newRow("lines inserted inside a line")
        << wide << QStringList{"insert@7:\u00f6\n\u00ff"}
        << QByteArray("ab\n\u00e9\nc\u00f6\n\u00ffd\n\u20acx")
        << QList<int>{7, 9, 10, 12, 14, 17, 18} << QList<int>{6, 7, 8, 9, 11, 12, 13};
    // No wide character changes here, only the number and the start of the lines that hold them.
    QTest::newRow("line end inserted before a wide line")
        << wide << QStringList{"insert@3:\n"} << QByteArray("ab\n\n\u00e9\ncd\n\u20acx")
        << QList<int>{3, 4, 6, 10, 13, 14} << QList<int>{3, 4, 5, 9, 10, 11};
    // The second line is then plain ASCII, so positions and offsets agree up to the three-byte
    // character at 7 and differ by two after it.
    QTest::newRow("a line's only wide character deleted")
        << wide << QStringList{"delete@3:2"} << QByteArray("ab\n\ncd\n\u20acx")
        << QList<int>{3, 4, 7, 10, 11} << QList<int>{3, 4, 7, 8, 9};
    QTest::newRow("wide line joined to the next")
        << wide << QStringList{"delete@5:1"} << QByteArray("ab\n\u00e9cd\n\u20acx")
        << QList<int>{3, 5, 8, 11, 12} << QList<int>{3, 4, 7, 8, 9};
    // The six bytes run from the "b" of the first line through the "c" of the third, so the wide
    // line between them goes whole.
    QTest::newRow("wide line deleted across line ends")
        << wide << QStringList{"delete@1:6"} << QByteArray("ad\n\u20acx") << QList<int>{1, 3, 6, 7}
        << QList<int>{1, 3, 4, 5};
    // With no wide character left, every position must equal its offset.
    QTest::newRow("every wide character replaced")
        << wide << QStringList{"delete@9:3", "insert@9:E", "delete@3:2", "insert@3:e"}
        << QByteArray("ab\ne\ncd\nEx") << QList<int>{3, 5, 9, 10} << QList<int>{3, 5, 9, 10};
    // No offset is asked for between the two edits, so the first question must account for both.
    // The letter inserted at byte 4 ends at byte 8, pushed on by the 4 bytes put in front, and is
    // character 6.
    QTest::newRow("ASCII made wide, two edits at once")
        << QByteArray("ab\ncd\nef") << QStringList{"insert@4:\u00e9", "insert@0:\u20ac\n"}
        << QByteArray("\u20ac\nab\nc\u00e9d\nef") << QList<int>{3, 4, 8, 10, 11, 14}
        << QList<int>{1, 2, 6, 7, 8, 11};
    QTest::newRow("deletion undone") << wide << QStringList{"delete@1:6", "undo"} << wide
                                     << QList<int>{3, 5, 9, 12, 13} << QList<int>{3, 4, 8, 9, 10};
}

void AccessibilityTest::offsetsFollowEdits() {
    QFETCH(QByteArray, start);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, expected);
    QFETCH(QList<int>, positions);
    QFETCH(QList<int>, offsets);
    // Drops the text that init put in, so that positions count from the row's own start text.
    memo_->NewDocument();
    memo_->AppendBytes(start.toStdString());
    // The row that undoes its deletion depends on edits being recorded.
    memo_->SetUndoCollection(true);
    for (const QString& edit : edits) {
        // "insert@4:TEXT" splits into the kind, 4 and TEXT. "undo" has no separator and is all
        // kind; for "append:TEXT" the middle number means nothing and is not used.
        const QString kind = edit.section(QRegularExpression("[@:]"), 0, 0);
        const long at = edit.section(QRegularExpression("[@:]"), 1, 1).toLong();
        // Everything after the first colon is taken, so the text may itself hold colons or @
        // signs. For a deletion it is the number of bytes.
        const QByteArray text = edit.section(':', 1).toUtf8();
        if (kind == "append")
            memo_->AppendBytes(text.toStdString());
        else if (kind == "insert")
            memo_->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, at, text.constData());
        else if (kind == "delete")
            memo_->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, at, text.toLong());
        else
            memo_->SendScintilla(QsciScintillaBase::SCI_UNDO);
    }
    // The bytes are checked first, so a wrong edit is reported as such and not as a wrong offset.
    QCOMPARE(QByteArray::fromStdString(std::string(memo_->Bytes())), expected);
    // The rows list only positions where a character starts or the text ends, since a position
    // inside a character could not come back from its offset. Both lists must be equally long.
    for (qsizetype i = 0; i < positions.size(); ++i) {
        QCOMPARE(memo_->CharacterOffset(positions[i]), offsets[i]);
        QCOMPARE(memo_->PositionOfCharacter(offsets[i]), positions[i]);
    }
}

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
