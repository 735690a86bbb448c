// The conversion's fixture, shared by its cases for every system (listing_test.cpp) and
// those for POSIX only (listing_posix_test.cpp).
#pragma once

#include "engine/line_list.h"
#include "engine/listing.h"
#include "platform/input_file.h"
#include "tests/expected_listing.h"
#include "tests/test_files.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace quarvel::test {

class ListingTest : public ::testing::Test {
protected:
    // Converts bytes saved under name through an in-memory list; returns the listing file.
    std::string ConvertBytes(const std::string& name, const std::string& bytes) {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        Convert(path, lines);
        return ReadBytes(path + ".hex");
    }

    TempDir dir;
    StringList lines;
};

inline ConvertOptions Part(const std::string& name, std::int64_t offset, std::int64_t length) {
    ConvertOptions options;
    options.name = name;
    options.offset = offset;
    options.length = length;
    return options;
}

// Parts (offset, length; -1: to the end) that start and end at line, label and block edges.
inline constexpr std::int64_t kBlockBytes = InputFile::kBlockSize;
inline constexpr std::pair<std::int64_t, std::int64_t> kPartsAtBlockEdges[] = {
    {100, 150},
    {kBlockBytes - 1, 2},
    {kBlockBytes, kBlockBytes},
    {kBlockBytes + 1, -1},
    {1, 2 * kBlockBytes},
    {2 * kBlockBytes + 17, 3 * kBlockBytes},
};

// The listing of that part of bytes, labelled "part".
inline std::string ExpectedPart(const std::string& bytes, std::int64_t offset,
                                std::int64_t length) {
    const std::size_t size = length < 0 ? std::string::npos : static_cast<std::size_t>(length);
    return ExpectedListing("part", bytes.substr(static_cast<std::size_t>(offset), size));
}

} // namespace quarvel::test
