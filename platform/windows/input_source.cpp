// What an open InputFile is, beside the reading in input_file.cpp.
#include "platform/errors.h"
#include "platform/input_file.h"
#include "platform/windows/wide.h"

namespace quarvel {

FileIdentity InputFile::Identity() const {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(IntToHandle(fd_), &info))
        throw EInOutError(static_cast<int>(::GetLastError()));
    return {.device = info.dwVolumeSerialNumber,
            .file = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

} // namespace quarvel
