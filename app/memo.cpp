#include "app/memo.h"

#include "app/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace quarvel {
namespace {

constexpr std::size_t kAppendChunk = 1 << 20;

constexpr auto kPlainText = "text/plain";

// Text as UTF-8 bytes, turned into a QString only for a reader in this process that
// asks for one: other programs get the bytes as they are.
class TextMime : public QMimeData {
public:
    QStringList formats() const override { return {kPlainText}; }

protected:
    virtual QByteArray Bytes() const = 0;

    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType != kPlainText)
            return {};
        if (type.id() == QMetaType::QString)
            return QString::fromUtf8(Bytes());
        return Bytes();
    }
};

// The clipboard's copy of a selection, taken when it was copied.
class CopiedText : public TextMime {
public:
    explicit CopiedText(QByteArray bytes) : bytes_(std::move(bytes)) {}

private:
    QByteArray Bytes() const override { return bytes_; }
    const QByteArray bytes_;
};

// The clipboard's copy of a selection, read from its document only when a program pastes
// it, or just before the document changes: copying a long listing at once would hold up
// the window for seconds. The document is kept, as it was, until then.
class DocumentCopy : public TextMime {
public:
    DocumentCopy(QsciScintillaBase& reader, void* document, long start, long end)
        : reader_(&reader), document_(document), start_(start), end_(end) {
        reader.SendScintilla(QsciScintillaBase::SCI_ADDREFDOCUMENT, 0UL, document);
    }
    ~DocumentCopy() override { Release(); }

    bool Holds(void* document) const { return document_ && document_ == document; }

    // The bytes, read now; the document is let go.
    void Take() {
        if (!document_ || !reader_)
            return;
        reader_->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document_);
        const auto* text = static_cast<const char*>(
            reader_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
        bytes_ = QByteArray(text + start_, static_cast<qsizetype>(end_ - start_));
        reader_->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL,
                               static_cast<void*>(nullptr));
        Release();
    }

private:
    QByteArray Bytes() const override {
        const_cast<DocumentCopy*>(this)->Take();
        return bytes_;
    }

    void Release() {
        if (document_ && reader_)
            reader_->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, document_);
        document_ = nullptr;
    }

    QPointer<QsciScintillaBase> reader_; // a hidden editor of the text area's
    void* document_;
    const long start_, end_;
    QByteArray bytes_;
};

// The primary selection: the text area's selection at the moment a program pastes it,
// read only then.
class SelectedText : public TextMime {
public:
    explicit SelectedText(TMemo& memo) : memo_(&memo) {}

private:
    QByteArray Bytes() const override {
        if (!memo_)
            return {};
        const long start = memo_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long end = memo_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        const std::string text = memo_->TextRange(start, end);
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    QPointer<TMemo> memo_;
};

} // namespace
} // namespace quarvel

TMemo::TMemo(QWidget* parent)
    : QsciScintilla(parent), documentMaker_(std::make_unique<QsciScintillaBase>()),
      sideEditor_(std::make_unique<QsciScintillaBase>()) {
    documentMaker_->installEventFilter(this);
    sideEditor_->installEventFilter(this);
    sideEditor_->SendScintilla(SCI_SETMODEVENTMASK, 0UL); // it fills rooms: nobody listens
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length) {
                Modified(position, type, length);
            });
    // Installed after the first editor exists: the latest factory is asked first, and
    // the editor's own factory is installed when the first editor is made.
    quarvel::InstallAccessibleInterfaces();
    connect(this, &QsciScintilla::cursorPositionChanged, this,
            [this] { quarvel::TellCaretMoved(*this); });
    connect(this, &QsciScintilla::selectionChanged, this,
            [this] { quarvel::TellSelectionChanged(*this); });

    SendScintilla(SCI_SETHSCROLLBAR, 0UL);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWrapMode(WrapNone);
    // Text keeps arriving while a listing loads, and every arrival repaints: keep the
    // layout of the lines in view instead of measuring them again each time.
    SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
    for (int margin = 0; margin < SendScintilla(SCI_GETMARGINS); ++margin)
        setMarginWidth(margin, 0);
    NewDocument();
    // Only files are dropped, and on the window as a whole.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
}

