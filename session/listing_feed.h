// The line list a window's conversion builds the listing in: filled on the worker thread,
// its text handed to the front end's thread through the session.
#pragma once

#include "engine/line_list.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel {

// How the text handed to the text area ends its lines: LF between lines (the Linux text
// areas), or CR LF after every line, the last too, as the listing file has them (a Windows
// text area, whose copy of the whole listing is then the file's text).
enum class TextLineEnds { kLfBetweenLines, kCrLfAsInFile };

// The bytes each line end of text takes.
inline std::uint64_t LineEndBytes(TextLineEnds ends) {
    return ends == TextLineEnds::kCrLfAsInFile ? 2 : 1;
}

// The line list the engine fills on a window's worker thread. Every line but the last is
// final as soon as the next one is added: it goes to the listing file (through the
// engine's streamed list) and, gathered into chunks of text with the line ends asked for,
// to the front end. A failure to create or write the listing file is held back until the save,
// so that the whole listing still reaches the text area, to be read and copied there.
class ListingFeed : public TStrings {
public:
    // Takes a chunk of the text to show; may wait for room, or throw to stop the conversion.
    using HandOnFn = std::function<void(std::string&& chunk)>;
    // Told once the listing file is in place, before the last text is handed on.
    using SavedFn = std::function<void()>;

    // cancel, when set, also stops a wait for a listing file that is a FIFO or device.
    ListingFeed(std::size_t chunkBytes, HandOnFn handOn, SavedFn saved,
                const CancelFlag* cancel = nullptr,
                TextLineEnds ends = TextLineEnds::kLfBetweenLines);

    void Clear() override;
    void Add(std::string_view s) override;
    void AddAscii(std::string_view s) override;
    void WillSaveTo(const std::string& path) override;
    void WillReadFrom(const std::optional<FileIdentity>& input) override;
    int Count() const override { return count_; }
    std::string Get(int i) const override;        // the last line only
    void Put(int i, std::string_view s) override; // the last line only
    // The file first: the listing on disk never waits for the text area, and once it is
    // in place a cancel can no longer undo it.
    std::uint64_t Save() override;

private:
    void CheckLast(int i) const;
    // The line held until now (the last one, which Put may still change) is final: into the
    // chunk with end after it.
    void ChunkHeldLine(std::string_view end);
    void Hold(std::string_view line);
    // Hands the chunk on once it is full, or when last is set.
    void HandOnChunk(bool last);
    // Runs a step on the listing file, unless an earlier one failed; a failure to write
    // the file is kept for Save.
    template <typename Step> void ToFile(Step step);

    const std::size_t chunkBytes_;
    const std::string_view lineEnd_;
    const bool endLastLine_;
    const HandOnFn handOn_;
    const SavedFn saved_;
    StreamedLines file_;
    int count_ = 0;
    std::string held_;
    std::string chunk_;
    std::exception_ptr fileFailure_;
};

} // namespace quarvel
