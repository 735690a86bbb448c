// Names of temporary files that a console control event (Ctrl+C, Ctrl+Break, closing the
// console) removes before the process ends.
#pragma once

#include <string>

namespace quarvel::windows {

// Remembers path; returns its slot for ForgetTemporaryName.
int RememberTemporaryName(const std::wstring& path);
// Forgets the name in slot (nothing for -1).
void ForgetTemporaryName(int slot);
// Deletes every remembered name. The files are opened with FILE_SHARE_DELETE, so this
// works while they are open: each goes when its last handle closes, at the latest when
// the process ends.
void RemoveTemporaryNames();

} // namespace quarvel::windows
