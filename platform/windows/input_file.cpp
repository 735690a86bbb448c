#include "platform/input_file.h"

#include "platform/errors.h"
#include "platform/windows/errors.h"
#include "platform/windows/wide.h"

namespace quarvel {
namespace {

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

InputFile::~InputFile() {
    if (fd_ >= 0)
        ::CloseHandle(IntToHandle(fd_));
}

std::size_t InputFile::ReadBlock() {
    DWORD n = 0;
    if (!::ReadFile(IntToHandle(fd_), buffer_.get(), kBlockSize, &n, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_BROKEN_PIPE) // a pipe whose writer has gone: its end
            throw EInOutError(static_cast<int>(error));
    }
    return n;
}

// A read on a pipe would wait for its writer with no way out: look first how much it
// holds, and read only what is there, so that a cancel request is seen between looks.
std::size_t InputFile::ReadWaiting() {
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(IntToHandle(fd_), nullptr, 0, nullptr, &available, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE) // the last writer has gone: the end
                return 0;
            throw EInOutError(static_cast<int>(error));
        }
        if (available > 0)
            return ReadBlock();
        if (cancel_ && cancel_->load(std::memory_order_relaxed))
            throw ECancelled();
        ::Sleep(kCancelCheckMs);
    }
}

namespace {

// Size and last write time (in 100-nanosecond steps); 0, or the error that stopped it.
int SizeAndTime(HANDLE file, std::int64_t& size, std::int64_t& time) {
    FILE_BASIC_INFO basic;
    LARGE_INTEGER bytes;
    if (!::GetFileSizeEx(file, &bytes) ||
        !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return static_cast<int>(::GetLastError());
    size = bytes.QuadPart;
    time = basic.LastWriteTime.QuadPart;
    return 0;
}

} // namespace

void InputFile::CheckUnchanged() const {
    std::int64_t size = 0;
    std::int64_t time = 0;
    if (const int error = SizeAndTime(IntToHandle(fd_), size, time))
        throw EInOutError(error);
    if (fetched_ != openSize_ || size != openSize_ || time != openMtimeSec_)
        throw EInOutError(kErrChanged);
}

void InputFile::Open(const std::string& path) {
    const std::wstring wide = ToWide(path, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (wide.empty() && !path.empty())
        throw EInOutError(ERROR_NO_UNICODE_TRANSLATION);
    if (wide.size() >= MAX_PATH) // the limit of the calls without the "\\?\" prefix
        throw EInOutError(ERROR_FILENAME_EXCED_RANGE);
    if (fd_ >= 0)
        Close();
    // Others may go on reading, writing, renaming and deleting the file.
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file: Windows calls that access denied.
        throw EInOutError(error == ERROR_ACCESS_DENIED && IsFolder(wide) ? kErrIsDirectory
                                                                         : static_cast<int>(error));
    }
    Adopt(HandleToInt(file));
}

void InputFile::Adopt(int fd) {
    const HANDLE file = IntToHandle(fd);
    const DWORD type = ::GetFileType(file);
    std::int64_t size = 0;
    std::int64_t time = 0;
    int error = type == FILE_TYPE_DISK ? SizeAndTime(file, size, time) : 0;
    if (error == 0 && size > maxSize_)
        error = kErrTooLarge;
    if (error != 0) {
        ::CloseHandle(file);
        throw EInOutError(error);
    }
    fd_ = fd;
    waitsForWriter_ = type == FILE_TYPE_PIPE;
    checksChange_ = type == FILE_TYPE_DISK;
    openSize_ = size;
    openMtimeSec_ = time; // the whole time: Windows has no separate nanoseconds
    openMtimeNsec_ = 0;
    StartReading();
}

void InputFile::Close() {
    if (fd_ < 0)
        throw EInOutError(kErrNotOpen);
    const HANDLE file = IntToHandle(fd_);
    fd_ = -1;
    pos_ = end_ = 0;
    if (!::CloseHandle(file))
        throw EInOutError(static_cast<int>(::GetLastError()));
}

} // namespace quarvel
