#include "engine/line_list.h"

#include "engine/listing_format.h"
#include "platform/code_page.h"

#include <algorithm>
#include <stdexcept>

namespace quarvel {

void TStrings::SaveToFile(const std::string& path) {
    OutputFile out = CheckedOutput(OutputFile(path));
    WriteListingStart(out);
    for (int i = 0; i < Count(); ++i)
        WriteListingLine(out, Get(i));
    Commit(out);
}

std::uint64_t TStrings::Save() {
    SaveToFile(savePath_);
    return savedBytes_;
}

StreamedLines::StreamedLines() : open_([](const std::string& path) { return OutputFile(path); }) {}

void StreamedLines::Clear() {
    if (out_)
        throw std::logic_error("lines already written cannot be cleared");
    count_ = 0;
    end_ = last_ = staged_.get();
    lastConverted_ = false;
}

// Text outside ASCII goes through the code page's conversion, which is slow to start; as
// every count label repeats the name, the converted part up to the last character outside
// ASCII is kept for the next line. The rest is ASCII and the same in the code page.
void StreamedLines::Add(std::string_view s) {
    std::size_t front = s.size();
    while (front > 0 && static_cast<unsigned char>(s[front - 1]) < 0x80)
        --front;
    if (front == 0)
        return AddAscii(s);
    if (s.substr(0, front) != convertedFrom_) {
        convertedFrom_.assign(s.substr(0, front));
        converted_ = ToAnsi(convertedFrom_);
    }
    lineBytes_.assign(converted_).append(s.substr(front));
    AddAscii(lineBytes_);
    lastConverted_ = true;
    lastText_.assign(s);
}

void StreamedLines::CheckLast(int i) const {
    if (i != count_ - 1)
        throw std::out_of_range("only the last line is kept");
}

std::string StreamedLines::Get(int i) const {
    CheckLast(i);
    if (lastConverted_)
        return lastText_;
    return std::string(last_, end_ - kLineEnd.size());
}

void StreamedLines::Put(int i, std::string_view s) {
    CheckLast(i);
    end_ = last_;
    --count_;
    Add(s);
}

void StreamedLines::WillSaveTo(const std::string& path) {
    if (out_)
        throw std::logic_error("lines are already written to " + out_->Path());
    out_.emplace(CheckedOutput(open_(path)));
    WriteListingStart(*out_);
}

void StreamedLines::AddAfterHandOver(std::string_view s) {
    HandOver(s.size() + kLineEnd.size());
    StreamedLines::AddAscii(s);
}

void StreamedLines::HandOver(std::size_t room) {
    if (end_ != staged_.get()) {
        CheckOpen();
        out_->Write({staged_.get(), end_});
        end_ = last_ = staged_.get();
    }
    if (room > static_cast<std::size_t>(limit_ - end_)) {
        const std::size_t capacity = std::max(room, kStageSize);
        staged_ = std::make_unique_for_overwrite<char[]>(capacity);
        end_ = last_ = staged_.get();
        limit_ = end_ + capacity;
    }
}

// Writes what is staged without emptying the stage, so that the last line stays readable
// after the save, as in any other list.
std::uint64_t StreamedLines::Save() {
    CheckOpen();
    out_->Write({staged_.get(), end_});
    out_->Commit();
    return out_->BytesWritten();
}

void StreamedLines::CheckOpen() const {
    if (!out_)
        throw std::logic_error("lines written before WillSaveTo told where");
}

} // namespace quarvel
