// The part of InputFile that is the same on every system: the block bookkeeping and the
// checks made whenever a block is fetched.
#include "platform/input_file.h"

#include "platform/errors.h"

#include <algorithm>

namespace quarvel {

bool InputFile::Refill() {
    if (fd_ < 0)
        throw EInOutError(kErrNotOpen);
    if (ended_) // once at its end, the input stays there: a terminal's Ctrl+D counts once
        return false;
    if (left_ == 0) { // the whole part asked for is read, maybe before the file's end
        ended_ = true;
        if (checksChange_)
            CheckUnchanged(false);
        return false;
    }
    if (cancel_ && cancel_->load(std::memory_order_relaxed))
        throw Cancelled();
    const std::size_t n = waitsForWriter_ ? ReadWaiting() : ReadBlock();
    pos_ = 0;
    end_ = n;
    ended_ = n == 0;
    fetched_ += static_cast<std::int64_t>(n);
    if (checksChange_ && (n == 0 || fetched_ > openSize_))
        CheckUnchanged(true);
    if (fetched_ > maxSize_) // a stream with no size announced, found out as it is read
        throw EInOutError(kErrTooLarge);
    if (left_ > 0) {
        end_ = static_cast<std::size_t>(std::min<std::int64_t>(left_, end_));
        left_ -= static_cast<std::int64_t>(end_);
    }
    return end_ > 0;
}

void InputFile::CheckUnchanged(bool atFileEnd) const {
    if (!SameAsOpened() || (atFileEnd && fetched_ != openSize_))
        throw EInOutError(kErrChanged);
}

void InputFile::Limit(std::int64_t offset, std::int64_t length) {
    partOffset_ = offset;
    partLength_ = length;
    if ((checksChange_ && offset >= openSize_ - fetched_) || offset > INT64_MAX - fetched_) {
        // Past the end, however far (2^63 - 1 included): nothing of the file is read, and
        // its end still checks that it did not change.
        left_ = 0;
        pos_ = end_;
        return;
    }
    if (offset > 0 && SeekTo(fetched_ + offset)) {
        fetched_ += offset; // as if read up to there, so that the end finds the file's size
    } else {
        while (offset > 0 && (pos_ < end_ || Refill())) {
            const auto dropped = std::min<std::int64_t>(offset, end_ - pos_);
            pos_ += static_cast<std::size_t>(dropped);
            offset -= dropped;
        }
    }
    if (length < 0)
        return;
    // Bytes already fetched past the offset count against the length.
    const auto buffered = static_cast<std::int64_t>(end_ - pos_);
    end_ = pos_ + static_cast<std::size_t>(std::min(buffered, length));
    left_ = length - static_cast<std::int64_t>(end_ - pos_);
}

std::int64_t InputFile::KnownSize() const {
    if (!checksChange_)
        return -1;
    const std::int64_t left = std::max<std::int64_t>(openSize_ - startAt_ - partOffset_, 0);
    return partLength_ < 0 ? left : std::min(left, partLength_);
}

void InputFile::StartReading(std::int64_t startAt) {
    if (!buffer_)
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize); // read into first
    pos_ = end_ = 0;
    ended_ = false;
    startAt_ = fetched_ = startAt;
    left_ = -1;
    partOffset_ = 0;
    partLength_ = -1;
}

void InputFile::RaiseReadBeyondEnd() {
    throw EInOutError(kErrReadBeyondEnd);
}

} // namespace quarvel
