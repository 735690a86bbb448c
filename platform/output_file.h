// An output file that replaces its target only when complete.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// Writes go to a temporary file beside the target, renamed over it by Commit with the
// old file's permission bits; until then an earlier file of that name stays intact, and
// a file never committed is removed. Where the folder refuses new files but the target
// itself may be written, the target is written in place. Creating fails with
// EFCreateError, writing with EWriteError.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    static constexpr std::string_view kStandardOutput = "<standard output>";
    static OutputFile StandardOutput(); // writes to fd 1, named kStandardOutput; Commit flushes
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile(); // discards an uncommitted temporary file

    const std::string& Path() const { return path_; }

    // Bytes that would fill the buffer on their own skip it, so that a caller who gathers
    // pieces of kBufferSize itself is not copied a second time.
    static constexpr std::size_t kBufferSize = 1 << 20;
    void Write(std::string_view bytes) {
        if (bytes.size() > kBufferSize - buffer_.size())
            Flush();
        if (bytes.size() >= kBufferSize)
            WriteOut(bytes);
        else
            buffer_.append(bytes);
    }
    void Commit();

private:
    OutputFile() = default;
    void Flush();
    void WriteOut(std::string_view bytes);

    std::string path_;
    std::string tempPath_; // empty when writing in place or to standard output
    int fd_ = -1;
    bool ownsFd_ = true;
    std::string buffer_;
};

} // namespace quarvel
