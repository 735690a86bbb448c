// MemoOut: Scintilla's Win32 window as the form's text area, tuned to hold listings of
// hundreds of megabytes. Used on the window's thread, but for CreateDocument and
// ReleaseCreatedDocument: the room's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// An editable, unwrapped text area with a vertical scroll bar only. Its text is held as
// UTF-8 bytes with CR LF after every line, as Windows text areas have it.
class TMemo {
public:
    // Registers Scintilla's window class; once per program, before the first TMemo.
    static void RegisterClasses(HINSTANCE instance);

    TMemo(HWND parent, int id);

    HWND Handle() const { return hwnd_; }

    // Replaces the document with an empty one, so that the old text is freed at once.
    void NewDocument();
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }
    // While loading, no undo history is kept: it would hold a second copy of the text.
    void SetUndoCollection(bool collect);
    // The room for a long listing, made and let go on the room's thread (one at a time): a
    // document with room for bytes and lines (as much as there is memory for), so that text
    // up to that size is appended without moving what is there. A hidden text area of that
    // thread's own makes it, so that nothing else touches it.
    void* CreateDocument(std::uint64_t bytes, std::uint64_t lines) const;
    void ReleaseCreatedDocument(void* document) const;
    // The text shown so far copied into document, which is shown from now on, with the
    // same lines in view and selection. When the copy cannot be made, document is let go
    // and the text area stays as it was (false).
    bool MoveToDocument(void* document);
    // Appends even while read-only. Raises std::bad_alloc when the text area cannot make
    // room (it then holds a part of bytes).
    void AppendBytes(std::string_view bytes);
    // The line with the caret, without its line end, as a screen reader reads it: read from
    // the document by its range, never the whole text; at most kLineReadLimit bytes of it.
    std::wstring CaretLine() const;
    static constexpr std::intptr_t kLineReadLimit = 64 * 1024;
    // Whether the caret is on another line than when last asked.
    bool CaretChangedLine();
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
    // A message to the room maker, made by the room's thread at its first call.
    LRESULT SendRoomMaker(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void UseDocument(LRESULT document);
    void TakeCopy(); // the copied bytes, read now; the document is let go
    void WatchForChanges();

    HWND hwnd_;
    // Hidden text areas, each destroyed with the thread that made it: one the window's
    // thread reads the copied document and fills a room with, and the room's thread's.
    HWND sideEditor_;
    mutable HWND roomMaker_ = nullptr;
    bool readOnly_ = false;
    std::intptr_t caretLine_ = 0; // as CaretChangedLine last saw it
    // The copy offered and not read yet: its document (held) and range; or its bytes.
    LRESULT copyDocument_ = 0;
    std::intptr_t copyStart_ = 0, copyEnd_ = 0;
    std::string copyBytes_;
};
