// What a front end sees of a long job (a conversion or a decoding) and how it stops one.
// The job calls progress on its own thread; any thread may set the cancel flag.
#pragma once

#include "platform/input_file.h"

#include <cstdint>
#include <functional>

namespace quarvel {

// How far a job has read its input.
struct JobProgress {
    std::int64_t bytesRead = 0;
    // The bytes the job reads in all; -1 when not known ahead (a stream).
    std::int64_t totalBytes = -1;
    bool operator==(const JobProgress&) const = default;
};

// Told once the input is open, before any of it is read (with bytesRead 0), then every
// kProgressStep bytes.
using ProgressFn = std::function<void(const JobProgress& progress)>;
inline constexpr std::int64_t kProgressStep = 1 << 20;

struct JobControl {
    ProgressFn progress;
    // When set, the job stops at its next block read with Cancelled and saves nothing.
    const CancelFlag* cancel = nullptr;
};

} // namespace quarvel
