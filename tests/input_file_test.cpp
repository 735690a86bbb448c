// Reading a file, on every system (platform/input_file.cpp and the system's own).
#include "tests/input_file_test.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

using test::InputFileTest;

TEST_F(InputFileTest, ReadingPastTheEndFails) {
    test::WriteBytes(dir.File("two"), "ab");
    f.Open(dir.File("two"));
    f.ReadByte(b);
    f.ReadByte(b);
    EXPECT_EQ(b, 'b');
    EXPECT_TRUE(f.AtEnd());
    EXPECT_THROW_MSG(f.ReadByte(b), EInOutError, "Read beyond end of file");
}

TEST_F(InputFileTest, UseWithoutOpeningFails) {
    EXPECT_THROW(f.AtEnd(), EInOutError);
    EXPECT_THROW(f.ReadByte(b), EInOutError);
    EXPECT_THROW(f.Close(), EInOutError);
}

} // namespace
} // namespace quarvel
