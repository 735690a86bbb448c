// Where an InputFile reads from and what it is, beside the reading in input_file.cpp.
#include "platform/errors.h"
#include "platform/input_file.h"
#include "platform/windows/wide.h"

namespace quarvel {

std::optional<FileIdentity> InputFile::Identity() const {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(IntToHandle(fd_), &info))
        return std::nullopt;
    return FileIdentity{.device = info.dwVolumeSerialNumber,
                        .file = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

// A handle of its own to the same file object, so that reading goes on from where the
// standard input stands, and closing it leaves the process's standard input as it was.
void InputFile::OpenStandardInput() {
    if (fd_ >= 0)
        Close();
    const HANDLE process = ::GetCurrentProcess();
    HANDLE own = nullptr;
    if (!::DuplicateHandle(process, ::GetStdHandle(STD_INPUT_HANDLE), process, &own, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        throw EInOutError(static_cast<int>(::GetLastError()));
    Adopt(HandleToInt(own), true);
}

bool InputFile::SeekTo(std::int64_t offset) {
    if (::GetFileType(IntToHandle(fd_)) != FILE_TYPE_DISK)
        return false;
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!::SetFilePointerEx(IntToHandle(fd_), to, nullptr, FILE_BEGIN))
        throw EInOutError(static_cast<int>(::GetLastError()));
    return true;
}

} // namespace quarvel
