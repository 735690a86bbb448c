// Line lists: the listing is built in one and saved from it.
#pragma once

#include "platform/output_file.h"

#include <functional>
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
};

// Lines held in memory.
class TStringList : public TStrings {
public:
    void Clear() override { lines_.clear(); }
    void Add(std::string_view s) override { lines_.emplace_back(s); }
    int Count() const override { return static_cast<int>(lines_.size()); }
    std::string Get(int i) const override { return lines_.at(i); }
    void Put(int i, std::string_view s) override { lines_.at(i) = s; }

private:
    std::vector<std::string> lines_;
};

// Keeps only the last line and writes every earlier one through to its output as soon as
// the next is added, so memory stays flat however long the list grows. The output is
// opened by `open` when the first line arrives, so that a conversion that fails before
// its first line leaves nothing behind. SaveToFile writes the last line and commits;
// its path must be the one the output was opened on.
class TStreamedLines : public TStrings {
public:
    explicit TStreamedLines(std::function<OutputFile()> open) : open_(std::move(open)) {}

    void Clear() override;
    void Add(std::string_view s) override;
    int Count() const override { return count_; }
    std::string Get(int i) const override;
    void Put(int i, std::string_view s) override;
    void SaveToFile(const std::string& path) override;

private:
    void Open();
    void CheckLast(int i) const;

    std::function<OutputFile()> open_;
    std::optional<OutputFile> out_;
    int count_ = 0;
    std::string last_;
};

} // namespace quarvel