namespace quarvel {
namespace {

// Large positions for listings past 2 GiB; no style byte beside every character.
constexpr long kDocumentOptions = QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE |
                                  QsciScintillaBase::SC_DOCUMENTOPTION_TEXT_LARGE;

} // namespace
} // namespace quarvel

void TMemo::NewDocument() {
    void* document =
        reinterpret_cast<void*>(SendScintilla(SCI_CREATEDOCUMENT, 0UL, quarvel::kDocumentOptions));
    if (!document)
        throw std::bad_alloc();
    UseDocument(document);
    wideLines_.clear();
    extraBytesBefore_.clear();
}

// Creating a document also resets the fold state of the editor asked: the hidden editor
// takes that. What room cannot be had at once grows as text comes.
void* TMemo::CreateDocument(std::size_t capacity, std::size_t lines) const {
    void* document = nullptr;
    try {
        document = reinterpret_cast<void*>(
            documentMaker_->SendScintilla(SCI_CREATEDOCUMENT, capacity, quarvel::kDocumentOptions));
    } catch (const std::bad_alloc&) {
        return nullptr; // the text grows as it comes
    }
    if (!document)
        return nullptr;
    documentMaker_->SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    bool made = false;
    try {
        made = TakeRoomForLines(std::max<std::size_t>(lines, 1));
    } catch (const std::bad_alloc&) {
    }
    documentMaker_->SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
    documentMaker_->SendScintilla(SCI_SETDOCPOINTER, 0UL, static_cast<void*>(nullptr));
    if (made)
        return document;
    ReleaseCreatedDocument(document);
    return nullptr;
}

// In the document documentMaker_ shows: lines line ends in, all but one out again.
bool TMemo::TakeRoomForLines(std::size_t lines) const {
    documentMaker_->SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    const std::string lineEnds(std::min(lines, quarvel::kAppendChunk), '\n');
    for (std::size_t left = lines; left > 0;) {
        const std::size_t piece = std::min(left, lineEnds.size());
        documentMaker_->SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(piece),
                                      lineEnds.data());
        left -= piece;
    }
    const long length = documentMaker_->SendScintilla(SCI_GETLENGTH);
    if (length > 1)
        documentMaker_->SendScintilla(SCI_DELETERANGE, 0UL, length - 1);
    return documentMaker_->SendScintilla(SCI_GETSTATUS) == SC_STATUS_OK && length > 0;
}

void TMemo::ReleaseCreatedDocument(void* document) const {
    documentMaker_->SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
}

bool TMemo::MoveToDocument(void* document) {
    const std::string_view shown = Bytes();
    sideEditor_->SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    sideEditor_->SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    sideEditor_->SendScintilla(SCI_ADDTEXT, static_cast<uintptr_t>(shown.size()), shown.data());
    // The line end the room was made with goes; never the last byte, which would take the
    // room for lines with it.
    sideEditor_->SendScintilla(SCI_DELETERANGE, static_cast<uintptr_t>(shown.size()), 1L);
    const bool copied = !shown.empty() && sideEditor_->SendScintilla(SCI_GETSTATUS) == SC_STATUS_OK;
    sideEditor_->SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
    sideEditor_->SendScintilla(SCI_SETDOCPOINTER, 0UL, static_cast<void*>(nullptr));
    if (!copied) {
        SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
        return false;
    }
    const long firstLine = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    UseDocument(document);
    SendScintilla(SCI_SETSEL, anchor, caret);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, firstLine);
    return true;
}

void TMemo::UseDocument(void* document) {
    SettleEdit(); // in the document it was made in
    const bool readOnly = isReadOnly();
    const bool collectUndo = SendScintilla(SCI_GETUNDOCOLLECTION) != 0;
    SetDocument(document);
    SendScintilla(SCI_SETREADONLY, static_cast<unsigned long>(readOnly));
    SendScintilla(SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(collectUndo));
    WatchForChanges();
}

