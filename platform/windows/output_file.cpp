// Saves through a temporary file beside the target, put in its place by ReplaceFileW when
// the target exists (which keeps what the target had: access rules, attributes, creation
// time, streams) and by a rename through the file's own handle when it does not, or when
// a reader (ReadBack) has it open. Where the folder refuses new files, through a scratch
// file copied over the target at Commit.
#include "platform/output_file.h"

#include "platform/errors.h"
#include "platform/path.h"
#include "platform/windows/errors.h"
#include "platform/windows/names.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/temporary_names.h"
#include "platform/windows/wide.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace quarvel {
namespace {

using windows::Calls;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The target as the calls take it ("\\?\" and absolute); a name no file can have here
// fails now, before anything is read.
std::wstring TargetPath(const std::string& path) {
    std::wstring wide;
    if (const int refused = windows::ExtendedPath(path, wide))
        throw CreateFileError(path, refused);
    if (windows::IsDevicePath(wide))
        throw CreateFileError(path, kErrDevicePath);
    return wide;
}

// The target's absolute path, from the temporary file beside it and its own name.
std::wstring TargetBeside(const std::string& tempPath, const std::string& path) {
    return windows::FolderOf(ToWide(tempPath)) + ToWide(path.substr(FileNameStart(path)));
}

struct TargetState {
    bool exists = false;
    DWORD attributes = 0;
    DWORD reparseTag = 0;
};

// The target itself, never what a link there leads to (nor a placeholder's contents).
TargetState Inspect(const std::string& path, const std::wstring& target) {
    const HANDLE file =
        Calls().createFile(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        throw CreateFileError(path, static_cast<int>(error));
    }
    FILE_ATTRIBUTE_TAG_INFO info{};
    const bool known = Calls().getFileInformation(file, FileAttributeTagInfo, &info, sizeof info);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!known)
        throw CreateFileError(path, static_cast<int>(error));
    return {true, info.FileAttributes, info.ReparseTag};
}

// Only a name surrogate (a symbolic link, a junction) leads elsewhere; a cloud placeholder,
// a deduplicated or compressed file is the user's own file.
void RefuseLinks(const std::string& path, const TargetState& target) {
    if (!(target.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !IsReparseTagNameSurrogate(target.reparseTag))
        return;
    throw CreateFileError(path, target.reparseTag == IO_REPARSE_TAG_MOUNT_POINT ? kErrJunction
                                                                                : kErrSymbolicLink);
}

// A target another program holds without sharing its deletion cannot be replaced: found
// when the save is set up, not after the whole conversion.
void RefuseInUse(const std::string& path, const std::wstring& target) {
    const HANDLE file = Calls().createFile(target.c_str(), DELETE, kShareAll, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    else if (::GetLastError() == ERROR_SHARING_VIOLATION)
        throw CreateFileError(path, ERROR_SHARING_VIOLATION);
}

// A name that is new on every call: "~qv", eight hex digits, ".tmp".
std::wstring TemporaryName() {
    static std::atomic<unsigned> counter{0};
    const unsigned unique =
        (::GetCurrentProcessId() << 16) ^ ::GetTickCount() ^ (counter++ * 2654435761u);
    wchar_t name[20];
    std::swprintf(name, 20, L"~qv%08X.tmp", unique);
    return name;
}

// Creates a temporary file beside target, to write and read back, that only this handle
// may rename or delete, marked for deletion until the save clears the mark to put it in
// place: whatever ends the process (a crash, taskkill /F, a power-off) leaves no file
// behind. INVALID_HANDLE_VALUE and the error when it cannot.
HANDLE CreateBeside(const std::wstring& target, std::wstring& temp, DWORD& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = windows::FolderOf(target) + TemporaryName();
        if (temp.size() > windows::kMaxExtendedPath) {
            error = ERROR_FILENAME_EXCED_RANGE;
            break;
        }
        const HANDLE file =
            Calls().createFile(temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (windows::DeleteOnClose(file))
                return file;
            error = ::GetLastError();
            ::CloseHandle(file);
            ::DeleteFileW(temp.c_str());
            break;
        }
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS)
            break;
    }
    return INVALID_HANDLE_VALUE;
}

// A scratch file in the user's temporary folder, gone when closed whatever happens (and
// its last reader, see ReadBack).
HANDLE CreateScratch(DWORD& error) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH];
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
        ::GetTempFileNameW(folder, L"qv", 0, name) == 0) {
        error = ::GetLastError();
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    error = ::GetLastError();
    if (file == INVALID_HANDLE_VALUE)
        ::DeleteFileW(name);
    return file;
}

