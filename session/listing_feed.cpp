/*
 * Sends incoming lines two ways: to the streamed file list at once, and to the text area one line
 * late. The newest line is held because Put may still change it; the next one added moves it into
 * a chunk, which is handed on when large enough. Save finishes the file first, then flushes the
 * held line and the last chunk, and only then reports a file failure.
 */
#include "session/listing_feed.h"

#include "platform/errors.h"

#include <stdexcept>
#include <utility>

namespace quarvel {

ListingFeed::ListingFeed(std::size_t chunkBytes, HandOnFn handOn, SavedFn saved,
                         const CancelFlag* cancel, TextLineEnds ends)
    : chunkBytes_(chunkBytes), lineEnd_(ends == TextLineEnds::kCrLfAsInFile ? "\r\n" : "\n"),
      endLastLine_(ends == TextLineEnds::kCrLfAsInFile), handOn_(std::move(handOn)),
      saved_(std::move(saved)), file_([cancel](const std::string& path) {
          return OutputFile(path, Existing::kReplace, cancel);
      }) {}

// Exceptions other than OutputError pass straight through to the caller.
template <typename Step> void ListingFeed::ToFile(Step step) {
    if (fileFailure_)
        return;
    try {
        step();
    } catch (const OutputError&) {
        fileFailure_ = std::current_exception();
    }
}

void ListingFeed::Clear() {
    file_.Clear();
    count_ = 0;
    held_.clear();
    chunk_.clear();
}

void ListingFeed::Add(std::string_view s) {
    ChunkHeldLine(lineEnd_);
    Hold(s);
    ToFile([&] { file_.Add(s); });
}

void ListingFeed::AddAscii(std::string_view s) {
    ChunkHeldLine(lineEnd_);
    Hold(s);
    ToFile([&] { file_.AddAscii(s); });
}

void ListingFeed::WillSaveTo(const std::string& path) {
    ToFile([&] { file_.WillSaveTo(path); });
}

void ListingFeed::WillReadFrom(const std::optional<FileIdentity>& input) {
    file_.WillReadFrom(input);
}

std::string ListingFeed::Get(int i) const {
    CheckLast(i);
    return held_;
}

void ListingFeed::Put(int i, std::string_view s) {
    CheckLast(i);
    held_.assign(s);
    ToFile([&] { file_.Put(i, s); });
}

std::uint64_t ListingFeed::Save() {
    std::uint64_t bytes = 0;
    ToFile([&] {
        bytes = file_.Save();
        // Reached only if the file's own save did not throw.
        saved_();
    });
    // Lines a and b reach the text area as "a\nb" or as "a\r\nb\r\n".
    ChunkHeldLine(endLastLine_ ? lineEnd_ : "");
    HandOnChunk(true);
    if (fileFailure_)
        std::rethrow_exception(fileFailure_);
    return bytes;
}

void ListingFeed::CheckLast(int i) const {
    if (i != count_ - 1)
        throw std::out_of_range("only the last line is kept");
}

void ListingFeed::ChunkHeldLine(std::string_view end) {
    if (count_ == 0)
        return;
    chunk_ += held_;
    chunk_ += end;
    HandOnChunk(false);
}

void ListingFeed::Hold(std::string_view line) {
    held_.assign(line);
    ++count_;
}

void ListingFeed::HandOnChunk(bool last) {
    if (chunk_.empty() || (!last && chunk_.size() < chunkBytes_))
        return;
    handOn_(std::move(chunk_));
    // A moved-from string has no promised content, so it is emptied before reuse.
    chunk_.clear();
    if (!last)
        chunk_.reserve(chunkBytes_ + 256);
}

} // namespace quarvel
