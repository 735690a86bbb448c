#include "tests/test_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32
TempDir::TempDir() {
    std::random_device random;
    for (;;) {
        const fs::path path =
            fs::temp_directory_path() / ("quarvel-test-" + std::to_string(random() % 1000000));
        if (fs::create_directory(path)) {
            path_ = Utf8(path);
            return;
        }
    }
}

int OpenFileCount() {
    DWORD handles = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
    return static_cast<int>(handles);
}
#else
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quarvel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

int OpenFileCount() {
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}
#endif

TempDir::~TempDir() {
    std::error_code ignored;
    // Read-only entries, which Windows would not delete, made writable first.
    fs::permissions(Native(path_), fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(Native(path_), ignored))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(Native(path_), ignored);
}

std::string TempDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Native(path_)))
        names.push_back(Utf8(entry.path().filename()));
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
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(Native(path), ignored));
}

std::string Sequence(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

std::string RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    for (char& b : bytes)
        b = static_cast<char>(generator() & 0xFF);
    return bytes;
}

bool MakeSparseFile(const std::string& path, std::int64_t size) {
    WriteBytes(path, "");
    std::error_code error;
    fs::resize_file(Native(path), static_cast<std::uintmax_t>(size), error);
#ifndef _WIN32
    struct stat st;
    if (!error && ::stat(path.c_str(), &st) == 0 && st.st_blocks * 512 >= size / 2)
        error = std::make_error_code(std::errc::no_space_on_device); // written out in full
#endif
    if (!error)
        return true;
    fs::remove(Native(path), error);
    return false;
}

#ifndef _WIN32
void ExitWithOutcome(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::_Exit(1);
    }
    std::_Exit(0);
}

User Nobody() {
    static const User nobody = [] {
        const passwd* entry = ::getpwnam("nobody");
        if (!entry)
            throw std::runtime_error("no user nobody");
        return User{entry->pw_uid, entry->pw_gid};
    }();
    return nobody;
}

void RunAsNobodyAndExit(const std::function<void()>& job) {
    if (::geteuid() == 0) {
        if (::setgid(Nobody().gid) != 0 || ::setuid(Nobody().uid) != 0)
            std::_Exit(3);
        ::prctl(PR_SET_DUMPABLE, 1); // as a process the user started, whose /proc/self is his
    }
    ExitWithOutcome(job);
}
#endif

} // namespace quarvel::test
