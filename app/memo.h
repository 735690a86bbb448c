// MemoOut's widget, a text area tuned to hold listings of hundreds of megabytes, and its
// lines as the line list a conversion builds the listing in.
#pragma once

#include "engine/line_list.h"

#include <Qsci/qsciscintilla.h>

#include <string>
#include <string_view>
#include <utility>

class TMemo;

// Lines of a TMemo. Between BeginUpdate and EndUpdate added lines are staged and handed
// to the widget in chunks of about 1 MiB; reading or replacing a line, saving and
// EndUpdate hand over what is staged first. The widget's document is the only full copy
// of the listing: SaveToFile writes straight from it.
class TMemoLines : public quarvel::TStrings {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}

    // expectedBytes: about how long the text will be, so that Clear makes room for it.
    void BeginUpdate(std::size_t expectedBytes = 0);
    void EndUpdate();

    void Clear() override;
    void Add(std::string_view s) override;
    int Count() const override { return count_; }
    std::string Get(int i) const override;
    void Put(int i, std::string_view s) override;
    void SaveToFile(const std::string& path) override;

private:
    static constexpr std::size_t kChunkSize = 1 << 20;

    void HandOver() const;
    std::pair<long, long> LineRange(int i) const; // of line i's bytes, without its LF

    TMemo& memo_;
    mutable std::string staged_;
    int count_ = 0; // lines added since the last Clear
    bool updating_ = false;
    std::size_t expectedBytes_ = 0;
};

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
