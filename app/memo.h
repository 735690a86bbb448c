// MemoOut's widget, a text area tuned to hold listings of hundreds of megabytes. Used on
// the window's thread, but for CreateDocument and ReleaseCreatedDocument: the room's.
#pragma once

#include <QMimeData>
#include <QPointer>
#include <Qsci/qsciscintilla.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

// An editable, unwrapped text area with a vertical scroll bar only. Its text is held as
// UTF-8 bytes with LF between lines; a conversion's text is appended as it comes.
class TMemo : public QsciScintilla {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);

    // Replaces the document with an empty one, so that the old text is freed at once. The
    // new one grows as text comes: no room is taken ahead for text that may never come.
    void NewDocument();
    // The room for a long listing, made and let go on the room's thread (one at a time): a
    // document with room for capacity bytes (as much as there is memory for), so that text
    // up to that size is appended without moving what is there. A hidden editor of its own
    // makes it, never shown and taking no events, so that the room's thread is the only
    // one to touch it.
    // Room for lines is taken as well: lines line ends go in and all but one out (the
    // editor keeps the room of lines deleted, but not when all are); MoveToDocument takes
    // the one left out again.
    void* CreateDocument(std::size_t capacity, std::size_t lines) const;
    void ReleaseCreatedDocument(void* document) const;
    // The text shown so far (some) copied into document, which is shown from now on, with the
    // same lines in view, selection, read-only and undo settings. When the copy cannot be
    // made, document is let go and the text area stays as it was (false).
    bool MoveToDocument(void* document);
    // Shows document, keeping the read-only and undo settings of the one it replaces.
    void UseDocument(void* document);
    // While loading, no undo history is kept: it would hold a second copy of the text.
    void SetUndoCollection(bool collect);
    // Appends even while the text area is read-only. Raises std::bad_alloc when the text
    // area cannot make room (it then holds a part of bytes, at a line's end or not).
    void AppendBytes(std::string_view bytes);
    // The whole text; valid until the next change. Moves the editor's gap to the end.
    std::string_view Bytes() const;
    // A copy of the text from byte start up to end.
    std::string TextRange(long start, long end) const;

    // The characters (code points; a byte that is not UTF-8 counts as one) before byte
    // position, and the byte position of the character at offset: what assistive technology
    // counts in. As quick in a listing of millions of lines as in a short one: only the lines
    // holding more than ASCII are counted, and they are known as the text changes (an edit is
    // settled at the first of these after it).
    long CharacterOffset(long position);
    long PositionOfCharacter(long offset);

    // Typed edits are told to assistive technology; a conversion's appends (read-only) are not.
    void setReadOnly(bool readOnly) override;

    // Select-all and copy without copying a long listing at once: the primary selection
    // and the clipboard are offered lazily, read when a program pastes them (the
    // clipboard's also just before the text changes).
    void selectAll(bool select = true) override;
    void copy() override;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // Tab and Shift+Tab move the focus, as in a form's text area; Esc is left to the window.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A line whose bytes outnumber its characters, and by how many.
    struct WideLine {
        long line, extraBytes;
    };
    // An edit under way: the editor says where before it makes it, and nothing after.
    struct Edit {
        bool insert;
        long position, length, linesBefore;
    };
    // An edit as assistive technology is told of it, once it is made.
    struct ToldEdit {
        bool insert;
        long offset;
        QString text;
    };

    void AppendPiece(std::string_view piece);
    void Modified(long position, int type, long length);
    void BeginEdit(bool insert, long position, long length);
    void SettleEdit();
    void TellEdits();
    // After a change at position that added linesAdded lines (fewer than none: removed).
    void KeepWideLines(long position, long linesAdded);
    void FindWideLines(long firstLine, long lastLine);
    long ExtraBytesOf(long line) const;
    long ExtraBytesBefore(long line) const;
    bool TakeRoomForLines(std::size_t lines) const;
    void SetDocument(void* document);
    void WatchForChanges();
    void TakeOfferedCopy();

    std::unique_ptr<QsciScintillaBase> documentMaker_; // see CreateDocument
    // Works on documents not shown, on the window's thread: reads the clipboard's copy
    // (copy()), fills a room (MoveToDocument).
    std::unique_ptr<QsciScintillaBase> sideEditor_;
    QPointer<QMimeData> offeredCopy_;            // the clipboard's copy, while it is not read yet
    bool appending_ = false;                     // its changes are not told (see AppendBytes)
    std::vector<WideLine> wideLines_;            // in order of their lines
    mutable std::vector<long> extraBytesBefore_; // of each wide line; empty once they change
    std::optional<Edit> edit_;                   // made, but not yet settled
    std::vector<ToldEdit> toTell_;               // settled, to be told once the editor is done
    bool tellingQueued_ = false;                 // TellEdits is to come
};
