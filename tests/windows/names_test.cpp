// Names Windows changes or keeps for devices, and long paths
// (platform/windows/names.cpp).
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/windows/names.h"
#include "platform/windows/wide.h"
#include "tests/gtest_extra.h"
#include "tests/windows/windows_test.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <string>

namespace quarvel {
namespace {

using test::SystemCallsSwapped;
using test::Wide;
using test::WindowsTest;

TEST_F(WindowsTest, NamesCloseToDeviceNamesAreFiles) {
    for (const char* name : {"console.bin", "com10", "nul_x", "lpt", "aux-1.bin", "prn_.d"})
        EXPECT_EQ(ConvertBytes(name, "A"), ";" + std::string(name) + "_0:\r\nCDATA\t0x41\r\n");
}

TEST_F(WindowsTest, RefusesTargetNamesNoFileCanHaveBeforeWriting) {
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {dir.File("aux.hex"), "Is a Windows device name, not a file"},
        {dir.File("x.hex."), "Ends in a dot or space, which Windows drops from file names"},
        {dir.File("x:s.hex"),
         "Has a stream part (name:stream); only whole files are read and written"},
        {"\\\\.\\pipe\\quarvel-test.hex", "A pipe or device path (\\\\.\\...) holds no files"},
        // The system's words from here on (as Wine words them).
        {dir.File(FromWideKeepingSurrogates(L"\xDFFF.hex")), "No Unicode translation"},
        // The temporary file's path would be too long, though the target's is not.
        {dir.File(std::string(32767 - 12 - dir.Path().size(), 'f') + "\\x.hex"),
         "File name is too long"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW_MSG(OutputFile out(c.path), CreateFileError,
                         "Cannot create file \"" + c.path + "\". " + c.why);
    }
    EXPECT_EQ(dir.Entries(), "");
}

// Only NUL and CON named as a whole path are devices to write into; a device name in a
// folder, with an extension or of another device is refused above.
TEST(OutputDeviceTest, OnlyNulAndConAsTheWholePath) {
    const struct {
        const char* path;
        const wchar_t* device;
    } cases[] = {
        {"NUL", L"\\\\.\\NUL"}, {"nul:", L"\\\\.\\NUL"}, {"CON", L"CONOUT$"},
        {"Con:", L"CONOUT$"},   {"sub\\NUL", L""},       {"NUL.hex", L""},
        {"COM1", L""},          {"NUL ", L""},           {"\\\\.\\NUL", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows::OutputDevice(c.path), std::wstring(c.device)) << c.path;
}

// Windows refuses a path of MAX_PATH characters or more without the "\\?\" prefix; Wine
// takes it.
HANDLE WINAPI CreateFileWithMaxPath(LPCWSTR path, DWORD access, DWORD share,
                                    LPSECURITY_ATTRIBUTES security, DWORD how, DWORD flags,
                                    HANDLE model) {
    if (std::wstring_view(path).size() >= MAX_PATH &&
        !std::wstring_view(path).starts_with(L"\\\\?\\")) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path, access, share, security, how, flags, model);
}

// Writes and reads through the program's own files, which take long paths.
void WriteLong(const std::string& path, const std::string& bytes) {
    OutputFile out(path);
    out.Write(bytes);
    out.Commit();
}
std::string ReadLong(const std::string& path) {
    InputFile in;
    in.Open(path);
    std::string bytes;
    std::uint8_t b;
    while (!in.AtEnd()) {
        in.ReadByte(b);
        bytes += static_cast<char>(b);
    }
    return bytes;
}

TEST_F(WindowsTest, ConvertsPathsLongerThanMaxPath) {
    const SystemCallsSwapped swapped;
    windows::Calls().createFile = CreateFileWithMaxPath;
    std::string folder = dir.Path();
    for (const char c : {'a', 'b', 'c'}) {
        folder += "\\" + std::string(100, c);
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + Wide(folder)).c_str(), nullptr));
    }
    // 256 to 259 characters: the input is within MAX_PATH, its listing's path is not.
    const std::string nearLimit = folder.substr(0, dir.Path().size() + 202) + "\\" +
                                  std::string(MAX_PATH - 4 - dir.Path().size() - 203, 'n');
    ASSERT_EQ(nearLimit.size(), MAX_PATH - 4u);
    for (const std::string& path : {nearLimit, folder + "\\in.bin"}) {
        WriteLong(path, "A");
        Convert(path, lines);
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        EXPECT_EQ(ReadLong(path + ".hex"), ";" + name + "_0:\r\nCDATA\t0x41\r\n") << path;
    }
    EXPECT_EQ(ReadLong("\\\\?\\" + folder + "\\in.bin.hex"), ";in.bin_0:\r\nCDATA\t0x41\r\n");
}

} // namespace
} // namespace quarvel
