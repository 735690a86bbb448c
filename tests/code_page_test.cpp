// The listing's code page, on every system (platform/code_page.cpp and the system's own).
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

// Every character of the code page survives the way to UTF-8 and back.
TEST(CodePage, RoundTripsEveryDefinedByte) {
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
            continue; // no character there
        const std::string ansi(1, static_cast<char>(byte));
        EXPECT_EQ(ToAnsi(FromAnsi(ansi)), ansi) << byte;
    }
}

} // namespace
} // namespace quarvel
