// The part of OutputFile that is the same on every system.
#include "platform/output_file.h"

#include "platform/errors.h"

namespace quarvel {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), existing_(other.existing_), cancel_(other.cancel_),
      mode_(other.mode_), fd_(other.fd_), targetFd_(other.targetFd_),
      tempPath_(std::move(other.tempPath_)), scratchFolder_(std::move(other.scratchFolder_)),
      tempSlot_(other.tempSlot_), buffer_(std::move(other.buffer_)), written_(other.written_) {
    // The destructor of other still runs Discard, so other must let go of the descriptors,
    // temporary name and slot that now belong here.
    other.fd_ = -1;
    other.targetFd_ = -1;
    other.tempPath_.clear();
    other.tempSlot_ = -1;
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::RefuseToOverwrite(const FileIdentity& input) const {
    // An empty optional equals no identity, so nothing is refused when no regular file is written
    // over.
    if (Overwrites() == input)
        throw OutputError("input file is output file");
}

void OutputFile::Flush() {
    WriteOut(buffer_);
    // Reached only if WriteOut did not throw.
    buffer_.clear();
}

} // namespace quarvel
