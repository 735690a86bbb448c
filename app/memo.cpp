#include "app/memo.h"

#include "engine/listing_format.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

constexpr std::size_t kAppendChunk = 1 << 20;

// The widget's own accessibility interface counts characters from the start of the
// document on every insert and caret move, so each key would cost time in proportion to
// the caret's position. A plain widget interface keeps typing fast in a long listing.
QAccessibleInterface* PlainAccessibleMemo(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && object->inherits("QsciScintillaBase"))
        return new QAccessibleWidget(widget, QAccessible::EditableText);
    return nullptr;
}

} // namespace

TMemo::TMemo(QWidget* parent) : QsciScintilla(parent) {
    // Installed after the first editor exists: the latest factory is asked first, and
    // the editor's own factory is installed when the first editor is made.
    QAccessible::installFactory(PlainAccessibleMemo);

    // No change notifications: each would copy the inserted text.
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    SendScintilla(SCI_SETHSCROLLBAR, 0UL);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWrapMode(WrapNone);
    for (int margin = 0; margin < SendScintilla(SCI_GETMARGINS); ++margin)
        setMarginWidth(margin, 0);
    NewDocument();
}

void TMemo::NewDocument(std::size_t capacity) {
    // Large positions for listings past 2 GiB; no style byte beside every character.
    const long options = SC_DOCUMENTOPTION_STYLES_NONE | SC_DOCUMENTOPTION_TEXT_LARGE;
    void* document = nullptr;
    try {
        document = reinterpret_cast<void*>(SendScintilla(SCI_CREATEDOCUMENT, capacity, options));
    } catch (const std::bad_alloc&) { // no room for all of it at once: grow as text comes
        document = reinterpret_cast<void*>(SendScintilla(SCI_CREATEDOCUMENT, 0UL, options));
    }
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
    // Code page and line ends belong to the document.
    SendScintilla(SCI_SETCODEPAGE, static_cast<unsigned long>(SC_CP_UTF8));
    SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(SC_EOL_LF));
}

void TMemo::SetUndoCollection(bool collect) {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(collect));
}

void TMemo::AppendBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kAppendChunk);
        SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(size), bytes.data());
        bytes.remove_prefix(size);
    }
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

void TMemoLines::BeginUpdate(std::size_t expectedBytes) {
    updating_ = true;
    expectedBytes_ = expectedBytes;
    memo_.SetUndoCollection(false);
}

void TMemoLines::EndUpdate() {
    HandOver();
    updating_ = false;
    expectedBytes_ = 0;
    memo_.SetUndoCollection(true);
}

void TMemoLines::Clear() {
    staged_.clear();
    count_ = 0;
    memo_.NewDocument(expectedBytes_);
    if (updating_)
        memo_.SetUndoCollection(false);
}

void TMemoLines::Add(std::string_view s) {
    if (count_ > 0)
        staged_ += '\n';
    staged_ += s;
    ++count_;
    if (!updating_ || staged_.size() >= kChunkSize)
        HandOver();
}

void TMemoLines::HandOver() const {
    memo_.AppendBytes(staged_);
    staged_.clear();
}

std::string TMemoLines::Get(int i) const {
    HandOver();
    const auto [start, end] = LineRange(i);
    return memo_.TextRange(start, end);
}

void TMemoLines::Put(int i, std::string_view s) {
    HandOver();
    const auto [start, end] = LineRange(i);
    memo_.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, start, end);
    memo_.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, s.size(), s.data());
}

std::pair<long, long> TMemoLines::LineRange(int i) const {
    if (i < 0 || i >= count_)
        throw std::out_of_range("line index out of range");
    return {memo_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, i),
            memo_.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, i)};
}

// Writes line by line from the widget's own bytes, so the listing is never copied whole.
void TMemoLines::SaveToFile(const std::string& path) {
    HandOver();
    quarvel::OutputFile out(path);
    quarvel::WriteListingStart(out);
    std::string_view text = memo_.Bytes();
    for (int i = 0; i < count_; ++i) {
        const std::size_t lineEnd = std::min(text.find('\n'), text.size());
        quarvel::WriteListingLine(out, text.substr(0, lineEnd));
        text.remove_prefix(std::min(lineEnd + 1, text.size()));
    }
    out.Commit();
}
