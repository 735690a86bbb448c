// MemoOut's lines as the line list a conversion builds the listing in.
#pragma once

#include "classes.h"

#include <string>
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
