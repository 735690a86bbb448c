// The part of InputFile that is the same on every system: the block bookkeeping and the
// checks made whenever a block is fetched.
#include "platform/input_file.h"

#include "platform/errors.h"

namespace quarvel {

bool InputFile::Refill() {
    if (fd_ < 0)
        throw EInOutError(kErrNotOpen);
    if (cancel_ && cancel_->load(std::memory_order_relaxed))
        throw ECancelled();
    const std::size_t n = waitsForWriter_ ? ReadWaiting() : ReadBlock();
    pos_ = 0;
    end_ = n;
    fetched_ += static_cast<std::int64_t>(n);
    if (checksChange_ && (n == 0 || fetched_ > openSize_))
        CheckUnchanged();
    if (fetched_ > maxSize_) // a stream with no size announced, found out as it is read
        throw EInOutError(kErrTooLarge);
    return n > 0;
}

void InputFile::StartReading() {
    if (!buffer_)
        buffer_ = std::make_unique<std::uint8_t[]>(kBlockSize);
    pos_ = end_ = 0;
    fetched_ = 0;
}

void InputFile::RaiseReadBeyondEnd() {
    throw EInOutError(kErrReadBeyondEnd);
}

} // namespace quarvel
