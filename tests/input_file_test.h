// The input file's fixture, shared by its cases for every system (input_file_test.cpp) and
// those for POSIX only (input_file_posix_test.cpp).
#pragma once

#include "platform/input_file.h"
#include "tests/test_files.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace quarvel::test {

class InputFileTest : public ::testing::Test {
protected:
    TempDir dir;
    InputFile f;
    std::uint8_t b = 0;
};

} // namespace quarvel::test
