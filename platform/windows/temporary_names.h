// Temporary files that a console control event (Ctrl+C, Ctrl+Break, closing the console)
// removes before the process ends, and the copies it waits for. The event's handler runs
// on a thread of its own; saves on any thread register their files with it.
#pragma once

#include <windows.h>

#include <string>

namespace quarvel::windows {

// Remembers an open temporary file and its absolute path; returns its slot.
int RememberTemporary(HANDLE file, const std::wstring& path);
// The file's handle is about to close: from now on it is removed by its path.
void TemporaryClosing(int slot);
// Forgets the file in slot (nothing for -1).
void ForgetTemporary(int slot);

// Removes every remembered file: an open one through its handle (it goes when its last
// handle closes, at the latest when the process ends), a closed one by its path.
void RemoveTemporaries();

// The console control handler: once no copy is held, removes the temporary files, then
// lets the system's handler end the process with the usual status.
BOOL WINAPI RemoveTemporariesAndEnd(DWORD event);

// While one exists, a console control event waits: the handler runs on a thread of its
// own and may block, so a copy over a target ends (or fails) before the process does.
class ConsoleEventsHeld {
public:
    ConsoleEventsHeld();
    ~ConsoleEventsHeld();
    ConsoleEventsHeld(const ConsoleEventsHeld&) = delete;
    ConsoleEventsHeld& operator=(const ConsoleEventsHeld&) = delete;
};

// Marks an open file for deletion when its last handle closes, or clears the mark.
bool DeleteOnClose(HANDLE file);
bool KeepOnClose(HANDLE file);

} // namespace quarvel::windows
