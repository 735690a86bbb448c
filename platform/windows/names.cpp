/*
 * Turns a UTF-8 path into the extended form (\\?\) that Windows opens without rewriting it. That
 * form skips the usual clean-up of names, so ExtendedPath first refuses the parts Windows would
 * change or take for a device or stream, then has the system make the path absolute, and only then
 * adds the prefix. Refusals come back as error codes, 0 meaning success. The other functions
 * answer questions about wide paths or pick out the console and null devices for output.
 */
#include "platform/windows/names.h"

#include "platform/errors.h"
#include "platform/path.h"
#include "platform/windows/errors.h"
#include "platform/windows/wide.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cwctype>
#include <string_view>

namespace quarvel::windows {
namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 (the digit may be a superscript
// 1, 2 or 3), with any extension: Windows opens the device whatever folder the name is in.
bool IsDeviceName(std::wstring_view name) {
    // The name is cut at its first dot and then loses trailing spaces, so "nul .tar.gz" becomes
    // "NUL" and is refused.
    std::wstring base(name.substr(0, name.find(L'.')));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        c = static_cast<wchar_t>(std::towupper(c));
    constexpr std::array<std::wstring_view, 6> kNames = {L"CON", L"PRN",    L"AUX",
                                                         L"NUL", L"CONIN$", L"CONOUT$"};
    for (const std::wstring_view device : kNames) {
        if (base == device)
            return true;
    }
    const bool numbered =
        base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT"));
    return numbered &&
           (std::iswdigit(base[3]) ||
            std::wstring_view(L"\u00B9\u00B2\u00B3").find(base[3]) != std::wstring_view::npos);
}

// The names a path's parts must not have; 0 when it has none.
int CheckNames(std::wstring_view path) {
    if (path.size() >= 2 && path[1] == L':') // the drive, the only place for a ":"
        path.remove_prefix(2);
    // A separator at the end adds no empty part, so in "a\NUL\" the last part is still "NUL".
    std::wstring_view last;
    while (!path.empty()) {
        const std::size_t end = std::min(path.find_first_of(L"\\/"), path.size());
        const std::wstring_view part = path.substr(0, end);
        path.remove_prefix(end == path.size() ? end : end + 1);
        if (part.find(L':') != std::wstring_view::npos)
            return kErrStreamName;
        if (!part.empty() && part != L"." && part != L".." &&
            (part.back() == L'.' || part.back() == L' '))
            return kErrNameChanged;
        last = part;
    }
    return IsDeviceName(last) ? kErrDeviceName : 0;
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        // On success n leaves out the terminating NUL; when the buffer is too small it is the size
        // needed, NUL included. So n < full.size() means the path fitted, and otherwise the loop
        // tries again with n characters.
        const DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return {};
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

} // namespace

bool IsDevicePath(const std::wstring& path) {
    return path.starts_with(kDevicePrefix);
}

std::wstring OutputDevice(const std::string& path) {
    // One colon at the end is dropped, so "con:" and "CON" both give the console; other names give
    // an empty string.
    std::string name = path.ends_with(':') ? path.substr(0, path.size() - 1) : path;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name == "NUL" ? L"\\\\.\\NUL" : name == "CON" ? L"CONOUT$" : L"";
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too, so it must be ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FolderOf(const std::wstring& path) {
    // Keeps the final backslash; without one, npos + 1 is 0 and the result is empty.
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

int ExtendedPath(const std::string& path, std::wstring& wide) {
    if (HoldsNul(path))
        return kErrNulInName;
    wide = ToWide(path, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (wide.empty() && !path.empty()) // not UTF-8, or a surrogate's bytes, which UTF-8 never has
        return ERROR_NO_UNICODE_TRANSLATION;
    if (wide.starts_with(kExtendedPrefix) || IsDevicePath(wide)) {
        const std::wstring_view rest = std::wstring_view(wide).substr(kExtendedPrefix.size());
        // The search starts at index 2 to pass over a drive's colon: "C:\a" is accepted, "C:\a:s"
        // refused.
        return rest.find(L':', 2) != std::wstring_view::npos ? kErrStreamName : 0;
    }
    if (const int refused = CheckNames(wide))
        return refused;
    const bool unc = wide.size() >= 2 && IsSeparator(wide[0]) && IsSeparator(wide[1]);
    const std::wstring full = FullPath(wide);
    if (full.empty())
        return static_cast<int>(::GetLastError());
    // A network path loses one of its two leading backslashes: \\server\share\f becomes
    // \\?\UNC\server\share\f.
    wide = unc ? std::wstring(kExtendedPrefix) + L"UNC" + full.substr(1)
               : std::wstring(kExtendedPrefix) + full;
    return wide.size() > kMaxExtendedPath ? ERROR_FILENAME_EXCED_RANGE : 0;
}

} // namespace quarvel::windows
