#include "win/Unit1.h"

#include "platform/errors.h"
#include "platform/windows/wide.h"
#include "session/window_layout.h"
#include "session/window_texts.h"
#include "win/accessible.h"

#include <Scintilla.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quarvel {
namespace {

constexpr const wchar_t* kFormClass = L"TForm1";
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT_PTR kDeliverTimer = 1;
constexpr UINT_PTR kProgressTimer = 2;
// How long one turn of the message loop may spend showing text; the timer that resumes
// it waits until no input or painting is pending.
constexpr std::chrono::milliseconds kDeliverBudget(40);
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

enum ControlId { kSelectId = 1, kStatusId, kMemoId, kCancelId, kProgressId };

// Places at 96 dpi, from the window's client area's top left.
struct Place {
    int x, y, width, height;
};
constexpr Place kClient{0, 0, 601, 675};
constexpr Place kSelectPlace{8, 8, 147, 25};
constexpr Place kStatusPlace{163, 8, 430, 25};
constexpr Place kCancelPlace{163, 8, 75, 25};
constexpr Place kProgressPlace{246, 8, 347, 25};
constexpr Place kMemoPlace{8, 39, 585, 628};
constexpr int kFontPoints = 8;

int Scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

void Move(HWND control, const Place& place, UINT dpi) {
    SetWindowPos(control, nullptr, Scaled(place.x, dpi), Scaled(place.y, dpi),
                 Scaled(place.width, dpi), Scaled(place.height, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string ExecutablePath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return quarvel::FromWide(path);
}

std::string AbsolutePath(const std::string& path) {
    const std::wstring wide = quarvel::ToWide(path);
    std::wstring absolute(32768, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(absolute.size()),
                                          absolute.data(), nullptr);
    if (length == 0 || length >= absolute.size())
        return path;
    absolute.resize(length);
    return quarvel::FromWide(absolute);
}

// The progress bar draws no text of its own: its window text goes on top, centred.
LRESULT CALLBACK ProgressWithText(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR font) {
    const LRESULT result = DefSubclassProc(bar, message, wParam, lParam);
    if (message != WM_PAINT)
        return result;
    wchar_t text[512];
    const int length = GetWindowTextW(bar, text, static_cast<int>(std::size(text)));
    RECT area;
    GetClientRect(bar, &area);
    HDC dc = GetDC(bar);
    const HGDIOBJ oldFont = SelectObject(dc, *reinterpret_cast<HFONT*>(font));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, length, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS);
    SelectObject(dc, oldFont);
    ReleaseDC(bar, dc);
    return result;
}

bool IsKeyDown(int key) {
    return GetKeyState(key) < 0;
}

} // namespace
} // namespace quarvel

void TForm1::RegisterClasses(HINSTANCE instance) {
    TMemo::RegisterClasses(instance);
    WNDCLASSEXW form = {};
    form.cbSize = sizeof form;
    form.lpfnWndProc = WindowProc;
    form.hInstance = instance;
    form.hIcon = LoadIconW(instance, L"MAINICON");
    form.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    form.lpszClassName = quarvel::kFormClass;
    if (!RegisterClassExW(&form))
        throw std::runtime_error("The window could not be set up");
}

