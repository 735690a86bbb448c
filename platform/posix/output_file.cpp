#include "platform/output_file.h"

#include "platform/errors.h"
#include "platform/path.h"
#include "platform/posix/process_settings.h"
#include "platform/posix/save_seams.h"
#include "platform/posix/temporary_names.h"
#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quarvel {

namespace {

constexpr const char* kSymlinkRefused = "It is a symbolic link, and files are never written "
                                        "through one";
constexpr const char* kLinksRefused = "It has other links; not replaced in place";
constexpr const char* kReplacedMeanwhile = "It was replaced by another kind of file meanwhile";

// How often a stream target that cannot take more yet (a FIFO without a reader, or whose
// reader is slow) looks at the cancel request.
constexpr int kStreamWaitMs = 50;

// Targets written into as they are, as `cat > target` would: nothing of them to replace.
bool IsStream(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode);
}

// Why a target that is neither a regular file nor a stream is refused.
std::string RefusedKind(mode_t mode) {
    const char* kind = S_ISBLK(mode)    ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a regular file";
    return std::string("It is ") + kind + ", which is never written or replaced";
}

std::size_t NameStart(const std::string& path) {
    return path.rfind('/') + 1; // 0 when there is no "/"
}

std::string FolderOf(const std::string& path) {
    const std::size_t nameStart = NameStart(path);
    if (nameStart == 0)
        return ".";
    return nameStart == 1 ? "/" : path.substr(0, nameStart - 1);
}

// A hidden name beside path ending in "XXXXXX". It is as long as path's own name where
// the usual ".<name>.XXXXXX" would pass the file system's limit, so that every name the
// file system takes can be saved.
std::string TemporaryNameFor(const std::string& path) {
    const std::size_t nameStart = NameStart(path);
    std::string name = path.substr(nameStart);
    const long limit = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);
    constexpr std::size_t kAdded = 8; // "." in front, ".XXXXXX" behind
    if (name.size() + kAdded > static_cast<std::size_t>(limit > 0 ? limit : 255))
        name.resize(name.size() > kAdded ? name.size() - kAdded : 0);
    return path.substr(0, nameStart) + "." + name + ".XXXXXX";
}

// Replaces the final "XXXXXX" of name with random letters and digits.
void Randomize(std::string& name) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        name[i] = kChars[::arc4random_uniform(sizeof kChars - 1)];
}

// Holds back SIGINT, SIGTERM and SIGHUP in this thread while it lives.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
};

// A file with no name in folder, which nothing can leave behind, not even SIGKILL; -1
// with errno set where it cannot be had (EOPNOTSUPP, EISDIR, EINVAL: not supported).
int OpenUnnamed(const std::string& folder, int access) {
    // Giving it a name at commit goes through /proc; without /proc a named file is used.
    static const bool canLink = ::access("/proc/self/fd", X_OK) == 0;
    if (posix::Seams().namedTemporaryFilesOnly || !canLink) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(folder.c_str(), O_TMPFILE | access | O_CLOEXEC, 0600);
}

bool UnnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Owners and permission bits a file system may refuse to keep (FAT): EPERM, ENOSYS or
// EOPNOTSUPP. Tests play such a file system through posix::Seams().chmodRefusedWith.
bool KeepsNoOwnersOrModes(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

int ChangeOwner(int fd, uid_t owner, gid_t group) {
    if (posix::Seams().chmodRefusedWith != 0) {
        errno = posix::Seams().chmodRefusedWith;
        return -1;
    }
    return ::fchown(fd, owner, group);
}

int ChangeMode(int fd, mode_t mode) {
    if (posix::Seams().chmodRefusedWith != 0) {
        errno = posix::Seams().chmodRefusedWith;
        return -1;
    }
    return ::fchmod(fd, mode);
}

// Gives a new file what the file it replaces had: its owner and group where the user may
// (root; others get EPERM unless nothing changes), then its permission bits, after the
// owner as a change of owner clears set-user-ID bits. A new name gets what the umask
// leaves. 0, or the errno of a failure other than a refusal to keep them.
int KeepOwnerAndMode(int fd, const struct stat* replaced) {
    if (replaced && ChangeOwner(fd, replaced->st_uid, replaced->st_gid) != 0 &&
        !KeepsNoOwnersOrModes(errno))
        return errno;
    const mode_t mode = replaced ? replaced->st_mode & 07777 : posix::NewFileMode();
    if (ChangeMode(fd, mode) != 0 && !KeepsNoOwnersOrModes(errno))
        return errno;
    return 0;
}

// A scratch file with no name in folder, opened for reading and writing.
int OpenScratch(const std::string& folder) {
    const int fd = OpenUnnamed(folder, O_RDWR);
    if (fd >= 0 || !UnnamedUnsupported(errno))
        return fd;
    std::string name = folder + "/.quarvel-XXXXXX";
    const SignalsHeld held; // no signal between the name's birth and its unlink
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.c_str());
    return named;
}

