// The line list a window's conversion builds the listing in.
#pragma once

#include "engine/line_list.h"
#include "platform/errors.h"
#include "session/conversion_session.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quarvel {

// The line list the engine fills on the worker thread. Every line but the last is final
// as soon as the next one is added: it goes to the listing file (through the engine's
// streamed list) and, gathered into chunks, to the session's queue for the front end.
// A failure to create or write the listing file is held back until the save, so that the
// whole listing still reaches the text area, as when the listing was saved from there.
class ListingFeed : public TStrings {
public:
    explicit ListingFeed(ConversionSession& session) : session_(session) {}

    void Clear() override {
        file_.Clear();
        count_ = 0;
        last_.clear();
        chunk_.clear();
    }

    void Add(std::string_view s) override {
        ShowLastAndKeep(s);
        ToFile([&] { file_.Add(s); });
    }

    void AddAscii(std::string_view s) override {
        ShowLastAndKeep(s);
        ToFile([&] { file_.AddAscii(s); });
    }

    void WillSaveTo(const std::string& path) override {
        ToFile([&] { file_.WillSaveTo(path); });
    }

    void InputOpened() override {
        ToFile([&] { file_.InputOpened(); });
    }

    void WillReadFrom(const std::optional<FileIdentity>& input) override {
        file_.WillReadFrom(input);
    }

    int Count() const override { return count_; }

    std::string Get(int i) const override {
        CheckLast(i);
        return last_;
    }

    void Put(int i, std::string_view s) override {
        CheckLast(i);
        last_.assign(s);
        ToFile([&] { file_.Put(i, s); });
    }

    // The file first: the listing on disk never waits for the text area, and once it is
    // in place a cancel can no longer undo it.
    void SaveToFile(const std::string& path) override {
        ToFile([&] {
            file_.SaveToFile(path);
            session_.MarkSaved(file_.SavedBytes());
        });
        if (count_ > 0)
            Show(last_, "");
        if (!chunk_.empty())
            session_.Push(std::move(chunk_));
        if (fileFailure_)
            std::rethrow_exception(fileFailure_);
    }

private:
    void CheckLast(int i) const {
        if (i != count_ - 1)
            throw std::out_of_range("only the last line is kept");
    }

    // The line before s is final now: on to the text area.
    void ShowLastAndKeep(std::string_view s) {
        if (count_ > 0)
            Show(last_, "\n");
        last_.assign(s);
        ++count_;
    }

    void Show(const std::string& line, std::string_view end) {
        chunk_ += line;
        chunk_ += end;
        if (chunk_.size() >= ConversionSession::kChunkBytes) {
            session_.Push(std::move(chunk_));
            chunk_.clear();
            chunk_.reserve(ConversionSession::kChunkBytes + 256);
        }
    }

    template <typename Step> void ToFile(Step step) {
        if (fileFailure_)
            return;
        try {
            step();
        } catch (const OutputError&) {
            fileFailure_ = std::current_exception();
        }
    }

    ConversionSession& session_;
    StreamedLines file_;
    int count_ = 0;
    std::string last_;
    std::string chunk_;
    std::exception_ptr fileFailure_;
};

} // namespace quarvel