void TMemo::SetDocument(void* document) {
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document); // the editor holds it now
    // Code page and line ends belong to the document.
    SendScintilla(SCI_SETCODEPAGE, static_cast<unsigned long>(SC_CP_UTF8));
    SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(SC_EOL_LF));
}

bool TMemo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == documentMaker_.get() || watched == sideEditor_.get())
        return true; // see CreateDocument
    return QsciScintilla::eventFilter(watched, event);
}

void TMemo::SetUndoCollection(bool collect) {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(collect));
}

// Appends are not told as changes, not even with the text area editable: a listing's text
// would flood assistive technology (and each notice copies the text).
void TMemo::AppendBytes(std::string_view bytes) {
    SettleEdit();                       // before its lines move
    const bool readOnly = isReadOnly(); // a read-only document refuses every insert
    if (readOnly)
        SendScintilla(SCI_SETREADONLY, 0UL);
    appending_ = true;
    WatchForChanges();
    const auto restore = [&] {
        if (readOnly)
            SendScintilla(SCI_SETREADONLY, 1UL);
        appending_ = false;
        WatchForChanges();
    };
    try {
        for (; !bytes.empty(); bytes.remove_prefix(std::min(bytes.size(), quarvel::kAppendChunk)))
            AppendPiece(bytes.substr(0, quarvel::kAppendChunk));
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// The editor keeps a failure to itself and only notes it in its status.
void TMemo::AppendPiece(std::string_view piece) {
    const long end = SendScintilla(SCI_GETLENGTH);
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(piece.size()), piece.data());
    KeepWideLines(end, SendScintilla(SCI_GETLINECOUNT) - lines);
    const long status = SendScintilla(SCI_GETSTATUS);
    if (status == SC_STATUS_OK)
        return;
    SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
    if (status == SC_STATUS_BADALLOC)
        throw std::bad_alloc();
    throw std::runtime_error("The text area could not take the listing");
}

std::string_view TMemo::Bytes() const {
    const auto* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return {text, static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH))};
}

std::string TMemo::TextRange(long start, long end) const {
    std::string text(static_cast<std::size_t>(end - start) + 1, '\0'); // and a NUL
    SendScintilla(SCI_GETTEXTRANGE, start, end, text.data());
    text.pop_back();
    return text;
}

// Input methods ask for the text around the caret. The editor answers with the whole
// paragraph, which in a listing without blank lines is the whole document: answer with
// the caret's line instead.
QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query != Qt::ImSurroundingText && query != Qt::ImCursorPosition &&
        query != Qt::ImAnchorPosition && query != Qt::ImTextBeforeCursor &&
        query != Qt::ImTextAfterCursor)
        return QsciScintilla::inputMethodQuery(query);

    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    const QString before = QString::fromStdString(TextRange(start, caret));
    const QString after = QString::fromStdString(TextRange(caret, end));
    switch (query) {
    case Qt::ImSurroundingText:
        return before + after;
    case Qt::ImTextBeforeCursor:
        return before;
    case Qt::ImTextAfterCursor:
        return after;
    case Qt::ImCursorPosition:
        return static_cast<int>(before.size());
    default: { // the anchor, kept within the caret's line
        const long anchor = std::clamp(SendScintilla(SCI_GETANCHOR), start, end);
        return static_cast<int>(QString::fromStdString(TextRange(start, anchor)).size());
    }
    }
}

bool TMemo::focusNextPrevChild(bool next) {
    return QAbstractScrollArea::focusNextPrevChild(next); // the editor's own keeps Tab
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        event->ignore(); // for the window: Esc cancels a conversion
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else
        QsciScintilla::keyPressEvent(event);
}

// The editor's own select-all hands a copy of the whole text to the primary selection at
// once (seconds and gigabytes for a long listing). SCI_SETSELECTION selects without that;
// the primary selection is then offered to be read when a program pastes it.
void TMemo::selectAll(bool select) {
    if (!select) {
        QsciScintilla::selectAll(false);
        return;
    }
    SendScintilla(SCI_SETSELECTION, 0UL, SendScintilla(SCI_GETLENGTH)); // caret, anchor
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setMimeData(new quarvel::SelectedText(*this), QClipboard::Selection);
}

