// Reading a file, on every system (platform/input_file.cpp and the system's own).
#include "tests/input_file_test.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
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

// A path with a NUL byte in it (a dropped URI's %00) is refused, never cut short there to
// open or replace the file its first part names.
TEST_F(InputFileTest, PathsHoldingANulByteAreRefused) {
    const std::string real = dir.File("d1.bin");
    test::WriteBytes(real, "ab");
    const std::string cut = real + std::string(1, '\0') + ".evil";
    EXPECT_THROW_MSG(f.Open(cut), EInOutError, "Holds a NUL byte, which no file name can hold");
    EXPECT_THROW_MSG(OutputFile out(cut), CreateFileError,
                     "Cannot create file \"" + real +
                         "\\x00.evil\". Holds a NUL byte, which no file name can hold");
    EXPECT_EQ(test::ReadBytes(real), "ab");
    EXPECT_EQ(dir.Entries(), "d1.bin");
}

} // namespace
} // namespace quarvel
