#include "app/accessibility.h"

#include "app/Unit1.h"
#include "app/memo.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace quarvel {
namespace {

using Sci = QsciScintillaBase;

// The spoken text of the status strip: its whole verdict, where the strip shows it fitted.
constexpr const char* kSpokenStatus = "quarvelSpokenStatus";
// The strip's child that tells a verdict (see VerdictOf).
constexpr const char* kVerdictName = "quarvelVerdict";

// A range of UTF-16 indices of a line.
struct Item {
    int start = 0, end = 0;
};

// The text item of one kind (a character, a word) of text, one line, that holds its UTF-16
// index offset, as Qt's own text widgets find it.
Item ItemAt(const QString& text, int offset, QTextBoundaryFinder::BoundaryType type) {
    QTextBoundaryFinder boundary(type, text);
    boundary.setPosition(offset);
    const auto isEdge = [&] {
        return boundary.boundaryReasons() &
               (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    };
    while (!isEdge() && boundary.toPreviousBoundary() > 0) {
    }
    Item item{std::max(0, static_cast<int>(boundary.position())), 0};
    while (boundary.toNextBoundary() >= 0 && boundary.position() < text.size() && !isEdge()) {
    }
    item.end = boundary.position() < 0 ? static_cast<int>(text.size())
                                       : static_cast<int>(boundary.position());
    return item;
}

// Characters (code points) of text up to its UTF-16 index, and back.
int CodePoints(const QString& text, int index) {
    int count = 0;
    for (int i = 0; i < index && i < text.size(); ++i)
        count += !text.at(i).isLowSurrogate() || i == 0 || !text.at(i - 1).isHighSurrogate();
    return count;
}

int Utf16Index(const QString& text, int codePoints) {
    int i = 0;
    for (int seen = 0; seen < codePoints && i < text.size(); ++seen)
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    return i;
}

// The text area. Offsets are characters (code points) of its UTF-8 document, found through
// the text area's own count of its lines beyond ASCII: every call reads a line or a range,
// never the whole text, and takes no longer in a listing of hundreds of megabytes.
class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit MemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.readOnly = Memo().isReadOnly();
        state.editable = !state.readOnly;
        state.selectableText = true;
        return state;
    }

