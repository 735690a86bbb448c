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

bool InputFile::Refill() {
    if (fd_ < 0)
        throw EInOutError(ERROR_INVALID_HANDLE);
    if (cancel_ && cancel_->load(std::memory_order_relaxed))
        throw ECancelled();
    DWORD n = 0;
    if (!::ReadFile(IntToHandle(fd_), buffer_.get(), kBlockSize, &n, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_BROKEN_PIPE) // a pipe whose writer has gone: its end
            throw EInOutError(static_cast<int>(error));
        n = 0;
    }
    pos_ = 0;
    end_ = n;
    fetched_ += n;
    if (fetched_ > maxSize_) // a stream with no size announced, found out as it is read
        throw EInOutError(kErrTooLarge);
    return n > 0;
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
    int error = 0;
    LARGE_INTEGER size;
    if (::GetFileType(file) == FILE_TYPE_DISK) {
        if (!::GetFileSizeEx(file, &size))
            error = static_cast<int>(::GetLastError());
        else if (size.QuadPart > maxSize_)
            error = kErrTooLarge;
    }
    if (error != 0) {
        ::CloseHandle(file);
        throw EInOutError(error);
    }
    fd_ = HandleToInt(file);
    if (!buffer_)
        buffer_ = std::make_unique<std::uint8_t[]>(kBlockSize);
    pos_ = end_ = 0;
    fetched_ = 0;
}

void InputFile::Close() {
    if (fd_ < 0)
        throw EInOutError(ERROR_INVALID_HANDLE);
    const HANDLE file = IntToHandle(fd_);
    fd_ = -1;
    pos_ = end_ = 0;
    if (!::CloseHandle(file))
        throw EInOutError(static_cast<int>(::GetLastError()));
}

void InputFile::RaiseReadBeyondEnd() {
    throw EInOutError(kErrReadBeyondEnd);
}

} // namespace quarvel
