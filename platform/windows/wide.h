// Text and handles between the platform's interface and the wide Windows calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quarvel {

// Text in codePage to UTF-16. With MB_ERR_INVALID_CHARS in flags a byte that is not valid
// there makes the result empty; without it, such a byte becomes U+FFFD.
std::wstring ToWide(std::string_view text, UINT codePage = CP_UTF8, DWORD flags = 0);
// UTF-16 to codePage; characters it lacks become look-alikes or "?", the system's way.
std::string FromWide(std::wstring_view wide, UINT codePage = CP_UTF8);

// UTF-16 that may hold unpaired surrogates (Windows file names and command lines may) to
// UTF-8, each such surrogate as the three bytes UTF-8 would give it: bytes no UTF-8
// reader accepts, so the name is refused as invalid rather than taken as another.
std::string FromWideKeepingSurrogates(std::wstring_view wide);

// The platform's headers keep a file as an int. Windows keeps kernel handles within 32
// bits so that they survive this, and INVALID_HANDLE_VALUE becomes -1, "no file".
inline int HandleToInt(HANDLE handle) {
    return HandleToLong(handle);
}
inline HANDLE IntToHandle(int fd) {
    return LongToHandle(fd);
}

} // namespace quarvel
