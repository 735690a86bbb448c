// The hex listing of a file: labels, "CDATA" data lines, saved beside the input as .hex.
#pragma once

#include "engine/line_list.h"
#include "engine/listing_format.h"
#include "platform/input_file.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quarvel {

// Told how many input bytes have been read, every kProgressStep bytes.
using ProgressFn = std::function<void(std::int64_t bytesRead)>;
inline constexpr std::int64_t kProgressStep = 1 << 20;

// What a front end sees of a long job and how it stops one.
struct JobControl {
    ProgressFn progress;
    // When set, the job stops at its next block read with ECancelled and saves nothing.
    const CancelFlag* cancel = nullptr;
    // Told the input's size once it is open, when it has one (a regular file).
    std::function<void(std::int64_t totalBytes)> sizeKnown = {};
};

// Clears lines, builds the listing of the file at s in them and saves them to
// ListingPath(s). Failures leave as EInOutError (input), EStreamError (listing file) or
// ECancelled; the lines added by then stay, and the input file is closed on every path out.
void Convert(const std::string& s, TStrings& lines, const JobControl& job = {});

} // namespace quarvel
