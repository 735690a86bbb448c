/*
 * Gives the tests the same helpers on Windows, where paths are kept as UTF-8 and turned into
 * native ones for file system calls.
 */
#include "tests/test_files.h"

#include <windows.h>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace quarvel::test {
namespace {

// Going through char8_t makes the path decode the bytes as UTF-8; a plain std::string would be
// read in the process's code page.
fs::path Native(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

TempDir::TempDir() {
    std::random_device random;
    for (;;) {
        const fs::path path =
            fs::temp_directory_path() / ("quarvel-test-" + std::to_string(random() % 1000000));
        // False means the directory already exists, so another number is drawn; other failures
        // throw.
        if (fs::create_directory(path)) {
            const std::u8string utf8 = path.u8string();
            path_.assign(utf8.begin(), utf8.end());
            return;
        }
    }
}

int OpenFileCount() {
    // Counts handles of every kind, not just files.
    DWORD handles = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
    return static_cast<int>(handles);
}

bool IsFileName(const std::string& name) {
    // The name must not be empty, since back() reads its last character.
    return name.find(':') == std::string::npos && name.back() != ' ' && name.back() != '.';
}

bool MakeSparseFile(const std::string& path, std::int64_t size) {
    // resize_file needs an existing file.
    WriteBytes(path, "");
    std::error_code error;
    fs::resize_file(Native(path), static_cast<std::uintmax_t>(size), error);
    if (!error)
        return true;
    fs::remove(Native(path), error);
    return false;
}

const char* const kMissingFolderReason = "Path not found";

} // namespace quarvel::test
