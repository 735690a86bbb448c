// A job's cancel request: set by another thread (a window's Cancel), looked at by every
// read or write that may wait (see InputFile and OutputFile).
#pragma once

#include <atomic>

namespace quarvel {

using CancelFlag = std::atomic<bool>;

} // namespace quarvel