// One copy of the selected bytes; the editor's own copy makes three, one of them UTF-16.
void TMemo::copy() {
    if (SendScintilla(SCI_GETSELECTIONS) != 1 || SendScintilla(SCI_SELECTIONISRECTANGLE)) {
        QsciScintilla::copy();
        return;
    }
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    if (start == end)
        return;
    auto* copied = new quarvel::DocumentCopy(
        *sideEditor_, reinterpret_cast<void*>(SendScintilla(SCI_GETDOCPOINTER)), start, end);
    QApplication::clipboard()->setMimeData(copied, QClipboard::Clipboard);
    offeredCopy_ = copied;
    WatchForChanges();
}

// While the clipboard's copy is still to be read from the shown document, a change to it
// is told first. Edits of an editable text area are watched, but for appends, to keep the
// lines known as wide and to tell assistive technology. Only before a change: the editor's
// own notice after one counts the characters from the document's start (and copies the
// text), on every key.
void TMemo::WatchForChanges() {
    const bool watchCopy =
        offeredCopy_ && static_cast<quarvel::DocumentCopy*>(offeredCopy_.data())
                            ->Holds(reinterpret_cast<void*>(SendScintilla(SCI_GETDOCPOINTER)));
    const bool watchEdits = !isReadOnly() && !appending_;
    SendScintilla(SCI_SETMODEVENTMASK,
                  watchCopy || watchEdits
                      ? static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)
                      : 0UL);
}

void TMemo::setReadOnly(bool readOnly) {
    QsciScintilla::setReadOnly(readOnly);
    WatchForChanges();
}

void TMemo::TakeOfferedCopy() {
    if (offeredCopy_)
        static_cast<quarvel::DocumentCopy*>(offeredCopy_.data())->Take();
    offeredCopy_ = nullptr;
    WatchForChanges();
}

void TMemo::Modified(long position, int type, long length) {
    const bool insert = type & SC_MOD_BEFOREINSERT;
    if (!insert && !(type & SC_MOD_BEFOREDELETE))
        return;
    if (offeredCopy_)
        TakeOfferedCopy();
    if (!appending_)
        BeginEdit(insert, position, length);
}

// The edit before it is made now: it is settled, and this one is noted. What a deletion
// removes is read while it is still there.
void TMemo::BeginEdit(bool insert, long position, long length) {
    SettleEdit();
    if (!insert && QAccessible::isActive())
        toTell_.push_back({false, CharacterOffset(position),
                           QString::fromStdString(TextRange(position, position + length))});
    edit_ = Edit{insert, position, length, SendScintilla(SCI_GETLINECOUNT)};
    if (tellingQueued_)
        return;
    // Told once the editor is done with the key (or call): a listener that asks at once
    // finds the text as it is now.
    tellingQueued_ = true;
    QMetaObject::invokeMethod(this, &TMemo::TellEdits, Qt::QueuedConnection);
}

void TMemo::SettleEdit() {
    if (!edit_)
        return;
    const Edit edit = *edit_;
    edit_.reset();
    KeepWideLines(edit.position, SendScintilla(SCI_GETLINECOUNT) - edit.linesBefore);
    if (edit.insert && QAccessible::isActive())
        toTell_.push_back(
            {true, CharacterOffset(edit.position),
             QString::fromStdString(TextRange(edit.position, edit.position + edit.length))});
}

void TMemo::TellEdits() {
    tellingQueued_ = false;
    SettleEdit();
    for (const ToldEdit& edit : std::exchange(toTell_, {}))
        quarvel::TellTextChanged(*this, edit.insert, edit.offset, edit.text);
}

// Lines after the change move by linesAdded; those it touched are looked at again.
void TMemo::KeepWideLines(long position, long linesAdded) {
    const long line = SendScintilla(SCI_LINEFROMPOSITION, position);
    const long lastTouched = line + std::max(0L, linesAdded);
    const auto after = [](long first) {
        return [first](const WideLine& wide) { return wide.line > first; };
    };
    const auto kept = std::find_if(wideLines_.begin(), wideLines_.end(), after(line - 1));
    const auto removedEnd =
        std::find_if(kept, wideLines_.end(), after(line - std::min(0L, linesAdded)));
    const auto moved = wideLines_.erase(kept, removedEnd);
    for (auto wide = moved; wide != wideLines_.end(); ++wide)
        wide->line += linesAdded;
    extraBytesBefore_.clear();
    FindWideLines(line, lastTouched);
}

