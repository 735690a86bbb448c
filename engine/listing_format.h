// The rules of the listing file that more than one part of the program needs.
#pragma once

#include "platform/output_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

// Items on a full data line, and the byte count at whose multiples a count label stands.
inline constexpr int kItemsPerLine = 16;
inline constexpr int kLabelEvery = 128;

// The file name written into labels: what follows the path's last folder separator (see
// FileNameStart), with control characters shown as "?" so that a label stays one line.
std::string ListingName(const std::string& path);

// Why name cannot stand in labels as it is given, or "" when it can: a label is one line
// of the listing's code page, so it holds no control character and only characters that
// code page has.
std::string LabelNameProblem(const std::string& name);

// Where the listing of the file at path is saved: the whole path and ".hex".
std::string ListingPath(const std::string& path);

// About how many bytes the listing of an input of inputBytes named name takes, line ends
// counted as one byte: for reserving room ahead.
std::uint64_t ListingSizeEstimate(std::uint64_t inputBytes, const std::string& name);

// What ends every line of a listing file.
inline constexpr std::string_view kLineEnd = "\r\n";

// Starts a listing file: the code page's byte-order mark, where it has one.
void WriteListingStart(OutputFile& out);

// Writes one line of a listing file: the text in the listing's code page, then the line end.
void WriteListingLine(OutputFile& out, std::string_view utf8);

} // namespace quarvel
