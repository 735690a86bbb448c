#include "tests/platform_test.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "tests/gtest_extra.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

using test::InputFileTest;

// Every character of the code page survives the way to UTF-8 and back.
TEST(CodePage, RoundTripsEveryDefinedByte) {
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
            continue; // no character there
        const std::string ansi(1, static_cast<char>(byte));
        EXPECT_EQ(ToAnsi(FromAnsi(ansi)), ansi) << byte;
    }
}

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
