// The Windows calls whose answers Wine cannot give as Windows does (sharing, MAX_PATH,
// cloud placeholders, ReplaceFileW's partial failures, a full disk or a console event
// during a copy, consoles with and without escapes, an ANSI code page other than Wine's).
// Saves and reads make them through Calls(); a test may swap one for a function that
// answers as Windows would, and puts the real one back afterwards, while no other thread
// makes a call.
#pragma once

#include <windows.h>

namespace quarvel::windows {

struct SystemCalls {
    decltype(&::CreateFileW) createFile = ::CreateFileW;
    decltype(&::GetFileInformationByHandleEx) getFileInformation = ::GetFileInformationByHandleEx;
    decltype(&::SetFileInformationByHandle) setFileInformation = ::SetFileInformationByHandle;
    decltype(&::ReplaceFileW) replaceFile = ::ReplaceFileW;
    decltype(&::WriteFile) writeFile = ::WriteFile;
    decltype(&::GetConsoleMode) getConsoleMode = ::GetConsoleMode;
    decltype(&::SetConsoleMode) setConsoleMode = ::SetConsoleMode;
    decltype(&::WriteConsoleW) writeConsole = ::WriteConsoleW;
    decltype(&::GetACP) getAnsiCodePage = ::GetACP;
};

SystemCalls& Calls();

} // namespace quarvel::windows
