// MemoOut: Scintilla's Win32 window as the form's text area, tuned to hold listings of
// hundreds of megabytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

// An editable, unwrapped text area with a vertical scroll bar only. Its text is held as
// UTF-8 bytes with LF between lines.
class TMemo {
public:
    // Registers Scintilla's window class; once per program, before the first TMemo.
    static void RegisterClasses(HINSTANCE instance);

    TMemo(HWND parent, int id);

    HWND Handle() const { return hwnd_; }

    // Replaces the document with an empty one, so that the old text is freed at once.
    void NewDocument();
    void SetReadOnly(bool readOnly);
    // While loading, no undo history is kept: it would hold a second copy of the text.
    void SetUndoCollection(bool collect);
    // Makes room for a text of about bytes, so that a long listing does not move the
    // text it has so far as it grows (the moves would stall the window and, while they last,
    // hold the text twice). Only a hint: without the room, the text grows as it comes.
    void Reserve(std::uint64_t bytes);
    // Appends even while read-only. Raises std::bad_alloc when the text area cannot make
    // room (it then holds a part of bytes).
    void AppendBytes(std::string_view bytes);
    // The font in points, at the window's DPI (Scintilla scales it itself).
    void SetFont(const char* face, int points);

private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    HWND hwnd_;
    bool readOnly_ = false;
};
