// Unit1: the main window TForm1. It turns clicks, keys, drops, closing, timers and the
// session's wake-ups (posted messages) into calls on the window controller, and shows what
// it answers through the presenter, on the window's thread. (Windows sends a window no
// signals: its end comes by closing it.)
#pragma once

#include "memo.h"
#include "open_dialog.h"
#include "session/window_controller.h"
#include "session/window_presenter.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The window: the button btnSelect and the text area MemoOut at fixed places (scaled for
// the monitor's DPI; the text area shrinks where the window is smaller than designed), the file
// dialog OpenDialog1, and in the strip beside the button the progress of a conversion with its
// Cancel button, or what the last conversion came to.
//
// A conversion runs in a session on a worker thread, which wakes this window with one
// posted message; the window shows text in bounded turns and resumes from a timer, so that
// painting and input keep their turn.
class TForm1 : private quarvel::WindowView {
    HWND hwnd_; // first: every member after it is made in this window

public:
    // Registers the window classes; once per program, before the first TForm1.
    static void RegisterClasses(HINSTANCE instance);

    explicit TForm1(HINSTANCE instance);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return hwnd_; }

    // Starts building the listing of the file at s in MemoOut and saving it to s + ".hex",
    // unless a conversion runs (then false). A failure is shown in the error box once the
    // conversion ends; a cancel leaves MemoOut empty.
    bool Convert(const std::wstring& s);
    // The click on btnSelect: asks for a file and converts it.
    void btnSelectClick();
    // Converts each file (UTF-8) in turn, as if chosen in the dialog, unless a conversion
    // runs (then false). A failure is shown before the next file; a cancel stops the rest.
    bool ConvertFiles(const std::vector<std::string>& paths);

    bool Converting() const { return controller_.Converting(); }
    // Stops the running conversion and the files queued after it, if any.
    void CancelConversion();

    // The window's own keys, before the control with the focus sees them: Tab and
    // Shift+Tab move the focus, Enter presses a focused button, Esc cancels, Ctrl+O opens.
    // True when the message was taken.
    bool PreTranslate(const MSG& message);

    // The error box, titled by the executable's name.
    void ShowError(const std::string& message);

    TOpenDialog OpenDialog1;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    HWND Child(const wchar_t* windowClass, const wchar_t* text, DWORD style, int id);
    void ApplyDpi(UINT dpi, const RECT* suggested);
    void FitToWorkArea(UINT dpi);
    void PlaceMemo();
    void OnDrop(HDROP drop);
    quarvel::WindowController::Options ControllerOptions();
    void DeliverText();
    void PlaceStatus();
    void DescribeForScreenReaders();
    void DrawStatus(const DRAWITEMSTRUCT& item);

    // What the controller's answers change (see WindowPresenter).
    void ClearText() override;
    void AppendText(std::string_view text) override;
    void RememberFile(const std::string& path) override;
    void ShowConverting(bool converting) override;
    void ShowCancel(bool shown) override;
    void EnableSelect(bool enabled) override;
    void ShowProgress(const quarvel::ProgressView& progress) override;
    void ShowStatus(const quarvel::StatusView& status) override;
    quarvel::Control Focused() const override;
    void Focus(quarvel::Control control) override;
    void StartProgressTimer(std::chrono::milliseconds interval) override;
    void DeliverSoon() override;
    void StopTimers() override;
    void EndBySignal(int signal) override;
    void ShowErrorBox(const std::string& text) override;

    HWND btnSelect;
    HWND lblStatus;
    TMemo MemoOut;
    HWND btnCancel;
    HWND progressBar;
    HFONT font_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HWND statusTip_ = nullptr;   // the strip's tooltip
    quarvel::StatusText status_; // the strip's text, drawn fitted to its width
    std::wstring tooltip_;
    HWND lastFocus_ = nullptr; // where the focus returns when the window is active again

    quarvel::WindowController controller_; // its room's thread uses MemoOut until it goes
    quarvel::WindowPresenter presenter_;
};