// 0, or the errno that stopped the writing.
int WriteAll(int fd, const char* p, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, p, size) : ::pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        p += n;
        size -= static_cast<std::size_t>(n);
        if (offset >= 0)
            offset += n;
    }
    return 0;
}

} // namespace

OutputFile::OutputFile(const std::string& path, Existing existing, const CancelFlag* cancel)
    : path_(path), existing_(existing), cancel_(cancel) {
    if (HoldsNul(path))
        throw CreateFileError(path, kErrNulInName);
    struct stat old;
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        throw CreateFileError(path, errno);
    if (exists && S_ISLNK(old.st_mode))
        throw CreateFileError(path, kSymlinkRefused);
    if (exists && S_ISDIR(old.st_mode))
        throw CreateFileError(path, EISDIR);
    if (exists && IsStream(old.st_mode)) {
        OpenStream();
        return;
    }
    if (exists && !S_ISREG(old.st_mode))
        throw CreateFileError(path, RefusedKind(old.st_mode));
    if (exists && existing == Existing::kRefuse)
        throw FileExistsError(path);
    if (exists && ::access(path.c_str(), W_OK) != 0)
        throw CreateFileError(path, errno);

    const int error = OpenBeside();
    const bool folderRefuses = error == EACCES || error == EPERM;
    if (folderRefuses && exists && S_ISREG(old.st_mode))
        OpenInPlace();
    else if (error != 0)
        throw CreateFileError(path, error);
    else if (const int kept = KeepOwnerAndMode(fd_, exists ? &old : nullptr); kept != 0) {
        Discard();
        throw CreateFileError(path, kept);
    }
    buffer_.reserve(kBufferSize);
}

int OutputFile::OpenBeside() {
    fd_ = OpenUnnamed(FolderOf(path_), O_RDWR); // read back while it is written
    mode_ = Mode::kUnnamed;
    if (fd_ < 0) {
        if (!UnnamedUnsupported(errno))
            return errno;
        std::string name = TemporaryNameFor(path_);
        const SignalsHeld held; // the name is known to the clean-up before a signal can come
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0)
            return errno;
        mode_ = Mode::kNamed;
        NameTemporary(name);
    }
    return 0;
}

void OutputFile::OpenInPlace() {
    mode_ = Mode::kInPlace;
    if (const auto& seam = posix::Seams().beforeInPlaceOpen)
        seam();
    // O_NONBLOCK: a FIFO planted in the meantime must not hang the open.
    targetFd_ = ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (targetFd_ < 0) {
        if (errno == ELOOP)
            throw CreateFileError(path_, kSymlinkRefused);
        throw CreateFileError(path_, errno);
    }
    struct stat target;
    if (::fstat(targetFd_, &target) != 0 || !S_ISREG(target.st_mode)) {
        Discard();
        throw CreateFileError(path_, "It is not a regular file");
    }
    if (target.st_nlink > 1) { // writing into it would change the file every name leads to
        Discard();
        throw CreateFileError(path_, kLinksRefused);
    }
    scratchFolder_ = posix::TemporaryFolder();
    fd_ = OpenScratch(scratchFolder_);
    if (fd_ < 0) {
        const int error = errno;
        Discard();
        throw TemporaryFileError("create", scratchFolder_, error);
    }
}

