#include "platform/output_file.h"

#include "platform/errors.h"
#include "platform/path.h"
#include "platform/windows/errors.h"
#include "platform/windows/wide.h"

#include <atomic>
#include <cstdio>

namespace quarvel {
namespace {

std::wstring WidePath(const std::string& path) {
    std::wstring wide = ToWide(path, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (wide.empty() && !path.empty())
        throw EFCreateError(path, ERROR_NO_UNICODE_TRANSLATION);
    return wide;
}

// A name beside path that is new on every call: "~qv", eight hex digits, ".tmp".
std::string TempPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const unsigned unique =
        (::GetCurrentProcessId() << 16) ^ ::GetTickCount() ^ (counter++ * 2654435761u);
    char name[20];
    std::snprintf(name, sizeof name, "~qv%08X.tmp", unique);
    return path.substr(0, FileNameStart(path)) + name;
}

// Creates a temporary file beside path; INVALID_HANDLE_VALUE and the error on failure.
HANDLE CreateTemp(const std::string& path, std::string& tempPath, DWORD& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TempPathFor(path);
        const HANDLE file = ::CreateFileW(WidePath(tempPath).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS)
            break;
    }
    tempPath.clear();
    return INVALID_HANDLE_VALUE;
}

} // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
    const std::wstring target = WidePath(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFCreateError(path, kErrIsDirectory);
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        throw EFCreateError(path, ERROR_ACCESS_DENIED);

    DWORD error = 0;
    HANDLE file = CreateTemp(path, tempPath_, error);
    if (file == INVALID_HANDLE_VALUE) {
        const bool folderRefuses = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
        if (!exists || !folderRefuses)
            throw EFCreateError(path, static_cast<int>(error));
        file = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            throw EFCreateError(path, static_cast<int>(::GetLastError()));
    }
    fd_ = HandleToInt(file);
    buffer_.reserve(kBufferSize);
}

OutputFile OutputFile::StandardOutput() {
    OutputFile out;
    out.path_ = kStandardOutput;
    out.fd_ = HandleToInt(::GetStdHandle(STD_OUTPUT_HANDLE));
    out.ownsFd_ = false;
    out.buffer_.reserve(kBufferSize);
    return out;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), tempPath_(std::move(other.tempPath_)), fd_(other.fd_),
      ownsFd_(other.ownsFd_), buffer_(std::move(other.buffer_)) {
    other.fd_ = -1;
    other.tempPath_.clear();
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && ownsFd_)
        ::CloseHandle(IntToHandle(fd_));
    if (!tempPath_.empty())
        ::DeleteFileW(WidePath(tempPath_).c_str());
}

void OutputFile::Flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? 1u << 30 : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!::WriteFile(IntToHandle(fd_), p, chunk, &n, nullptr))
            throw EWriteError(static_cast<int>(::GetLastError()));
        p += n;
        left -= n;
    }
    buffer_.clear();
}

void OutputFile::Commit() {
    Flush();
    if (!ownsFd_)
        return;
    const HANDLE file = IntToHandle(fd_);
    fd_ = -1;
    // The data is on the disk before the name leads to it.
    DWORD error = ::FlushFileBuffers(file) ? 0 : ::GetLastError();
    if (!::CloseHandle(file) && error == 0)
        error = ::GetLastError();
    if (error != 0)
        throw EWriteError(static_cast<int>(error));
    if (tempPath_.empty())
        return;
    if (!::MoveFileExW(WidePath(tempPath_).c_str(), WidePath(path_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw EFCreateError(path_, static_cast<int>(::GetLastError()));
    tempPath_.clear();
}

} // namespace quarvel
