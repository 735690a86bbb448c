// The hex listing of a file: labels, "CDATA" data lines, saved beside the input as .hex.
#pragma once

#include "engine/line_list.h"
#include "engine/listing_format.h"
#include "platform/input_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quarvel {

// Told how many input bytes have been read, every kProgressStep bytes.
using ProgressFn = std::function<void(std::int64_t bytesRead)>;
inline constexpr std::int64_t kProgressStep = 1 << 20;

// What a front end sees of a long job and how it stops one.
struct JobControl {
    ProgressFn progress;
    // When set, the job stops at its next block read with Cancelled and saves nothing.
    const CancelFlag* cancel = nullptr;
    // Told the input's size once it is open, when it has one (a regular file).
    std::function<void(std::int64_t totalBytes)> sizeKnown = {};
};

// What a conversion takes and where its listing goes, when not the whole file at s saved
// beside it under its own name.
struct ConvertOptions {
    // The name in the labels (see LabelNameProblem); the file name of s by default, "stdin"
    // for standard input.
    std::optional<std::string> name;
    // Reads standard input; s then only names the input in messages.
    bool standardInput = false;
    // The part converted, as if it were the whole file: from offset (past the end: nothing)
    // at most length bytes (-1: all to the end). The counts in labels start at 0 there.
    std::int64_t offset = 0;
    std::int64_t length = -1;
    // Where the listing is saved: ListingPath(s) when empty.
    std::string listingPath;
};

// Clears lines, builds the listing of the file at s in them and saves them to
// ListingPath(s) (or as options say). Failures leave as EInOutError (input), OutputError
// (listing file) or Cancelled; the lines added by then stay, and the input file is closed
// on every path out.
void Convert(const std::string& s, TStrings& lines, const JobControl& job = {},
             const ConvertOptions& options = {});

} // namespace quarvel
