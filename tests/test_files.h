// Scratch files for tests: a fresh folder per test, raw byte reads and writes. What differs
// by system is in test_files_posix.cpp and test_files_windows.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quarvel::test {

// A new folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted, joined by "|".
    std::string Entries() const;

private:
    std::string path_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// The bytes 0, 1, 2... n - 1, wrapping after 255.
std::string Sequence(int n);

// n bytes of a fixed pseudo-random sequence.
std::string RandomBytes(std::size_t n, std::uint32_t seed = 1);

// Makes path a file of size bytes that takes next to no disk (a hole). False, leaving no
// file, where the folder cannot hold such a file: the tests that need one skip then.
bool MakeSparseFile(const std::string& path, std::int64_t size);
inline constexpr const char* kNoSparseFiles =
    "skipped: the temporary folder cannot hold a sparse file of 2 GiB (set TMPDIR elsewhere)";

// Number of files this process has open (on Windows: of all its handles).
int OpenFileCount();

// Whether the system keeps name as a file's name, as given: Windows drops a final dot or
// space, and takes ":" for a drive or a stream.
bool IsFileName(const std::string& name);

// The system's words for a folder of a path that does not exist, as a failed save's
// message ends: strerror's on POSIX, FormatMessage's on Windows (as Wine words it; the
// Windows tests run under Wine).
extern const char* const kMissingFolderReason;

// Polls until ready() holds or the time is up; whether it came to hold.
bool Eventually(const std::function<bool()>& ready,
                std::chrono::steady_clock::duration within = std::chrono::seconds(20));

} // namespace quarvel::test
