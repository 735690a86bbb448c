// MemoOut's widget: a text area tuned to hold listings of hundreds of megabytes.
#pragma once

#include "memo_lines.h"

#include <Qsci/qsciscintilla.h>

#include <string>
#include <string_view>

// An editable, unwrapped text area with a vertical scroll bar only. Its text is held as
// UTF-8 bytes with LF between lines; Lines() is the line list a conversion fills.
class TMemo : public QsciScintilla {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);

    TMemoLines& Lines() { return lines_; }

    // Replaces the document with an empty one with room for capacity bytes, so that the
    // old text is freed at once and the new one is not moved while it grows.
    void NewDocument(std::size_t capacity = 0);
    // While loading, no undo history is kept: it would hold a second copy of the text.
    void SetUndoCollection(bool collect);
    void AppendBytes(std::string_view bytes);
    // The whole text; valid until the next change. Moves the editor's gap to the end.
    std::string_view Bytes() const;
    // A copy of the text from byte start up to end.
    std::string TextRange(long start, long end) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    TMemoLines lines_{*this};
};