void OutputFile::OpenStream() {
    mode_ = Mode::kStream;
    // Non-blocking: a FIFO that nobody reads yet (ENXIO) is waited for here, as `cat` waits,
    // but with an eye on the cancel request.
    while ((fd_ = ::open(path_.c_str(),
                         O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           errno == ENXIO)
        WaitForStream();
    if (fd_ < 0)
        throw CreateFileError(path_,
                              errno == ELOOP ? std::string(kSymlinkRefused) : OsReason(errno));
    struct stat target;
    if (::fstat(fd_, &target) != 0 || !IsStream(target.st_mode)) {
        Discard();
        throw CreateFileError(path_, kReplacedMeanwhile);
    }
    buffer_.reserve(kBufferSize);
}

void OutputFile::WaitForStream() const {
    if (cancel_ && cancel_->load(std::memory_order_relaxed))
        throw Cancelled();
    pollfd ready = {.fd = fd_, .events = POLLOUT, .revents = 0};
    ::poll(&ready, fd_ < 0 ? 0 : 1, kStreamWaitMs);
}

// Writes into a FIFO or device as it takes them; a reader that has gone is a write error
// (EPIPE), not the end of the process: SIGPIPE is held and taken back in this thread.
void OutputFile::WriteStream(std::string_view bytes) {
    sigset_t pipe, saved;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &saved);
    sigset_t pending;
    sigpending(&pending);
    const bool pipePending = sigismember(&pending, SIGPIPE) == 1;
    int error = 0;
    while (!bytes.empty() && error == 0) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n >= 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (errno == EAGAIN)
            WaitForStream();
        else if (errno != EINTR)
            error = errno;
    }
    if (error == EPIPE && !pipePending) {
        const timespec now = {};
        ::sigtimedwait(&pipe, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (error != 0)
        throw WriteError(error);
}

OutputFile OutputFile::StandardOutput() {
    if (StandardStreamClosed(STDOUT_FILENO)) // what writing to it would have said
        throw WriteError(EBADF);
    OutputFile out;
    out.path_ = kStandardOutput;
    out.fd_ = STDOUT_FILENO;
    out.buffer_.reserve(kBufferSize);
    return out;
}

OutputFile OutputFile::Scratch() {
    OutputFile out;
    out.mode_ = Mode::kScratch;
    out.scratchFolder_ = posix::TemporaryFolder();
    out.path_ = out.scratchFolder_;
    out.fd_ = OpenScratch(out.scratchFolder_);
    if (out.fd_ < 0)
        throw TemporaryFileError("create", out.scratchFolder_, errno);
    out.buffer_.reserve(kBufferSize);
    return out;
}

void OutputFile::Discard() noexcept {
    if (fd_ >= 0 && mode_ != Mode::kStandardOutput)
        ::close(fd_);
    if (targetFd_ >= 0)
        ::close(targetFd_);
    fd_ = targetFd_ = -1;
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        ForgetTemporary();
    }
}

std::optional<WrittenFile> OutputFile::ReadBack() const {
    if (fd_ < 0 || mode_ == Mode::kStandardOutput || mode_ == Mode::kStream)
        return std::nullopt;
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    return WrittenFile(fd);
}

WrittenFile::WrittenFile(WrittenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

WrittenFile::~WrittenFile() {
    if (fd_ >= 0)
        ::close(static_cast<int>(fd_));
}

std::size_t WrittenFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
    for (;;) {
        const ssize_t n = ::pread(static_cast<int>(fd_), into, size, static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw EInOutError(errno);
    }
}

void OutputFile::NameTemporary(const std::string& name) {
    tempPath_ = name;
    tempSlot_ = posix::RememberTemporaryName(name);
}

void OutputFile::ForgetTemporary() {
    posix::ForgetTemporaryName(tempSlot_);
    tempSlot_ = -1;
    tempPath_.clear();
}

void OutputFile::WriteOut(std::string_view bytes) {
    if (mode_ == Mode::kStream)
        return WriteStream(bytes);
    const int error = WriteAll(fd_, bytes.data(), bytes.size(), -1);
    if (error != 0 && (mode_ == Mode::kInPlace || mode_ == Mode::kScratch))
        throw TemporaryFileError("write", scratchFolder_, error);
    if (error != 0)
        throw WriteError(error);
}

std::optional<FileIdentity> OutputFile::Overwrites() const {
    if (mode_ == Mode::kScratch)
        return std::nullopt;
    struct stat st;
    const int status = mode_ == Mode::kStandardOutput || mode_ == Mode::kStream ? ::fstat(fd_, &st)
                       : mode_ == Mode::kInPlace ? ::fstat(targetFd_, &st)
                                                 : ::lstat(path_.c_str(), &st);
    if (status != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{.device = st.st_dev, .file = st.st_ino};
}

void OutputFile::Commit() {
    if (mode_ == Mode::kStandardOutput || mode_ == Mode::kScratch)
        return Flush();
    if (mode_ == Mode::kStream) {
        Flush();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            throw WriteError(errno);
        return;
    }
    try {
        Flush();
        if (mode_ == Mode::kInPlace)
            return CommitInPlace();
        CommitBeside();
    } catch (...) {
        Discard(); // a failed commit leaves nothing behind at once
        throw;
    }
}

void OutputFile::CommitBeside() {
    // The data is on the disk before the name points at it, so that a crash leaves the
    // old file or the new one, never an empty one.
    if (::fdatasync(fd_) != 0)
        throw WriteError(errno);
    ThrowIfCancelled(); // the flush takes a while: a cancel meanwhile still counts
    if (mode_ == Mode::kUnnamed && !LinkUnnamed())
        return Discard(); // linked at the target itself
    if (::close(fd_) != 0 && errno != EINTR) {
        fd_ = -1;
        throw WriteError(errno);
    }
    fd_ = -1;
    if (existing_ == Existing::kRefuse) {
        // link, unlike rename, fails on a file that appeared in the meantime.
        if (::link(tempPath_.c_str(), path_.c_str()) != 0) {
            if (errno == EEXIST)
                throw FileExistsError(path_);
            throw CreateFileError(path_, errno);
        }
        return Discard();
    }
    RefuseKindPlantedMeanwhile();
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0)
        throw CreateFileError(path_, errno);
    ForgetTemporary(); // the name is the target's now
}

// A rename replaces whatever has the target's name: a device node, FIFO or link put there
// since the checks would be lost. Refused, as at the start.
void OutputFile::RefuseKindPlantedMeanwhile() const {
    struct stat now;
    if (::lstat(path_.c_str(), &now) != 0 || S_ISREG(now.st_mode))
        return;
    throw CreateFileError(path_, S_ISLNK(now.st_mode) ? std::string(kSymlinkRefused)
                                                      : RefusedKind(now.st_mode));
}

// Gives the unnamed file a name: the target's when no file may be replaced (returns
// false, done), else a temporary one that Commit renames (returns true).
bool OutputFile::LinkUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (existing_ == Existing::kRefuse) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return false;
        if (errno == EEXIST)
            throw FileExistsError(path_);
        throw CreateFileError(path_, errno);
    }
    std::string name = TemporaryNameFor(path_);
    const SignalsHeld held; // the name is known to the clean-up before a signal can come
    for (int attempt = 1;; ++attempt) {
        Randomize(name);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        if (errno != EEXIST || attempt == 100)
            throw CreateFileError(path_, errno);
    }
    NameTemporary(name);
    return true;
}

void OutputFile::CommitInPlace() {
    ThrowIfCancelled();
    struct stat scratch;
    if (::fstat(fd_, &scratch) != 0)
        throw WriteError(errno);
    const off_t size = scratch.st_size;
    // Room first: a disk found full now leaves the target as it was.
    if (size > 0 && ::fallocate(targetFd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        throw WriteError(errno);
    const SignalsHeld held; // an interrupted copy would leave the target half written
    buffer_.resize(kBufferSize);
    for (off_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd_, buffer_.data(), buffer_.size(), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw WriteError(n < 0 ? errno : EIO);
        if (const int error =
                WriteAll(targetFd_, buffer_.data(), static_cast<std::size_t>(n), done))
            throw WriteError(error);
        done += n;
        if (const auto& seam = posix::Seams().afterInPlaceBlock)
            seam();
    }
    buffer_.clear();
    if (::ftruncate(targetFd_, size) != 0 || ::fdatasync(targetFd_) != 0)
        throw WriteError(errno);
    const int target = targetFd_;
    targetFd_ = -1;
    Discard();
    if (::close(target) != 0 && errno != EINTR)
        throw WriteError(errno);
}

} // namespace quarvel
