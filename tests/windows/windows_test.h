// What the Windows tests share (tests/windows/): the fixture that converts in a scratch
// folder, other programs' handles, and the swapping of system calls. Where Wine answers
// otherwise than Windows, a test swaps the system calls (platform/windows/system_calls.h)
// for ones that answer as Windows does.
#pragma once

#include "engine/line_list.h"
#include "engine/listing.h"
#include "platform/errors.h"
#include "platform/windows/system_calls.h"
#include "tests/test_files.h"

#include <windows.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace quarvel::test {

inline std::wstring Wide(const std::string& utf8) {
    return std::wstring(utf8.begin(), utf8.end()); // the tests' own paths are ASCII
}

// Another program's handle on a file: opened with the given sharing, closed at the end.
class OtherProgramsHandle {
public:
    OtherProgramsHandle(const std::string& path, DWORD share)
        : file_(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {}
    ~OtherProgramsHandle() { ::CloseHandle(file_); }
    HANDLE Get() const { return file_; }

private:
    const HANDLE file_;
};

// Converts files in a scratch folder.
class WindowsTest : public ::testing::Test {
protected:
    std::string ConvertBytes(const std::string& name, const std::string& bytes) {
        WriteBytes(dir.File(name), bytes);
        Convert(dir.File(name), lines);
        return ReadBytes(dir.File(name) + ".hex");
    }

    // The message of the EInOutError that converting path raises, "" if none.
    std::string InputFailure(const std::string& path, int& code) {
        try {
            Convert(path, lines);
        } catch (const EInOutError& e) {
            code = e.ErrorCode;
            return e.what();
        }
        return "";
    }

    TempDir dir;
    StringList lines;
};

// The system calls as a test leaves them: the real ones back when it ends.
class SystemCallsSwapped {
public:
    SystemCallsSwapped() : saved_(windows::Calls()) {}
    ~SystemCallsSwapped() { windows::Calls() = saved_; }

private:
    const windows::SystemCalls saved_;
};

// The file name (after the last "\") of what handle has open.
inline std::wstring NameOf(HANDLE handle) {
    wchar_t path[4096];
    const DWORD n = ::GetFinalPathNameByHandleW(handle, path, 4096, 0);
    const std::wstring full(path, n < 4096 ? n : 0);
    return full.substr(full.find_last_of(L'\\') + 1);
}

// What the fakes below act on, set by each test.
struct Fake {
    std::wstring name; // the file name of the target the fakes answer for
    DWORD attributes = 0;
    DWORD reparseTag = 0;
    DWORD error = 0;
    DWORD roomError = 0;
    bool removeTarget = false;
    int basicInfoCalls = 0;
    std::int64_t writeTimeStep = 0;
    std::int64_t changeTimeStep = 0;
};
inline Fake fake;

// Files marked for deletion through their handles ("+name|") and marks cleared ("-name|"),
// in order; Wine, unlike Windows, still opens a file so marked, so the mark itself is what
// a test sees.
inline std::wstring dispositions;

inline BOOL WINAPI SetFileInformationRecordingDispositions(HANDLE file,
                                                           FILE_INFO_BY_HANDLE_CLASS what,
                                                           LPVOID info, DWORD size) {
    if (what == FileDispositionInfo)
        dispositions += (static_cast<FILE_DISPOSITION_INFO*>(info)->DeleteFile ? L"+" : L"-") +
                        NameOf(file) + L"|";
    return ::SetFileInformationByHandle(file, what, info, size);
}

// A folder that refuses new files, as an access rule makes it on Windows: the save copies
// over the target instead.
inline HANDLE WINAPI CreateFileRefusingNewFiles(LPCWSTR path, DWORD access, DWORD share,
                                                LPSECURITY_ATTRIBUTES security, DWORD how,
                                                DWORD flags, HANDLE model) {
    if (how == CREATE_NEW) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path, access, share, security, how, flags, model);
}

} // namespace quarvel::test
