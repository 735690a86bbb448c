// The conversion's fixture, shared by its cases for every system (listing_test.cpp) and
// those for POSIX only (listing_posix_test.cpp).
#pragma once

#include "engine/line_list.h"
#include "engine/listing.h"
#include "tests/test_files.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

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

} // namespace quarvel::test