    // Selections: the editor's non-empty ones, in its order.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        const long which = EditorSelection(selectionIndex);
        if (which < 0)
            return;
        *startOffset = OffsetOf(Send(Sci::SCI_GETSELECTIONNSTART, which));
        *endOffset = OffsetOf(Send(Sci::SCI_GETSELECTIONNEND, which));
    }

    int selectionCount() const override {
        int count = 0;
        for (long i = 0, n = Send(Sci::SCI_GETSELECTIONS); i < n; ++i)
            count += Send(Sci::SCI_GETSELECTIONNSTART, i) != Send(Sci::SCI_GETSELECTIONNEND, i);
        return count;
    }

    void addSelection(int startOffset, int endOffset) override {
        if (selectionCount() == 0)
            Send(Sci::SCI_SETSELECTION, PositionOf(endOffset), PositionOf(startOffset));
        else
            Send(Sci::SCI_ADDSELECTION, PositionOf(endOffset), PositionOf(startOffset));
    }

    void removeSelection(int selectionIndex) override {
        const long which = EditorSelection(selectionIndex);
        if (which < 0)
            return;
        if (Send(Sci::SCI_GETSELECTIONS) > 1)
            Send(Sci::SCI_DROPSELECTIONN, which);
        else
            Send(Sci::SCI_SETEMPTYSELECTION, Send(Sci::SCI_GETCURRENTPOS));
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        const long which = EditorSelection(selectionIndex);
        if (which < 0) {
            addSelection(startOffset, endOffset);
            return;
        }
        Send(Sci::SCI_SETSELECTIONNANCHOR, which, PositionOf(startOffset));
        Send(Sci::SCI_SETSELECTIONNCARET, which, PositionOf(endOffset));
    }

    int cursorPosition() const override { return OffsetOf(Send(Sci::SCI_GETCURRENTPOS)); }

    void setCursorPosition(int position) override { Send(Sci::SCI_GOTOPOS, PositionOf(position)); }

    QString text(int startOffset, int endOffset) const override {
        const long start = PositionOf(startOffset);
        const long end = PositionOf(endOffset);
        if (end <= start)
            return {};
        return QString::fromStdString(Memo().TextRange(start, end));
    }

    int characterCount() const override { return OffsetOf(Send(Sci::SCI_GETLENGTH)); }

    // A line holds its line end; a character, word or sentence is looked for within its line
    // (a listing has no sentences: a sentence is a line).
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override {
        const int count = characterCount();
        if (offset == -2)
            offset = cursorPosition();
        else if (offset == -1)
            offset = count;
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
            return {};
        }
        if (boundaryType == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = count;
            return text(0, count);
        }
        const long line = Send(Sci::SCI_LINEFROMPOSITION, PositionOf(offset));
        const long lineStart = Send(Sci::SCI_POSITIONFROMLINE, line);
        const long lineEnd = line + 1 < Send(Sci::SCI_GETLINECOUNT)
                                 ? Send(Sci::SCI_POSITIONFROMLINE, line + 1)
                                 : Send(Sci::SCI_GETLENGTH);
        const QString lineText = QString::fromStdString(Memo().TextRange(lineStart, lineEnd));
        const int first = OffsetOf(lineStart);
        if (boundaryType == QAccessible::LineBoundary ||
            boundaryType == QAccessible::SentenceBoundary ||
            boundaryType == QAccessible::ParagraphBoundary) {
            *startOffset = first;
            *endOffset = first + CodePoints(lineText, static_cast<int>(lineText.size()));
            return lineText;
        }
        if (offset == count) {
            *startOffset = *endOffset = offset;
            return {};
        }
        const auto type = boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                    : QTextBoundaryFinder::Grapheme;
        const Item item = ItemAt(lineText, Utf16Index(lineText, offset - first), type);
        *startOffset = first + CodePoints(lineText, item.start);
        *endOffset = first + CodePoints(lineText, item.end);
        return lineText.mid(item.start, item.end - item.start);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override {
        textAtOffset(offset, boundaryType, startOffset, endOffset);
        if (*startOffset <= 0) {
            *startOffset = *endOffset = std::min(*startOffset, 0);
            return {};
        }
        return textAtOffset(*startOffset - 1, boundaryType, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override {
        textAtOffset(offset, boundaryType, startOffset, endOffset);
        const int count = characterCount();
        if (*endOffset < 0 || *endOffset >= count) {
            *startOffset = *endOffset = *endOffset < 0 ? -1 : count;
            return {};
        }
        return textAtOffset(*endOffset, boundaryType, startOffset, endOffset);
    }

    // In screen coordinates; the editor's are its viewport's.
    QRect characterRect(int offset) const override {
        const long position = PositionOf(offset);
        const long next = Send(Sci::SCI_POSITIONAFTER, position);
        const long x = Send(Sci::SCI_POINTXFROMPOSITION, 0UL, position);
        const long y = Send(Sci::SCI_POINTYFROMPOSITION, 0UL, position);
        const long line = Send(Sci::SCI_LINEFROMPOSITION, position);
        const bool sameLine = next > position && Send(Sci::SCI_LINEFROMPOSITION, next) == line;
        const long width = sameLine ? Send(Sci::SCI_POINTXFROMPOSITION, 0UL, next) - x
                                    : Send(Sci::SCI_TEXTWIDTH,
                                           static_cast<unsigned long>(Sci::STYLE_DEFAULT), " ");
        const QPoint topLeft = Memo().viewport()->mapToGlobal(QPoint(x, y));
        return {topLeft, QSize(static_cast<int>(std::max(width, 1L)),
                               static_cast<int>(Send(Sci::SCI_TEXTHEIGHT, line)))};
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Memo().viewport()->mapFromGlobal(point);
        const long position = Send(Sci::SCI_CHARPOSITIONFROMPOINTCLOSE, local.x(), local.y());
        return position < 0 ? -1 : OffsetOf(position);
    }

    void scrollToSubstring(int startIndex, int endIndex) override {
        Send(Sci::SCI_SCROLLRANGE, PositionOf(endIndex), PositionOf(startIndex));
    }

    // No styles: one run of default attributes.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        (void)offset;
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Edits as typed ones: none while the text area is read-only (a conversion runs).
    void deleteText(int startOffset, int endOffset) override {
        const long start = PositionOf(startOffset);
        const long end = PositionOf(endOffset);
        if (end <= start || Memo().isReadOnly())
            return;
        Send(Sci::SCI_DELETERANGE, start, end - start); // told as typed edits are
    }

    void insertText(int offset, const QString& text) override {
        if (Memo().isReadOnly() || text.isEmpty())
            return;
        const QByteArray bytes = text.toUtf8();
        Send(Sci::SCI_INSERTTEXT, PositionOf(offset), bytes.constData()); // told as typed
    }

    void replaceText(int startOffset, int endOffset, const QString& text) override {
        deleteText(startOffset, endOffset);
        insertText(std::min(startOffset, endOffset), text);
    }

private:
    TMemo& Memo() const { return *static_cast<TMemo*>(widget()); }

    long Send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const {
        return Memo().SendScintilla(message, wParam, lParam);
    }
    long Send(unsigned int message, unsigned long wParam, const char* lParam) const {
        return Memo().SendScintilla(message, wParam, lParam);
    }

    // The byte position of character offset, within the document.
    long PositionOf(int offset) const { return Memo().PositionOfCharacter(std::max(offset, 0)); }

    // The character offset of byte position.
    int OffsetOf(long position) const {
        return static_cast<int>(std::min<long>(Memo().CharacterOffset(position), INT_MAX));
    }

    // The editor's number of the selectionIndex-th non-empty selection; -1 if none.
    long EditorSelection(int selectionIndex) const {
        for (long i = 0, n = Send(Sci::SCI_GETSELECTIONS); i < n; ++i) {
            if (Send(Sci::SCI_GETSELECTIONNSTART, i) != Send(Sci::SCI_GETSELECTIONNEND, i) &&
                selectionIndex-- == 0)
                return i;
        }
        return -1;
    }
};

// The status strip: a status bar named as the shared texts say, whose text is the whole
// verdict.
class StatusAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit StatusAccessible(QLabel* strip) : QAccessibleWidget(strip, QAccessible::StatusBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return Spoken().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Spoken().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString Spoken() const { return widget()->property(kSpokenStatus).toString(); }
};

QAccessibleInterface* WindowPartAccessible(const QString&, QObject* object) {
    if (auto* memo = qobject_cast<TMemo*>(object))
        return new MemoAccessible(memo);
    // The text area's hidden editors (see TMemo): the editor's own interface would count
    // characters from the start of the document on every change.
    if (object && object->inherits("QsciScintillaBase"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    if (auto* form = qobject_cast<TForm1*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    if (object && object->isWidgetType() && object->objectName() == kVerdictName)
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (auto* form = qobject_cast<TForm1*>(object ? object->parent() : nullptr);
        form && object == form->lblStatus)
        return new StatusAccessible(form->lblStatus);
    return nullptr;
}

// Offsets are worked out only when someone listens: each costs a look into the document.
template <typename Event, typename... Offsets> void Tell(TMemo& memo, Offsets... offsets) {
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&memo);
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    if (!text)
        return;
    Event event(&memo, offsets(*text)...);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void InstallAccessibleInterfaces() {
    QAccessible::installFactory(WindowPartAccessible);
}

void TellCaretMoved(TMemo& memo) {
    Tell<QAccessibleTextCursorEvent>(
        memo, [](QAccessibleTextInterface& text) { return text.cursorPosition(); });
}

void TellSelectionChanged(TMemo& memo) {
    const auto edge = [](bool start) {
        return [start](QAccessibleTextInterface& text) {
            int first = 0, last = 0;
            text.selection(0, &first, &last);
            return start ? first : last;
        };
    };
    Tell<QAccessibleTextSelectionEvent>(memo, edge(true), edge(false));
}

void TellTextChanged(TMemo& memo, bool inserted, long offset, const QString& text) {
    if (!QAccessible::isActive())
        return;
    const int at = static_cast<int>(std::min<long>(offset, INT_MAX));
    if (inserted) {
        QAccessibleTextInsertEvent event(&memo, at, text);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextRemoveEvent event(&memo, at, text);
        QAccessible::updateAccessibility(&event);
    }
}

namespace {

// A screen reader speaks a status bar's text as it changes only where the focus is; a
// notification in it, though, as it shows, focus or not. So the strip holds one, named with
// its verdict and shown anew with each one. It draws nothing and lets the mouse through to
// the strip (and its tooltip).
QWidget& VerdictOf(QLabel& strip) {
    if (auto* verdict = strip.findChild<QWidget*>(kVerdictName, Qt::FindDirectChildrenOnly))
        return *verdict;
    auto* verdict = new QWidget(&strip);
    verdict->setObjectName(kVerdictName);
    verdict->setAttribute(Qt::WA_TransparentForMouseEvents);
    verdict->hide();
    return *verdict;
}

} // namespace

void AnnounceStatus(QLabel& strip, const QString& before, const QString& now) {
    strip.setProperty(kSpokenStatus, now);
    if (before == now)
        return;
    QWidget& verdict = VerdictOf(strip);
    verdict.hide();
    verdict.setGeometry(strip.rect());
    verdict.setAccessibleName(now);
    verdict.setVisible(!now.isEmpty());
    if (!QAccessible::isActive())
        return;
    QAccessibleTextUpdateEvent event(&strip, 0, before, now);
    QAccessible::updateAccessibility(&event);
}

} // namespace quarvel
