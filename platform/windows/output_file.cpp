// Saves through a temporary file beside the target, put in place by MoveFileExW; where
// the folder refuses new files, through a scratch file copied over the target at Commit.
#include "platform/output_file.h"

#include "platform/errors.h"
#include "platform/path.h"
#include "platform/windows/errors.h"
#include "platform/windows/temporary_names.h"
#include "platform/windows/wide.h"

#include <atomic>
#include <cstdio>
#include <memory>

namespace quarvel {
namespace {

constexpr const char* kLinkRefused = "It is a symbolic link, and files are never written "
                                     "through one";

std::wstring WidePath(const std::string& path) {
    std::wstring wide = ToWide(path, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (wide.empty() && !path.empty())
        throw EFCreateError(path, ERROR_NO_UNICODE_TRANSLATION);
    return wide;
}

// A name beside path that is new on every call: "~qv", eight hex digits, ".tmp".
std::string TemporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const unsigned unique =
        (::GetCurrentProcessId() << 16) ^ ::GetTickCount() ^ (counter++ * 2654435761u);
    char name[20];
    std::snprintf(name, sizeof name, "~qv%08X.tmp", unique);
    return path.substr(0, FileNameStart(path)) + name;
}

// Creates a temporary file beside path, which others may delete (see temporary_names.h);
// INVALID_HANDLE_VALUE and the error when it cannot.
HANDLE CreateBeside(const std::string& path, std::string& tempPath, DWORD& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryNameFor(path);
        const HANDLE file =
            ::CreateFileW(WidePath(tempPath).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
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

// A scratch file in the user's temporary folder, gone when closed whatever happens.
HANDLE CreateScratch(DWORD& error) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH];
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
        ::GetTempFileNameW(folder, L"qv", 0, name) == 0) {
        error = ::GetLastError();
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    error = ::GetLastError();
    if (file == INVALID_HANDLE_VALUE)
        ::DeleteFileW(name);
    return file;
}

std::optional<FileIdentity> IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return FileIdentity{.device = info.dwVolumeSerialNumber,
                        .file = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

bool WriteAll(HANDLE file, const char* p, std::size_t left) {
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? 1u << 30 : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!::WriteFile(file, p, chunk, &n, nullptr))
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

OutputFile::OutputFile(const std::string& path, Existing existing)
    : path_(path), existing_(existing) {
    const std::wstring target = WidePath(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw EFCreateError(path, kLinkRefused);
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFCreateError(path, kErrIsDirectory);
    if (exists && existing == Existing::kRefuse)
        throw EFileExists(path);
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        throw EFCreateError(path, ERROR_ACCESS_DENIED);

    DWORD error = 0;
    const HANDLE file = CreateBeside(path, tempPath_, error);
    if (file != INVALID_HANDLE_VALUE) {
        mode_ = Mode::kNamed;
        fd_ = HandleToInt(file);
        tempSlot_ = windows::RememberTemporaryName(WidePath(tempPath_));
    } else {
        const bool folderRefuses = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
        if (!exists || !folderRefuses)
            throw EFCreateError(path, static_cast<int>(error));
        OpenInPlace();
    }
    buffer_.reserve(kBufferSize);
}

// The target is opened now, to know it may be written, and written only at Commit.
void OutputFile::OpenInPlace() {
    mode_ = Mode::kInPlace;
    // The target itself, should it have become a link meanwhile: never what it leads to.
    const HANDLE target =
        ::CreateFileW(WidePath(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        throw EFCreateError(path_, static_cast<int>(::GetLastError()));
    targetFd_ = HandleToInt(target);
    DWORD error = 0;
    const HANDLE scratch = CreateScratch(error);
    if (scratch == INVALID_HANDLE_VALUE) {
        Discard();
        throw EFCreateError(path_, static_cast<int>(error));
    }
    fd_ = HandleToInt(scratch);
}

OutputFile OutputFile::StandardOutput() {
    OutputFile out;
    out.path_ = kStandardOutput;
    out.fd_ = HandleToInt(::GetStdHandle(STD_OUTPUT_HANDLE));
    out.buffer_.reserve(kBufferSize);
    return out;
}

void OutputFile::Discard() noexcept {
    if (fd_ >= 0 && mode_ != Mode::kStandardOutput)
        ::CloseHandle(IntToHandle(fd_));
    if (targetFd_ >= 0)
        ::CloseHandle(IntToHandle(targetFd_));
    fd_ = targetFd_ = -1;
    if (!tempPath_.empty()) {
        const std::wstring wide = ToWide(tempPath_);
        ::DeleteFileW(wide.c_str());
        ForgetTemporary();
    }
}

void OutputFile::ForgetTemporary() {
    windows::ForgetTemporaryName(tempSlot_);
    tempSlot_ = -1;
    tempPath_.clear();
}

void OutputFile::WriteOut(std::string_view bytes) {
    if (!WriteAll(IntToHandle(fd_), bytes.data(), bytes.size()))
        throw EWriteError(static_cast<int>(::GetLastError()));
}

std::optional<FileIdentity> OutputFile::Overwrites() const {
    if (mode_ == Mode::kStandardOutput)
        return IdentityOf(IntToHandle(fd_));
    if (mode_ == Mode::kInPlace)
        return IdentityOf(IntToHandle(targetFd_));
    // The name itself, not what a link there leads to; no access needed to ask.
    const HANDLE target = ::CreateFileW(
        WidePath(path_).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto identity = IdentityOf(target);
    ::CloseHandle(target);
    return identity;
}

void OutputFile::Commit() {
    Flush();
    if (mode_ == Mode::kStandardOutput)
        return;
    if (mode_ == Mode::kInPlace)
        return CommitInPlace();
    CommitBeside();
}

// The data reaches the disk before the name leads to it; then one rename.
void OutputFile::CommitBeside() {
    const HANDLE file = IntToHandle(fd_);
    fd_ = -1;
    DWORD error = ::FlushFileBuffers(file) ? 0 : ::GetLastError();
    if (!::CloseHandle(file) && error == 0)
        error = ::GetLastError();
    if (error != 0)
        throw EWriteError(static_cast<int>(error));
    const DWORD replace = existing_ == Existing::kReplace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!::MoveFileExW(WidePath(tempPath_).c_str(), WidePath(path_).c_str(),
                       replace | MOVEFILE_WRITE_THROUGH)) {
        error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            throw EFileExists(path_); // appeared while we wrote; the destructor tidies up
        throw EFCreateError(path_, static_cast<int>(error));
    }
    ForgetTemporary();
}

// Copies the scratch file over the target, which keeps its identity and permissions.
void OutputFile::CommitInPlace() {
    const HANDLE scratch = IntToHandle(fd_);
    const HANDLE target = IntToHandle(targetFd_);
    const auto copyFailed = [this] {
        const DWORD error = ::GetLastError();
        Discard();
        throw EWriteError(static_cast<int>(error));
    };
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(scratch, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(target))
        copyFailed();
    const auto block = std::make_unique<char[]>(kBufferSize);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(scratch, block.get(), kBufferSize, &n, nullptr))
            copyFailed();
        if (n == 0)
            break;
        if (!WriteAll(target, block.get(), n))
            copyFailed();
    }
    if (!::FlushFileBuffers(target))
        copyFailed();
    Discard();
}

} // namespace quarvel
