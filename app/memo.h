// MemoOut's widget, a text area tuned to hold listings of hundreds of megabytes, and its
// lines as the line list a conversion builds the listing in.
#pragma once

#include "engine/line_list.h"

#include <Qsci/qsciscintilla.h>

class QMimeData;

#include <memory>
#include <string>
#include <string_view>
#include <utility>

class TMemo;

// Lines of a TMemo, read from and written to its document directly.
class TMemoLines : public quarvel::TStrings {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}

    void Clear() override;
    void Add(std::string_view s) override;
    int Count() const override;
    std::string Get(int i) const override;
    void Put(int i, std::string_view s) override;
    void SaveToFile(const std::string& path) override;

private:
    std::pair<long, long> LineRange(int i) const; // of line i's bytes, without its LF

    TMemo& memo_;
};

// An editable, unwrapped text area with a vertical scroll bar only. Its text is held as
// UTF-8 bytes with LF between lines; Lines() is the line list a conversion fills.
class TMemo : public QsciScintilla {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);

    TMemoLines& Lines() { return lines_; }

    // Replaces the document with an empty one, so that the old text is freed at once. The
    // new one grows as text comes: no room is taken ahead for text that may never come.
    void NewDocument();
    // While loading, no undo history is kept: it would hold a second copy of the text.
    void SetUndoCollection(bool collect);
    // Appends even while the text area is read-only. Raises std::bad_alloc when the text
    // area cannot make room (it then holds a part of bytes, at a line's end or not).
    void AppendBytes(std::string_view bytes);
    // The whole text; valid until the next change. Moves the editor's gap to the end.
    std::string_view Bytes() const;
    // A copy of the text from byte start up to end.
    std::string TextRange(long start, long end) const;

    bool HasLines() const { return hasLines_; }

    // Select-all and copy without copying a long listing more than once: the primary
    // selection is offered lazily, the clipboard gets one copy of the bytes.
    void selectAll(bool select = true) override;
    void copy() override;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // Tab and Shift+Tab move the focus, as in a form's text area; Esc is left to the window.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

private:
    void AppendPiece(std::string_view piece);

    TMemoLines lines_{*this};
    bool hasLines_ = false; // an empty document still holds one line once one was added
};
