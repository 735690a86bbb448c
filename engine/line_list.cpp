#include "engine/line_list.h"

#include "engine/listing_format.h"

#include <stdexcept>

namespace quarvel {

void TStrings::SaveToFile(const std::string& path) {
    OutputFile out(path);
    WriteListingStart(out);
    for (int i = 0; i < Count(); ++i)
        WriteListingLine(out, Get(i));
    out.Commit();
}

void TStreamedLines::Clear() {
    if (out_)
        throw std::logic_error("lines already written cannot be cleared");
    count_ = 0;
    last_.clear();
}

void TStreamedLines::Open() {
    out_.emplace(open_());
    WriteListingStart(*out_);
}

void TStreamedLines::Add(std::string_view s) {
    if (!out_)
        Open();
    if (count_ > 0)
        WriteListingLine(*out_, last_);
    last_.assign(s);
    ++count_;
}

void TStreamedLines::CheckLast(int i) const {
    if (i != count_ - 1)
        throw std::out_of_range("only the last line is kept");
}

std::string TStreamedLines::Get(int i) const {
    CheckLast(i);
    return last_;
}

void TStreamedLines::Put(int i, std::string_view s) {
    CheckLast(i);
    last_.assign(s);
}

void TStreamedLines::SaveToFile(const std::string& path) {
    if (!out_)
        Open();
    if (out_->Path() != path && out_->Path() != OutputFile::kStandardOutput)
        throw std::logic_error("lines are written to " + out_->Path() + ", not " + path);
    if (count_ > 0)
        WriteListingLine(*out_, last_);
    out_->Commit();
}

} // namespace quarvel
