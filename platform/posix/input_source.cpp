// What an open InputFile is, beside the reading in input_file.cpp.
#include "platform/errors.h"
#include "platform/input_file.h"

#include <sys/stat.h>

namespace quarvel {

FileIdentity InputFile::Identity() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throw EInOutError(errno);
    return {.device = st.st_dev, .file = st.st_ino};
}

} // namespace quarvel
