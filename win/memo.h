// MemoOut: Scintilla's Win32 window as the form's text area, tuned to hold listings of
// hundreds of megabytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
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

    // Ctrl+C without copying a long listing at once: owner (the form) offers the clipboard
    // text, and the selection is read only when a program pastes it (RenderCopy), or just
    // before the text changes (BeforeChange). False when the selection is not one plain
    // range: the text area then copies itself.
    bool CopyLazily(HWND owner);
    // The copied text as the clipboard takes it (CF_UNICODETEXT), or null.
    HGLOBAL RenderCopy();
    // A change to the text is about to be made (a notice from the text area).
    void BeforeChange();
    // Another program owns the clipboard now.
    void ForgetCopy();

private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void TakeCopy(); // the copied bytes, read now; the document is let go
    void WatchForChanges();

    HWND hwnd_;
    HWND copyReader_; // a hidden text area that reads the copied document (destroyed with
                      // the thread, as the program ends)
    bool readOnly_ = false;
    // The copy offered and not read yet: its document (held) and range; or its bytes.
    LRESULT copyDocument_ = 0;
    std::intptr_t copyStart_ = 0, copyEnd_ = 0;
    std::string copyBytes_;
};