TForm1::TForm1(HINSTANCE instance)
    : hwnd_(CreateWindowExW(0, quarvel::kFormClass, L"Quarvel converter", quarvel::kFormStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, instance, nullptr)),
      OpenDialog1(hwnd_), btnSelect(Child(WC_BUTTONW, L"Select file...", BS_PUSHBUTTON | WS_TABSTOP,
                                          quarvel::kSelectId)),
      lblStatus(Child(WC_STATICW, L"", SS_OWNERDRAW | SS_NOTIFY, quarvel::kStatusId)),
      MemoOut(hwnd_, quarvel::kMemoId),
      btnCancel(Child(WC_BUTTONW, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, quarvel::kCancelId)),
      progressBar(Child(PROGRESS_CLASSW, L"", PBS_SMOOTH, quarvel::kProgressId)),
      controller_(ControllerOptions()), presenter_(controller_, *this) {
    ShowWindow(btnCancel, SW_HIDE);
    ShowWindow(progressBar, SW_HIDE);
    SetWindowSubclass(progressBar, quarvel::ProgressWithText, 0,
                      reinterpret_cast<DWORD_PTR>(&font_));
    SendMessageW(progressBar, PBM_SETRANGE32, 0, 100);
    statusTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                                 nullptr, instance, nullptr);
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(lblStatus);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(statusTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(statusTip_, TTM_SETMAXTIPWIDTH, 0, 32767); // its lines as they are
    ApplyDpi(GetDpiForWindow(hwnd_), nullptr);
    DescribeForScreenReaders();
    DragAcceptFiles(hwnd_, TRUE);
    // The focus frame always shows where Enter and Space go.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    lastFocus_ = btnSelect;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

quarvel::WindowController::Options TForm1::ControllerOptions() {
    quarvel::WindowController::Options options;
    options.absolute = quarvel::AbsolutePath;
    // The worker wakes this window with one posted message; the controller ends its
    // sessions (their workers joined) before the window goes, so the message finds it.
    const HWND hwnd = hwnd_;
    options.wake = [hwnd] { PostMessageW(hwnd, quarvel::kWakeMessage, 0, 0); };
    options.deliverBudget = quarvel::kDeliverBudget;
    // A Windows text area ends its lines as the file does: a copy of it is the file's text.
    options.session.textLineEnds = quarvel::TextLineEnds::kCrLfAsInFile;
    options.room.make = [this](std::uint64_t bytes, std::uint64_t lines) {
        return MemoOut.CreateDocument(bytes, lines);
    };
    options.room.release = [this](void* room) { MemoOut.ReleaseCreatedDocument(room); };
    options.moveToRoom = [this](void* room) { return MemoOut.MoveToDocument(room); };
    return options;
}

TForm1::~TForm1() {
    controller_.Stop(); // cancels and waits for the worker, which may still wake this window
    if (IsWindow(hwnd_))
        DestroyWindow(hwnd_);
    if (font_)
        DeleteObject(font_);
}

HWND TForm1::Child(const wchar_t* windowClass, const wchar_t* text, DWORD style, int id) {
    HWND child = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                 hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
    if (!child)
        throw std::runtime_error("The window could not be made");
    return child;
}

// The form's places and font at dpi; the window takes the designed client size (inside
// its monitor's work area) unless the system suggests a place for it at a new DPI.
void TForm1::ApplyDpi(UINT dpi, const RECT* suggested) {
    if (suggested) {
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        FitToWorkArea(dpi);
    }
    quarvel::Move(btnSelect, quarvel::kSelectPlace, dpi);
    dpi_ = dpi;
    PlaceStatus();
    PlaceMemo();
    quarvel::Move(btnCancel, quarvel::kCancelPlace, dpi);
    quarvel::Move(progressBar, quarvel::kProgressPlace, dpi);
    const HFONT old = font_;
    font_ = CreateFontW(-MulDiv(quarvel::kFontPoints, static_cast<int>(dpi), 72), 0, 0, 0,
                        FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
    for (HWND control : {btnSelect, lblStatus, btnCancel, progressBar})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    MemoOut.SetFont("Tahoma", quarvel::kFontPoints);
    if (old)
        DeleteObject(old);
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) // still being made
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Nothing may unwind through the system's frames: a failure is shown here.
    try {
        return form->OnMessage(message, wParam, lParam);
    } catch (const quarvel::Cancelled&) {
        // The user asked for it: nothing to report.
    } catch (...) {
        form->ShowError(quarvel::FailureMessage(std::current_exception()));
    }
    return 0;
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case quarvel::kWakeMessage:
        DeliverText();
        return 0;
    case WM_TIMER:
        if (wParam == quarvel::kDeliverTimer)
            DeliverText();
        else if (wParam == quarvel::kProgressTimer)
            presenter_.Tick();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == quarvel::kSelectId)
            btnSelectClick();
        else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == quarvel::kCancelId)
            CancelConversion();
        return 0;
    case WM_DROPFILES:
        OnDrop(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            lastFocus_ = GetFocus();
        return 0;
    case WM_SETFOCUS:
        SetFocus(IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_) ? lastFocus_ : btnSelect);
        return 0;
    case WM_SIZE:
        PlaceStatus();
        PlaceMemo();
        return 0;
    case WM_DRAWITEM:
        if (wParam == quarvel::kStatusId) {
            DrawStatus(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_NOTIFY: {
        const auto* notice = reinterpret_cast<const SCNotification*>(lParam);
        if (notice->nmhdr.hwndFrom == MemoOut.Handle() && notice->nmhdr.code == SCN_MODIFIED &&
            (notice->modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
            MemoOut.BeforeChange();
        // The text area's accessible value is the caret's line: a screen reader reads the
        // new one.
        if (notice->nmhdr.hwndFrom == MemoOut.Handle() && notice->nmhdr.code == SCN_UPDATEUI &&
            (notice->updated & SC_UPDATE_SELECTION) && MemoOut.CaretChangedLine())
            quarvel::AccessibleValueChanged(MemoOut.Handle());
        return 0;
    }
    case WM_RENDERFORMAT:
        if (wParam == CF_UNICODETEXT)
            if (HGLOBAL text = MemoOut.RenderCopy();
                text && !SetClipboardData(CF_UNICODETEXT, text))
                GlobalFree(text);
        return 0;
    case WM_RENDERALLFORMATS: // the program ends: the copy stays for others
        if (OpenClipboard(hwnd_)) {
            if (GetClipboardOwner() == hwnd_)
                if (HGLOBAL text = MemoOut.RenderCopy();
                    text && !SetClipboardData(CF_UNICODETEXT, text))
                    GlobalFree(text);
            CloseClipboard();
        }
        return 0;
    case WM_DESTROYCLIPBOARD:
        MemoOut.ForgetCopy();
        return 0;
    case WM_DPICHANGED:
        ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DESTROY: // closed: the program ends, and the form cancels its conversion as it goes
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

bool TForm1::PreTranslate(const MSG& message) {
    if (message.message != WM_KEYDOWN || (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd)))
        return false;
    const HWND focus = GetFocus();
    switch (message.wParam) {
    case VK_TAB:
        if (quarvel::IsKeyDown(VK_CONTROL) || quarvel::IsKeyDown(VK_MENU))
            return false;
        SetFocus(GetNextDlgTabItem(hwnd_, focus, quarvel::IsKeyDown(VK_SHIFT)));
        return true;
    case VK_RETURN:
        if (focus != btnSelect && focus != btnCancel)
            return false;
        SendMessageW(focus, BM_CLICK, 0, 0);
        return true;
    case VK_ESCAPE:
        if (Converting())
            CancelConversion();
        return true;
    case 'C': // the listing's copy is read when pasted (see TMemo::CopyLazily)
        if (!quarvel::IsKeyDown(VK_CONTROL) || quarvel::IsKeyDown(VK_MENU) ||
            quarvel::IsKeyDown(VK_SHIFT) || focus != MemoOut.Handle())
            return false;
        return MemoOut.CopyLazily(hwnd_);
    case 'O':
        if (!quarvel::IsKeyDown(VK_CONTROL) || quarvel::IsKeyDown(VK_MENU) ||
            quarvel::IsKeyDown(VK_SHIFT))
            return false;
        btnSelectClick(); // not a click: the focus stays where it is
        return true;
    default:
        return false;
    }
}

void TForm1::ShowError(const std::string& message) {
    MessageBoxW(hwnd_, quarvel::ToWide(quarvel::ErrorBoxText(message)).c_str(),
                quarvel::ToWide(quarvel::ApplicationTitle(quarvel::ExecutablePath())).c_str(),
                MB_OK | MB_ICONERROR);
}

void TForm1::btnSelectClick() {
    if (!Converting() && OpenDialog1.Execute())
        Convert(OpenDialog1.FileName);
}

bool TForm1::Convert(const std::wstring& s) {
    return presenter_.Present(controller_.StartChosen(quarvel::FromWide(s)));
}

bool TForm1::ConvertFiles(const std::vector<std::string>& paths) {
    return presenter_.Present(controller_.StartGiven(paths));
}

// The paths dropped, folders among them (the controller leaves them out); a drop during a
// conversion is not taken.
void TForm1::OnDrop(HDROP drop) {
    std::vector<std::string> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        files.push_back(quarvel::FromWide(name));
    }
    DragFinish(drop);
    ConvertFiles(files);
}

// Shows text for a while, then lets painting and input have their turn before the timer
// resumes it.
void TForm1::DeliverText() {
    KillTimer(hwnd_, quarvel::kDeliverTimer);
    presenter_.Deliver();
}

void TForm1::CancelConversion() {
    presenter_.Present(controller_.Cancel());
}

void TForm1::ClearText() {
    MemoOut.NewDocument();
}

void TForm1::AppendText(std::string_view text) {
    MemoOut.AppendBytes(text);
}

void TForm1::RememberFile(const std::string& path) {
    OpenDialog1.Remember(quarvel::ToWide(path));
}

void TForm1::ShowConverting(bool converting) {
    ShowWindow(lblStatus, converting ? SW_HIDE : SW_SHOW);
    ShowWindow(progressBar, converting ? SW_SHOW : SW_HIDE);
    MemoOut.SetReadOnly(converting);
    MemoOut.SetUndoCollection(!converting);
    DragAcceptFiles(hwnd_, !converting);
}

void TForm1::ShowCancel(bool shown) {
    ShowWindow(btnCancel, shown ? SW_SHOW : SW_HIDE);
}

void TForm1::EnableSelect(bool enabled) {
    EnableWindow(btnSelect, enabled);
}

quarvel::Control TForm1::Focused() const {
    const HWND focus = GetFocus();
    if (focus == btnSelect)
        return quarvel::Control::kSelect;
    if (focus == btnCancel)
        return quarvel::Control::kCancel;
    return focus == MemoOut.Handle() ? quarvel::Control::kText : quarvel::Control::kOther;
}

void TForm1::Focus(quarvel::Control control) {
    switch (control) {
    case quarvel::Control::kSelect:
        SetFocus(btnSelect);
        break;
    case quarvel::Control::kCancel:
        SetFocus(btnCancel);
        break;
    case quarvel::Control::kText:
        SetFocus(MemoOut.Handle());
        break;
    case quarvel::Control::kOther:
        break;
    }
}

void TForm1::StartProgressTimer(std::chrono::milliseconds interval) {
    SetTimer(hwnd_, quarvel::kProgressTimer, static_cast<UINT>(interval.count()), nullptr);
}

void TForm1::DeliverSoon() {
    SetTimer(hwnd_, quarvel::kDeliverTimer, USER_TIMER_MINIMUM, nullptr);
}

void TForm1::StopTimers() {
    KillTimer(hwnd_, quarvel::kProgressTimer);
    KillTimer(hwnd_, quarvel::kDeliverTimer);
}

// Windows sends a window no signals; should the controller end the program all the same,
// the message loop ends with the status of a program stopped by Ctrl+C.
void TForm1::EndBySignal(int) {
    PostQuitMessage(static_cast<int>(STATUS_CONTROL_C_EXIT));
}

void TForm1::ShowErrorBox(const std::string& text) {
    ShowError(text);
}

void TForm1::ShowProgress(const quarvel::ProgressView& progress) {
    SendMessageW(progressBar, PBM_SETPOS, progress.percent.value_or(0), 0);
    SetWindowTextW(progressBar, quarvel::ToWide(progress.text).c_str());
    InvalidateRect(progressBar, nullptr, TRUE);
}

// The strip's window text is the whole text; what it draws is fitted to its width.
void TForm1::ShowStatus(const quarvel::StatusView& status) {
    status_ = status.text;
    tooltip_ = quarvel::ToWide(status.tooltip);
    SetWindowTextW(lblStatus, quarvel::ToWide(status_.Whole()).c_str());
    // What a screen reader announces: a verdict, never the strip emptied for a conversion.
    quarvel::AccessibleNameChanged(lblStatus);
    if (!status_.Whole().empty())
        quarvel::AccessibleLiveRegionChanged(lblStatus);
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(lblStatus);
    tool.lpszText = tooltip_.data();
    SendMessageW(statusTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    InvalidateRect(lblStatus, nullptr, TRUE);
}

// What a screen reader is told of each control: the roles the standard objects may miss
// (Wine's call every control a client area); the text area named, never by its content
// (its window text is the whole listing), with the caret's line as its value; the strip
// named by its text, as a static text is, so that a new verdict is a name change, and a
// polite live region, which is how UI Automation's screen readers hear a verdict.
void TForm1::DescribeForScreenReaders() {
    quarvel::AccessibleTraits button;
    button.role = ROLE_SYSTEM_PUSHBUTTON; // named by its text, as the standard object has it
    quarvel::MakeAccessible(btnSelect, button);
    quarvel::MakeAccessible(btnCancel, button);

    quarvel::AccessibleTraits strip;
    strip.role = ROLE_SYSTEM_STATICTEXT;
    strip.liveRegion = true;
    strip.name = [this] {
        const std::string text = status_.Whole();
        return quarvel::ToWide(text.empty() ? quarvel::kStatusAccessibleName : text);
    };
    quarvel::MakeAccessible(lblStatus, strip);

    quarvel::AccessibleTraits progress;
    progress.role = ROLE_SYSTEM_PROGRESSBAR;
    progress.name = [] { return quarvel::ToWide(quarvel::kProgressAccessibleName); };
    progress.value = [bar = progressBar] { // all the bar says, its percent included
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(bar)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(bar, text.data(), static_cast<int>(text.size()))));
        return text;
    };
    quarvel::MakeAccessible(progressBar, progress);

    quarvel::AccessibleTraits listing;
    listing.role = ROLE_SYSTEM_TEXT;
    listing.name = [] { return quarvel::ToWide(quarvel::kListingAccessibleName); };
    listing.description = quarvel::ToWide(quarvel::kListingAccessibleDescription);
    listing.value = [this] { return MemoOut.CaretLine(); };
    listing.states = [this] {
        return STATE_SYSTEM_FOCUSABLE | (MemoOut.ReadOnly() ? STATE_SYSTEM_READONLY : 0);
    };
    quarvel::MakeAccessible(MemoOut.Handle(), listing);
}

// The window with a client area of the designed size at dpi, moved inside its monitor's
// work area; where the work area is smaller, the window takes the work area (and the text
// area shrinks with it, see PlaceMemo), so that nothing is out of reach.
void TForm1::FitToWorkArea(UINT dpi) {
    RECT frame{0, 0, quarvel::Scaled(quarvel::kClient.width, dpi),
               quarvel::Scaled(quarvel::kClient.height, dpi)};
    AdjustWindowRectExForDpi(&frame, quarvel::kFormStyle, FALSE, 0, dpi);
    RECT current;
    GetWindowRect(hwnd_, &current);
    quarvel::Box place{current.left, current.top, frame.right - frame.left,
                       frame.bottom - frame.top};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        place = quarvel::FitInside(
            place, {work.left, work.top, work.right - work.left, work.bottom - work.top});
    }
    SetWindowPos(hwnd_, nullptr, place.x, place.y, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The text area at its designed place and size, shrunk by as much as the client area is
// smaller than designed, so that its scroll bar stays in reach; never larger.
void TForm1::PlaceMemo() {
    RECT client;
    GetClientRect(hwnd_, &client);
    const auto scaled = [this](int pixels) { return quarvel::Scaled(pixels, dpi_); };
    const quarvel::Place& memo = quarvel::kMemoPlace;
    const int width =
        quarvel::ShrunkWith(scaled(memo.width), scaled(quarvel::kClient.width), client.right);
    const int height =
        quarvel::ShrunkWith(scaled(memo.height), scaled(quarvel::kClient.height), client.bottom);
    SetWindowPos(MemoOut.Handle(), nullptr, scaled(memo.x), scaled(memo.y), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The strip reaches the window's right edge, as the text area does.
void TForm1::PlaceStatus() {
    RECT client;
    GetClientRect(hwnd_, &client);
    const int x = quarvel::Scaled(quarvel::kStatusPlace.x, dpi_);
    const int width =
        std::max<int>(0, quarvel::Scaled(quarvel::kStatusPlace.width, dpi_) + client.right -
                             quarvel::Scaled(quarvel::kClient.width, dpi_));
    SetWindowPos(lblStatus, nullptr, x, quarvel::Scaled(quarvel::kStatusPlace.y, dpi_), width,
                 quarvel::Scaled(quarvel::kStatusPlace.height, dpi_),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(lblStatus, nullptr, TRUE);
}

// The path in the text is shortened to fit, the rest kept whole (and cut at the end only
// when even that is too long).
void TForm1::DrawStatus(const DRAWITEMSTRUCT& item) {
    RECT area = item.rcItem;
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    const HGDIOBJ oldFont = SelectObject(item.hDC, font_);
    const std::string fitted =
        quarvel::FitStatus(status_, area.right - area.left, [&](const std::string& text) {
            const std::wstring wide = quarvel::ToWide(text);
            SIZE size{};
            GetTextExtentPoint32W(item.hDC, wide.c_str(), static_cast<int>(wide.size()), &size);
            return static_cast<int>(size.cx);
        });
    const std::wstring text = quarvel::ToWide(fitted);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &area,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(item.hDC, oldFont);
}
