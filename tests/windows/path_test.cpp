// File names in labels and listing names, on Windows paths (platform/windows/path.cpp).
#include "platform/errors.h"
#include "tests/windows/windows_test.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <string>

namespace quarvel {
namespace {

using test::ReadBytes;
using test::WindowsTest;
using test::WriteBytes;

TEST(WindowsPaths, TheFileNameFollowsTheLastBackslashSlashOrColon) {
    const struct {
        std::string path;
        std::string name;
    } cases[] = {
        {"C:\\work\\rom.bin", "rom.bin"},
        {"C:rom.bin", "rom.bin"},
        {"\\\\server\\share\\my rom.bin", "my rom.bin"},
        {"C:\\work/sub\\a.b.c", "a.b.c"},
        {"C:\\work\\sub/x", "x"},
        {"rom", "rom"},
    };
    for (const auto& c : cases) {
        // Only the folder part is cut, so a.b.c keeps its dots; in C:rom.bin the drive's colon
        // ends it with no backslash after.
        EXPECT_EQ(ListingName(c.path), c.name) << c.path;
        EXPECT_EQ(ListingPath(c.path), c.path + ".hex");
    }
    EXPECT_EQ(DecodedPath("C:\\work\\rom.bin.hex"), "C:\\work\\rom.bin");
    // Taking .hex off must leave a file name: here nothing stands between the last backslash, or
    // the drive's colon, and the extension, so both throw.
    EXPECT_THROW(DecodedPath("C:\\work\\.hex"), Exception);
    EXPECT_THROW(DecodedPath("C:.hex"), Exception);
}

TEST_F(WindowsTest, ConvertsAPathWrittenWithBackslashes) {
    std::string path = dir.Path() + "\\in.bin";
    // Any forward slash in the folder's path is turned too, so the label in.bin can only come from
    // splitting at a backslash.
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    WriteBytes(path, "A");
    Convert(path, lines);
    EXPECT_EQ(ReadBytes(path + ".hex"), ";in.bin_0:\r\nCDATA\t0x41\r\n");
}

} // namespace
} // namespace quarvel
