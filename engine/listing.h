// The hex listing of a file: labels, "CDATA" data lines, saved beside the input as .hex.
#pragma once

#include "classes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quarvel {

// Told how many input bytes have been read, every kProgressStep bytes.
using ProgressFn = std::function<void(std::int64_t bytesRead)>;
inline constexpr std::int64_t kProgressStep = 1 << 20;

// The file name written into labels: what follows the path's last "/", with control
// characters shown as "?" so that a label stays one line.
std::string ListingName(const std::string& path);

// Where the listing of the file at path is saved: the whole path and ".hex".
std::string ListingPath(const std::string& path);

// Clears lines, builds the listing of the file at s in them and saves them to
// ListingPath(s). Failures leave as EInOutError (input) or EStreamError (listing file);
// the lines added by then stay, and the input file is closed on every path out.
void Convert(const std::string& s, TStrings& lines, const ProgressFn& progress = {});

} // namespace quarvel