namespace quarvel {
namespace {

// The first byte above ASCII in [begin, end), eight at a time; end if none.
const char* FirstWideByte(const char* begin, const char* end) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    for (; end - begin >= 8; begin += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, begin, sizeof eight);
        if (eight & kHighBits)
            break;
    }
    return std::find_if(begin, end, [](char byte) { return byte & 0x80; });
}

} // namespace
} // namespace quarvel

// Lines firstLine to lastLine, none of them known as wide.
void TMemo::FindWideLines(long firstLine, long lastLine) {
    const long start = SendScintilla(SCI_POSITIONFROMLINE, firstLine);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, lastLine);
    const auto* text = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    auto at = std::lower_bound(wideLines_.begin(), wideLines_.end(), firstLine,
                               [](const WideLine& wide, long line) { return wide.line < line; });
    for (const char* wide = quarvel::FirstWideByte(text, text + (end - start));
         wide != text + (end - start);) {
        const long line = SendScintilla(SCI_LINEFROMPOSITION, start + (wide - text));
        if (const long extra = ExtraBytesOf(line); extra > 0)
            at = std::next(wideLines_.insert(at, {line, extra}));
        const long next = std::min(end, SendScintilla(SCI_GETLINEENDPOSITION, line) + 1);
        wide = quarvel::FirstWideByte(text + (next - start), text + (end - start));
    }
}

long TMemo::ExtraBytesOf(long line) const {
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    return end - start - SendScintilla(SCI_COUNTCHARACTERS, start, end);
}

// The bytes beyond their characters of the lines before line.
long TMemo::ExtraBytesBefore(long line) const {
    if (extraBytesBefore_.empty()) { // (cleared on each change)
        long sum = 0;
        for (const WideLine& wide : wideLines_) {
            extraBytesBefore_.push_back(sum);
            sum += wide.extraBytes;
        }
        extraBytesBefore_.push_back(sum);
    }
    const auto at = std::lower_bound(wideLines_.begin(), wideLines_.end(), line,
                                     [](const WideLine& wide, long l) { return wide.line < l; });
    return extraBytesBefore_[static_cast<std::size_t>(at - wideLines_.begin())];
}

long TMemo::CharacterOffset(long position) {
    SettleEdit();
    if (wideLines_.empty())
        return position;
    const long line = SendScintilla(SCI_LINEFROMPOSITION, position);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    return start - ExtraBytesBefore(line) + SendScintilla(SCI_COUNTCHARACTERS, start, position);
}

// The line is found by halving: its first character's offset grows with its number.
long TMemo::PositionOfCharacter(long offset) {
    SettleEdit();
    const long length = SendScintilla(SCI_GETLENGTH);
    if (wideLines_.empty())
        return std::clamp(offset, 0L, length);
    const auto lineOffset = [this](long line) {
        return SendScintilla(SCI_POSITIONFROMLINE, line) - ExtraBytesBefore(line);
    };
    long low = 0, high = SendScintilla(SCI_GETLINECOUNT) - 1;
    while (low < high) {
        const long mid = (low + high + 1) / 2;
        if (lineOffset(mid) <= offset)
            low = mid;
        else
            high = mid - 1;
    }
    const long start = SendScintilla(SCI_POSITIONFROMLINE, low);
    const long ahead = offset - lineOffset(low);
    if (ahead <= 0)
        return start;
    const long position = SendScintilla(SCI_POSITIONRELATIVE, start, ahead);
    return position > 0 ? position : length; // 0: past the end
}

QMimeData* TMemo::toMimeData(const QByteArray& text, bool rectangular) const {
    if (rectangular)
        return QsciScintilla::toMimeData(text, rectangular);
    return new quarvel::CopiedText(text);
}
