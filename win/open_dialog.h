// OpenDialog1: the system's file-open dialog, remembering the last confirmed file, also
// from one run of the program to the next (in HKCU\Software\Quarvel\OpenDialog1).
#pragma once

#include <windows.h>

#include <string>

class TOpenDialog {
public:
    // FileName starts as the file remembered from the last run, if any.
    explicit TOpenDialog(HWND owner);

    // Opens the dialog with FileName filled in; on confirmation FileName becomes the
    // chosen file's full path. A typed name need not exist.
    bool Execute();

    // Makes path the last chosen file, as if confirmed in the dialog.
    void Remember(const std::wstring& path);

    std::wstring FileName;

private:
    HWND owner_;
};
