// The system's words for its error codes (platform/posix/errors.cpp).
#include "platform/errors.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace quarvel {
namespace {

// The system's words for an errno value, as messages end them: with no final period.
TEST(OsReason, GivesTheSystemsWords) {
    const struct {
        int code;
        const char* reason;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {ENOSPC, "No space left on device"},
        {123456, "Unknown error 123456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsReason(c.code), c.reason) << c.code;
}

} // namespace
} // namespace quarvel
