#include "platform/input_file.h"

#include "platform/errors.h"
#include "platform/windows/errors.h"
#include "platform/windows/names.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/wide.h"

namespace quarvel {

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
            throw Cancelled();
        ::Sleep(kCancelCheckMs);
    }
}

namespace {

struct Stamp {
    std::int64_t size = 0;
    std::int64_t writeTime = 0; // in 100-nanosecond steps
    // Moves on every write too, also where the last write time is not yet updated (only
    // the writer's close is sure to set it) or kept to 2 seconds (FAT).
    std::int64_t changeTime = 0;
};

// 0, or the error that stopped it.
int GetStamp(HANDLE file, Stamp& stamp) {
    FILE_BASIC_INFO basic;
    LARGE_INTEGER bytes;
    if (!::GetFileSizeEx(file, &bytes) ||
        !windows::Calls().getFileInformation(file, FileBasicInfo, &basic, sizeof basic))
        return static_cast<int>(::GetLastError());
    stamp = {bytes.QuadPart, basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart};
    return 0;
}

} // namespace

bool InputFile::SameAsOpened() const {
    Stamp now;
    if (const int error = GetStamp(IntToHandle(fd_), now))
        throw EInOutError(error);
    return now.size == openSize_ && now.writeTime == openMtimeSec_ &&
           now.changeTime == openChangeTime_;
}

void InputFile::Open(const std::string& path) {
    std::wstring wide;
    if (const int refused = windows::ExtendedPath(path, wide))
        throw EInOutError(refused);
    if (fd_ >= 0)
        Close();
    // Others may go on reading, writing, renaming and deleting the file.
    const HANDLE file = windows::Calls().createFile(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file: Windows calls that access denied.
        throw EInOutError(error == ERROR_ACCESS_DENIED && windows::IsFolder(wide)
                              ? kErrIsDirectory
                              : static_cast<int>(error));
    }
    Adopt(HandleToInt(file), false);
}

void InputFile::Adopt(int fd, bool standardInput) {
    const HANDLE file = IntToHandle(fd);
    // A character device (a console, a serial port) would block a read nothing can end.
    const DWORD type = ::GetFileType(file);
    Stamp stamp;
    int error = type == FILE_TYPE_DISK ? GetStamp(file, stamp) : 0;
    if (type == FILE_TYPE_CHAR)
        error = kErrIsDevice;
    if (error == 0 && stamp.size > maxSize_)
        error = kErrTooLarge;
    LARGE_INTEGER startAt{};
    if (error == 0 && standardInput && type == FILE_TYPE_DISK &&
        !::SetFilePointerEx(file, LARGE_INTEGER{}, &startAt, FILE_CURRENT))
        error = static_cast<int>(::GetLastError());
    if (error != 0) {
        ::CloseHandle(file);
        throw EInOutError(error);
    }
    fd_ = fd;
    waitsForWriter_ = type == FILE_TYPE_PIPE;
    checksChange_ = type == FILE_TYPE_DISK;
    openSize_ = stamp.size;
    openMtimeSec_ = stamp.writeTime; // the whole time: Windows has no separate nanoseconds
    openMtimeNsec_ = 0;
    openChangeTime_ = stamp.changeTime;
    StartReading(startAt.QuadPart);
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
