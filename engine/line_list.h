// Line lists: the listing is built in one and saved from it. A list belongs to one thread
// at a time: the one that runs Convert (a window's worker) fills and saves it.
#pragma once

#include "engine/listing_format.h"
#include "platform/output_file.h"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// A list of text lines (UTF-8), indexed from 0.
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual void Clear() = 0;
    virtual void Add(std::string_view s) = 0;
    virtual int Count() const = 0;
    virtual std::string Get(int i) const = 0;
    virtual void Put(int i, std::string_view s) = 0;
    // Creates or replaces path with every line in the listing's code page followed by CR LF.
    virtual void SaveToFile(const std::string& path);

    // Fast paths a list may take; by default they do what the plain operations do.
    // Add for a line of ASCII characters only, which is the same in every code page.
    virtual void AddAscii(std::string_view s) { Add(s); }

    // How a conversion saves the list: it tells the list, before the first line is added,
    // the file the lines are made from, then, once that file is open and before any of it
    // is read, where they are saved, and calls Save once every line is in.
    //
    // The file the lines are made from, when known: the save refuses to replace or write
    // into it (OutputFile::RefuseToOverwrite).
    virtual void WillReadFrom(const std::optional<FileIdentity>& input) { input_ = input; }
    // A list that writes through sets up its file now, so that a listing that cannot be
    // saved fails before the input is consumed (what is read from a pipe is gone).
    virtual void WillSaveTo(const std::string& path) { savePath_ = path; }
    // Saves the lines where WillSaveTo said (by default with SaveToFile); returns the size
    // of the file saved.
    virtual std::uint64_t Save();

protected:
    // Opens the output the lines are saved to: first refuses the file they are made from.
    OutputFile CheckedOutput(OutputFile out) const {
        if (input_)
            out.RefuseToOverwrite(*input_);
        return out;
    }
    // Puts a save's output in place, keeping its size for Save.
    void Commit(OutputFile& out) {
        out.Commit();
        savedBytes_ = out.BytesWritten();
    }

private:
    std::optional<FileIdentity> input_;
    std::string savePath_;
    std::uint64_t savedBytes_ = 0;
};

// Lines held in memory.
class StringList : public TStrings {
public:
    void Clear() override { lines_.clear(); }
    void Add(std::string_view s) override { lines_.emplace_back(s); }
    int Count() const override { return static_cast<int>(lines_.size()); }
    std::string Get(int i) const override { return lines_.at(i); }
    void Put(int i, std::string_view s) override { lines_.at(i) = s; }

private:
    std::vector<std::string> lines_;
};

// Writes lines through to their file as they are added, in the file's form, keeping only
// the last one to hand back, so memory stays flat however long the list grows. The output
// is opened by `open`, given the path WillSaveTo is told, at once; a conversion that fails
// leaves nothing behind. Save writes the rest and commits. Lines added before WillSaveTo
// wait for it, as long as they fit in one piece.
class StreamedLines : public TStrings {
public:
    using OpenFn = std::function<OutputFile(const std::string& path)>;

    StreamedLines(); // opens an OutputFile on the path
    explicit StreamedLines(OpenFn open) : open_(std::move(open)) {}

    void Clear() override;
    void Add(std::string_view s) override;
    void AddAscii(std::string_view s) override {
        if (s.size() + kLineEnd.size() > static_cast<std::size_t>(limit_ - end_)) [[unlikely]]
            return AddAfterHandOver(s);
        char* const line = end_;
        std::memcpy(line + s.size(), kLineEnd.data(), kLineEnd.size());
        last_ = line;
        end_ = line + s.size() + kLineEnd.size();
        lastConverted_ = false;
        ++count_;
        std::memcpy(line, s.data(), s.size()); // last, so that no registers need keeping
    }
    int Count() const override { return count_; }
    std::string Get(int i) const override;
    void Put(int i, std::string_view s) override;
    void WillSaveTo(const std::string& path) override;
    std::uint64_t Save() override;

private:
    // Handed over when nearly full, in pieces large enough that the output writes them
    // straight to its file instead of copying them into its buffer.
    static constexpr std::size_t kStageSize = 2 * OutputFile::kBufferSize;

    // Hands the staged lines to the output to make room for s (growing the stage only for
    // a line longer than it), then adds s.
    [[gnu::noinline, gnu::cold]] void AddAfterHandOver(std::string_view s);
    void HandOver(std::size_t room);
    void CheckLast(int i) const;
    void CheckOpen() const; // WillSaveTo has opened the output

    OpenFn open_;
    std::optional<OutputFile> out_;
    int count_ = 0;
    // Lines in the file's form, each with its line end, not yet handed to the output; the
    // last line, from last_ up to end_, is always among them.
    std::unique_ptr<char[]> staged_;
    char* end_ = nullptr;
    char* limit_ = nullptr;
    char* last_ = nullptr;
    bool lastConverted_ = false; // then the last line as added is lastText_
    std::string lastText_;
    std::string convertedFrom_; // the front of a line outside ASCII, and as the file has it
    std::string converted_;
    std::string lineBytes_;
};

} // namespace quarvel
