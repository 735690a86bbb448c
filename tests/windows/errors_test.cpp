// Words for the system's error codes (platform/windows/errors.cpp).
#include "platform/windows/errors.h"
#include "tests/windows/windows_test.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <string>

namespace quarvel {
namespace {

// The program's words where it has its own; the system's elsewhere (their wording differs
// between Windows and Wine), without the final period: never a bare number.
TEST(WindowsErrors, EveryCodeHasWords) {
    EXPECT_EQ(IOErrorMessage(ERROR_PIPE_BUSY), "Pipe busy: all its instances are in use");
    EXPECT_EQ(IOErrorMessage(ERROR_PIPE_NOT_CONNECTED), "Pipe disconnected by its other end");
    for (const int code : {ERROR_BAD_NETPATH, ERROR_NOT_ENOUGH_MEMORY,
                           ERROR_UNABLE_TO_REMOVE_REPLACED, ERROR_CANT_ACCESS_FILE}) {
        const std::string message = IOErrorMessage(code);
        EXPECT_GT(message.size(), 8u) << code;
        EXPECT_EQ(message.find_first_of("0123456789."), std::string::npos) << message;
    }
}

// A failed save's reason is the system's text for its code, less its final period (as Wine
// words it: Windows' own words differ); the program's words only for its own codes and
// where the system has no text.
TEST(WindowsErrors, ReasonsAreTheSystemsWords) {
    const struct {
        int code;
        const char* reason;
    } cases[] = {
        {ERROR_ACCESS_DENIED, "Access denied"},
        {ERROR_PATH_NOT_FOUND, "Path not found"},
        {ERROR_SHARING_VIOLATION, "Sharing violation"},
        {ERROR_DISK_FULL, "Disk full"},
        {kErrIsDirectory, "Is a directory"}, // Wine has no text for it
        {kErrDeviceName, "Is a Windows device name, not a file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsReason(c.code), c.reason) << c.code;
}

} // namespace
} // namespace quarvel
