// Expected listings, written out plainly from the format's rules rather than by the engine,
// for every test that compares a listing.
#pragma once

#include <string>
#include <vector>

namespace quarvel::test {

// The lines of the listing of bytes in a file named name, without line ends: the label
// ";<name>_0:", data lines of 16 items ("CDATA" and a tab before the first, a tab before
// the others, ",_" closing all but the last) and a count label before the data line that
// brings the count to a multiple of 128. An empty input gives the one line ";<name>_".
std::vector<std::string> ListingLines(const std::string& name, const std::string& bytes);

// The lines, each followed by lineEnd.
std::string Joined(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n");

// The listing file's text: ListingLines ended by CR LF. name is as the file holds it
// (Windows-1252).
std::string ExpectedListing(const std::string& name, const std::string& bytes);

} // namespace quarvel::test
