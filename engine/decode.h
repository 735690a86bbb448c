// Turning a hex listing back into the bytes it lists.
#pragma once

#include "engine/job.h"
#include "engine/listing_format.h"
#include "platform/errors.h"
#include "platform/output_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quarvel {

// A listing that is not in the form Convert writes. Line and Column (from 1, counted in
// bytes of the listing file) point at the first character that does not fit.
class ListingError : public Exception {
public:
    ListingError(std::int64_t line, std::int64_t column, const std::string& expected);
    const std::int64_t Line;
    const std::int64_t Column;
};

struct DecodeOptions {
    // Reads the listing from standard input; listingPath then only names it in messages.
    bool standardInput = false;
};

// Reads the listing at listingPath and writes the bytes it lists to the output that
// `open` gives, committing it only once the whole listing has been read and checked.
// Accepts lines ended by CR LF or LF alone, and a last line with no line end.
// Failures leave as EInOutError (listing), ListingError (its form) or OutputError
// (output); an output file is then removed, but bytes already flushed to standard output
// stay there. job.progress is told how many listing bytes have been read.
void Decode(const std::string& listingPath, const std::function<OutputFile()>& open,
            const JobControl& job = {}, const DecodeOptions& options = {});

// Takes the bytes a listing lists, a few KiB at a time.
using ByteSink = std::function<void(std::string_view bytes)>;

// Decode with no output file: the listing's bytes go to write as they are read, the last
// of them once the whole listing has been checked. Raises what Decode raises for the
// listing; for a fuzzer, which checks millions of listings, and what writes nothing.
void DecodeTo(const std::string& listingPath, const ByteSink& write, const JobControl& job = {},
              const DecodeOptions& options = {});

} // namespace quarvel
