// The hex listing of a file: labels, "CDATA" data lines, saved beside the input as .hex.
#pragma once

#include "engine/job.h"
#include "engine/line_list.h"
#include "engine/listing_format.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quarvel {

// What a conversion takes and where its listing goes, when not the whole file at s saved
// beside it under its own name.
struct ConvertOptions {
    // The name in the labels (see LabelNameOf); the file name of s by default, "stdin"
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

// What a conversion saved.
struct SavedListing {
    std::string path;
    std::uint64_t bytes = 0; // the size of the listing file
    std::string labelNote;   // set when the labels could not hold the name (see LabelNameOf)
};

// Clears lines, builds the listing of the file at s in them and saves them to
// ListingPath(s) (or as options say). Failures leave as EInOutError (input), OutputError
// (listing file) or Cancelled; the lines added by then stay, and the input file is closed
// on every path out. job.progress is told how many bytes of the part converted are read.
SavedListing Convert(const std::string& s, TStrings& lines, const JobControl& job = {},
                     const ConvertOptions& options = {});

} // namespace quarvel
