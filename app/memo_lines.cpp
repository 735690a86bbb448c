/*
 * Builds a listing in the text area by staging lines in a string and appending them in chunks. As
 * the newest lines may still be staged, Get, Put and SaveToFile hand them over before they touch
 * the document. Clear drops them instead.
 */
#include "memo_lines.h"

#include "memo.h"
#include "output_file.h"

#include <stdexcept>

void TMemoLines::BeginUpdate(std::size_t expectedBytes) {
    updating_ = true;
    expectedBytes_ = expectedBytes;
    memo_.SetUndoCollection(false);
}

void TMemoLines::EndUpdate() {
    // Goes in while undo is still off, so that the last chunk leaves no undo history.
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

// The LF goes before each line but the first, so "a" and "b" give "a\nb". count_ decides this, as
// staged_ is empty again after each hand-over.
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
    std::string_view text = memo_.Bytes();
    for (int i = 0; i < count_; ++i) {
        // The last line has no LF: find gives npos, which is cut to the bytes left.
        const std::size_t lineEnd = std::min(text.find('\n'), text.size());
        quarvel::WriteListingLine(out, text.substr(0, lineEnd));
        text.remove_prefix(std::min(lineEnd + 1, text.size()));
    }
    out.Commit();
}