std::optional<FileIdentity> IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return FileIdentity{.device = info.dwVolumeSerialNumber,
                        .file = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

bool WriteAll(HANDLE file, const char* p, std::size_t left) {
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? 1u << 30 : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!Calls().writeFile(file, p, chunk, &n, nullptr))
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Renames the open file through its own handle, so that nothing can swap it meanwhile.
bool RenameByHandle(HANDLE file, const std::wstring& target, bool replace) {
    const DWORD nameBytes = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* const info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace;
    info->RootDirectory = nullptr;
    info->FileNameLength = nameBytes;
    std::memcpy(info->FileName, target.data(), nameBytes);
    return Calls().setFileInformation(file, FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

// Gives the new file the attributes and creation time of the one it replaces. ReplaceFileW
// does so on Windows, not everywhere (Wine drops hidden and system); a file system that
// refuses is no failure.
void TakeOver(HANDLE file, const WIN32_FILE_ATTRIBUTE_DATA& earlier) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{}; // a time or attributes of 0 stay as they are
    basic.CreationTime.LowPart = earlier.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(earlier.ftCreationTime.dwHighDateTime);
    basic.FileAttributes = earlier.dwFileAttributes & kKept;
    Calls().setFileInformation(file, FileBasicInfo, &basic, sizeof basic);
}

// Without a backup name, ReplaceFileW's "unable to move the replacement" outcomes leave
// the target's name free and the new file under its temporary name: a move finishes the
// save. 0, or the error that stopped it; newKept when the new file is left under the
// temporary name because the earlier one may be gone. Every other failure leaves both
// files as they were.
DWORD ReplaceTarget(const std::wstring& temp, const std::wstring& target, bool& newKept) {
    newKept = false;
    if (Calls().replaceFile(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr))
        return 0;
    const DWORD error = ::GetLastError();
    if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        return error;
    if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return 0;
    newKept = true;
    return ::GetLastError();
}

// Where ReplaceFileW cannot take the new file because a reader has it open (it shares
// nothing with one, see OutputFile::ReadBack), a rename over the target through a handle
// of its own puts it in place: the earlier file's attributes and creation time are the new
// one's already (TakeOver), its access rules and streams are not kept. Nothing is renamed
// unless the temporary name still leads to the file written. 0, or the error that stopped
// it.
DWORD RenameOver(const std::wstring& temp, const std::wstring& target,
                 const std::optional<FileIdentity>& written) {
    const HANDLE file =
        Calls().createFile(temp.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    DWORD error = 0;
    if (!written || IdentityOf(file) != written)
        error = ERROR_FILE_NOT_FOUND;
    else if (!RenameByHandle(file, target, true))
        error = ::GetLastError();
    ::CloseHandle(file);
    return error;
}

bool SetEnd(HANDLE file, LARGE_INTEGER size) {
    return ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// Room for size bytes in file, its contents kept: as allocation where the file system
// keeps one apart from the size, else (Wine) by moving the end, which extended then tells.
bool ReserveRoom(HANDLE file, LARGE_INTEGER size, bool& extended) {
    FILE_ALLOCATION_INFO room{size};
    if (Calls().setFileInformation(file, FileAllocationInfo, &room, sizeof room))
        return true;
    const DWORD error = ::GetLastError();
    if (error != ERROR_CALL_NOT_IMPLEMENTED && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_INVALID_FUNCTION && error != ERROR_INVALID_PARAMETER)
        return false;
    extended = true;
    return SetEnd(file, size);
}

// Copies scratch over target from their starts, cuts target to size and flushes it.
bool CopyOver(HANDLE scratch, HANDLE target, LARGE_INTEGER size) {
    const LARGE_INTEGER start{};
    if (!::SetFilePointerEx(scratch, start, nullptr, FILE_BEGIN) ||
        !::SetFilePointerEx(target, start, nullptr, FILE_BEGIN))
        return false;
    const auto block = std::make_unique<char[]>(OutputFile::kBufferSize);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(scratch, block.get(), OutputFile::kBufferSize, &n, nullptr))
            return false;
        if (n == 0)
            break;
        if (!WriteAll(target, block.get(), n))
            return false;
    }
    return SetEnd(target, size) && ::FlushFileBuffers(target);
}

[[noreturn]] void ThrowWriteError() {
    throw WriteError(static_cast<int>(::GetLastError()));
}

} // namespace

OutputFile::OutputFile(const std::string& path, Existing existing, const CancelFlag* cancel)
    : path_(path), existing_(existing), cancel_(cancel) {
    if (!windows::OutputDevice(path).empty()) {
        OpenStream();
        return;
    }
    const std::wstring target = TargetPath(path);
    const TargetState state = Inspect(path, target);
    if (state.exists) {
        RefuseLinks(path, state);
        if (state.attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw CreateFileError(path, kErrIsDirectory);
        if (existing == Existing::kRefuse)
            throw FileExistsError(path);
        if (state.attributes & FILE_ATTRIBUTE_READONLY)
            throw CreateFileError(path, ERROR_ACCESS_DENIED);
        RefuseInUse(path, target);
    }

    DWORD error = 0;
    std::wstring temp;
    const HANDLE file = CreateBeside(target, temp, error);
    if (file != INVALID_HANDLE_VALUE) {
        mode_ = Mode::kNamed;
        fd_ = HandleToInt(file);
        tempPath_ = FromWide(temp);
        tempSlot_ = windows::RememberTemporary(file, temp);
    } else {
        const bool folderRefuses = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
        if (!state.exists || !folderRefuses)
            throw CreateFileError(path, static_cast<int>(error));
        OpenInPlace();
    }
    buffer_.reserve(kBufferSize);
}

// A device has nothing to replace: it is written into as it stands, as type > NUL would.
void OutputFile::OpenStream() {
    mode_ = Mode::kStream;
    const HANDLE file = Calls().createFile(windows::OutputDevice(path_).c_str(), GENERIC_WRITE,
                                           kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw CreateFileError(path_, static_cast<int>(::GetLastError()));
    fd_ = HandleToInt(file);
    buffer_.reserve(kBufferSize);
}

// The target is opened now, to know it may be written, and written only at Commit.
void OutputFile::OpenInPlace() {
    mode_ = Mode::kInPlace;
    // The target itself, should it have become a link meanwhile: never what it leads to.
    const HANDLE target = Calls().createFile(
        TargetPath(path_).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        throw CreateFileError(path_, static_cast<int>(::GetLastError()));
    targetFd_ = HandleToInt(target);
    DWORD error = 0;
    const HANDLE scratch = CreateScratch(error);
    if (scratch == INVALID_HANDLE_VALUE) {
        Discard();
        throw CreateFileError(path_, static_cast<int>(error));
    }
    fd_ = HandleToInt(scratch);
}

OutputFile OutputFile::Scratch() {
    OutputFile out;
    out.mode_ = Mode::kScratch;
    wchar_t folder[MAX_PATH + 1];
    if (::GetTempPathW(MAX_PATH + 1, folder) != 0)
        out.scratchFolder_ = FromWide(folder);
    out.path_ = out.scratchFolder_;
    DWORD error = 0;
    const HANDLE scratch = CreateScratch(error);
    if (scratch == INVALID_HANDLE_VALUE)
        throw TemporaryFileError("create", out.scratchFolder_, static_cast<int>(error));
    out.fd_ = HandleToInt(scratch);
    out.buffer_.reserve(kBufferSize);
    return out;
}

OutputFile OutputFile::StandardOutput() {
    OutputFile out;
    out.path_ = kStandardOutput;
    out.fd_ = HandleToInt(::GetStdHandle(STD_OUTPUT_HANDLE));
    out.buffer_.reserve(kBufferSize);
    return out;
}

// A temporary file still open goes through its handle; one closed for ReplaceFileW, by
// its path.
void OutputFile::Discard() noexcept {
    const bool temporary = !tempPath_.empty();
    if (fd_ >= 0 && mode_ != Mode::kStandardOutput) {
        const HANDLE file = IntToHandle(fd_);
        const bool deleted = temporary && windows::DeleteOnClose(file);
        if (temporary)
            windows::TemporaryClosing(tempSlot_);
        ::CloseHandle(file);
        if (temporary && !deleted)
            ::DeleteFileW(ToWide(tempPath_).c_str());
    } else if (temporary) {
        ::DeleteFileW(ToWide(tempPath_).c_str());
    }
    if (targetFd_ >= 0)
        ::CloseHandle(IntToHandle(targetFd_));
    fd_ = targetFd_ = -1;
    if (temporary)
        ForgetTemporary();
}

void OutputFile::ForgetTemporary() {
    windows::ForgetTemporary(tempSlot_);
    tempSlot_ = -1;
    tempPath_.clear();
}

// A handle of its own on the file written, reading at the offsets it names, so that the
// writer's position stays its own. It shares everything, so that the rename and the
// deletion mark work as if it were not there (ReplaceFileW, which shares nothing, gives way
// to a rename, see CommitBeside). Windows opens no file marked for deletion (Wine does):
// the temporary file's mark is cleared while the reader is opened.
std::optional<WrittenFile> OutputFile::ReadBack() const {
    if (fd_ < 0 || mode_ == Mode::kStandardOutput || mode_ == Mode::kStream)
        return std::nullopt;
    const HANDLE file = IntToHandle(fd_);
    const bool marked = mode_ == Mode::kNamed; // until Commit puts it in place
    if (marked && !windows::KeepOnClose(file))
        return std::nullopt;
    const HANDLE reader = ::ReOpenFile(file, GENERIC_READ, kShareAll, 0);
    if (marked) // should this fail, Discard marks it again, or deletes it by name
        windows::DeleteOnClose(file);
    if (reader == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return WrittenFile(reinterpret_cast<std::intptr_t>(reader));
}

WrittenFile::WrittenFile(WrittenFile&& other) noexcept
    : fd_(std::exchange(other.fd_, reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))) {}

WrittenFile::~WrittenFile() {
    const HANDLE file = reinterpret_cast<HANDLE>(fd_);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
}

std::size_t WrittenFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = size > (1u << 30) ? 1u << 30 : static_cast<DWORD>(size);
    DWORD n = 0;
    if (::ReadFile(reinterpret_cast<HANDLE>(fd_), into, chunk, &n, &at))
        return n;
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) // at or past the end
        return 0;
    throw EInOutError(static_cast<int>(error));
}

void OutputFile::WriteOut(std::string_view bytes) {
    if (WriteAll(IntToHandle(fd_), bytes.data(), bytes.size()))
        return;
    if (mode_ == Mode::kScratch)
        throw TemporaryFileError("write", scratchFolder_, static_cast<int>(::GetLastError()));
    ThrowWriteError();
}

std::optional<FileIdentity> OutputFile::Overwrites() const {
    if (mode_ == Mode::kScratch || mode_ == Mode::kStream)
        return std::nullopt;
    if (mode_ == Mode::kStandardOutput)
        return IdentityOf(IntToHandle(fd_));
    if (mode_ == Mode::kInPlace)
        return IdentityOf(IntToHandle(targetFd_));
    // The name itself, not what a link there leads to; no access needed to ask.
    std::wstring wide;
    if (windows::ExtendedPath(path_, wide) != 0)
        return std::nullopt;
    const HANDLE target = ::CreateFileW(
        wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto identity = IdentityOf(target);
    ::CloseHandle(target);
    return identity;
}

void OutputFile::Commit() {
    Flush();
    if (mode_ == Mode::kStandardOutput || mode_ == Mode::kScratch || mode_ == Mode::kStream)
        return;
    if (mode_ == Mode::kInPlace)
        return CommitInPlace();
    CommitBeside();
}

// The data reaches the disk before the name leads to it. The file's deletion mark is cleared
// only now. An existing target is replaced by ReplaceFileW, which takes the file by name:
// its handle is closed first. While a reader has the file open, a rename replaces it.
void OutputFile::CommitBeside() {
    const HANDLE file = IntToHandle(fd_);
    if (!::FlushFileBuffers(file))
        ThrowWriteError();
    ThrowIfCancelled(); // the flush takes a while: a cancel meanwhile still counts
    if (!windows::KeepOnClose(file))
        ThrowWriteError();
    const std::wstring temp = ToWide(tempPath_);
    const std::wstring target = TargetBeside(tempPath_, path_);
    WIN32_FILE_ATTRIBUTE_DATA earlier;
    if (existing_ == Existing::kReplace &&
        ::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &earlier)) {
        TakeOver(file, earlier);
        const std::optional<FileIdentity> written = IdentityOf(file);
        windows::TemporaryClosing(tempSlot_);
        fd_ = -1;
        if (!::CloseHandle(file))
            ThrowWriteError();
        bool newKept = false;
        DWORD error = ReplaceTarget(temp, target, newKept);
        if (error == ERROR_SHARING_VIOLATION)
            error = RenameOver(temp, target, written);
        if (error != 0) {
            const std::string kept = tempPath_;
            if (!newKept)
                throw CreateFileError(path_, static_cast<int>(error)); // the destructor tidies up
            ForgetTemporary();
            throw CreateFileError(path_, OsReason(static_cast<int>(error)) +
                                             ". The new file is kept as \"" + kept + "\"");
        }
        return ForgetTemporary();
    }
    if (!RenameByHandle(file, target, existing_ == Existing::kReplace)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            throw FileExistsError(path_); // appeared while we wrote; the destructor tidies up
        throw CreateFileError(path_, static_cast<int>(error));
    }
    ForgetTemporary();
    fd_ = -1;
    if (!::CloseHandle(file))
        ThrowWriteError();
}

// Copies the scratch file over the target, which keeps its identity and permissions.
// Room first: a disk found full then leaves the target as it was. A console event waits
// until the copy is done or has failed.
void OutputFile::CommitInPlace() {
    ThrowIfCancelled();
    const HANDLE scratch = IntToHandle(fd_);
    const HANDLE target = IntToHandle(targetFd_);
    LARGE_INTEGER size{};
    LARGE_INTEGER oldSize{};
    if (!::GetFileSizeEx(scratch, &size) || !::GetFileSizeEx(target, &oldSize))
        ThrowWriteError();
    bool extended = false;
    if (size.QuadPart > oldSize.QuadPart && !ReserveRoom(target, size, extended))
        ThrowWriteError();
    const windows::ConsoleEventsHeld held;
    if (!CopyOver(scratch, target, size)) {
        const DWORD error = ::GetLastError();
        if (extended) // its own length back: whole if the copy wrote nothing yet
            SetEnd(target, oldSize);
        throw WriteError(static_cast<int>(error));
    }
    Discard();
}

} // namespace quarvel
