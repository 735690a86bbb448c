// A file of bytes read one byte at a time: bind, open, end test, read, close.
// Every routine checks its own result and raises EInOutError on failure.
// Reading goes through a block buffer, so Read and Eof are memory accesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quarvel {

class TByteFile {
public:
    // Bytes fetched from the operating system per read call.
    static constexpr std::size_t kBlockSize = 128 * 1024;
    // Largest number of bytes a file may hold: positions are signed 32-bit numbers.
    static constexpr std::int64_t kMaxSize = INT32_MAX;

    // maxSize lifts the limit for readers that count in 64 bits.
    explicit TByteFile(std::int64_t maxSize = kMaxSize) : maxSize_(maxSize) {}
    TByteFile(const TByteFile&) = delete;
    TByteFile& operator=(const TByteFile&) = delete;
    ~TByteFile(); // closes quietly

private:
    friend void AssignFile(TByteFile&, const std::string&);
    friend void Reset(TByteFile&);
    friend bool Eof(TByteFile&);
    friend void Read(TByteFile&, std::uint8_t&);
    friend void CloseFile(TByteFile&);

    bool Refill(); // false at end of file

    const std::int64_t maxSize_;
    std::string name_;
    int fd_ = -1;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::int64_t fetched_ = 0; // bytes fetched so far, the buffer's included
};

// Binds f to path; refuses a path this system cannot take (ENAMETOOLONG).
void AssignFile(TByteFile& f, const std::string& path);
// Opens the bound file for reading; others may go on reading and writing it.
void Reset(TByteFile& f);
void CloseFile(TByteFile& f);

// True when no byte is left to read.
inline bool Eof(TByteFile& f) {
    return f.pos_ == f.end_ && !f.Refill();
}

void RaiseReadBeyondEnd();

inline void Read(TByteFile& f, std::uint8_t& aByte) {
    if (f.pos_ == f.end_ && !f.Refill())
        RaiseReadBeyondEnd();
    aByte = f.buffer_[f.pos_++];
}

} // namespace quarvel
