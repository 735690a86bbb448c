/*
 * Implements the file helpers that tests share: cleaning up and listing a scratch folder,
 * whole-file reads and writes, repeatable test data and a polling wait. Paths come in as UTF-8
 * strings and pass through Native before they reach the filesystem or a stream; Utf8 turns names
 * found on disk back. Reads and writes throw on failure, so a broken setup stops the test early.
 */
#include "tests/test_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace quarvel::test {
namespace {

// Paths are UTF-8 on every system; Windows would take a narrow string in its ANSI code page.
fs::path Native(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

} // namespace

TempDir::~TempDir() {
    // A destructor must not throw, so errors go into this code and cleanup carries on.
    std::error_code ignored;
    // Read-only entries, which Windows would not delete, made writable first.
    fs::permissions(Native(path_), fs::perms::owner_all, fs::perm_options::add, ignored);
    // Reaches the folder's direct entries only, not what lies inside subfolders.
    for (const auto& entry : fs::directory_iterator(Native(path_), ignored))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(Native(path_), ignored);
}

std::string TempDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Native(path_)))
        names.push_back(Utf8(entry.path().filename()));
    // Directory order is unspecified; sorting gives tests a fixed string to compare, such as "a|b"
    // for files b and a. An empty folder gives "".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : "|") + name;
    return joined;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(Native(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    // Writing to a stream that failed to open leaves it failed, so the one check below covers both
    // cases.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    // The link itself is looked at, not its target, so a dangling symbolic link counts as
    // existing.
    return fs::exists(fs::symlink_status(Native(path), ignored));
}

std::string Sequence(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

std::string RandomBytes(std::size_t n, std::uint32_t seed) {
    // The standard fixes this generator's output, so a seed gives the same bytes on every
    // platform. Each byte takes one draw, so a shorter result is a prefix of a longer one.
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    for (char& b : bytes)
        b = static_cast<char>(generator() & 0xFF);
    return bytes;
}

bool Eventually(const std::function<bool()>& ready, std::chrono::steady_clock::duration within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The condition is tested before the clock, so ready runs at least once even when within is
    // zero.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace quarvel::test
