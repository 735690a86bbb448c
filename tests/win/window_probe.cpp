// window_probe: reads and pokes Quarvel's window from another process, for the tests under
// Wine. window_probe COMMAND [ARGS...]:
//   controls       the client area's size, then each control: class, place, state, text
//   text           the text area's text, as UTF-8 bytes
//   focus          the class and text of the control with the focus
//   box TITLE      the title and the controls with text of the dialog titled TITLE
//   drop FILE...   drops the files on the window, as the shell does
//   frame          the window's place and size, and its monitor's work area
//   clipboard      the clipboard's text (CF_UNICODETEXT) as another program gets it, UTF-8
//   message CODE   the system's text for an error code, as FormatMessage gives it, UTF-8
//   hold FILE      opens FILE sharing nothing, says "held", and keeps it until killed
//   accessible     each control as assistive technology reads it (WM_GETOBJECT, through
//                  AccessibleObjectFromWindow): class, role, name, value, state, description;
//                  then its window object's name
//   events name|value|live  says "listening", then waits for a change of the name (the
//                  status strip's new verdict) or value (the text area's caret line) of a
//                  shown control's client area, or for a live region's change, shown or not
//                  (a verdict to announce), and shows the control's new name or value
// Exits with 1, saying why, when there is no such window.
#include "platform/windows/wide.h"

#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <oleacc.h>

#include <optional>
#include <string>
#include <vector>

namespace {

void Write(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

int Fail(const std::string& why) {
    DWORD written = 0;
    const std::string line = "window_probe: " + why + "\n";
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    return 1;
}

std::string ClassOf(HWND window) {
    wchar_t name[256];
    return quarvel::FromWide({name, static_cast<std::size_t>(GetClassNameW(window, name, 256))});
}

// WM_GETTEXT reaches into the other process; GetWindowText would not ask the control.
std::string TextOf(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    return quarvel::FromWide(text);
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

int Controls(HWND form) {
    RECT client;
    GetClientRect(form, &client);
    Write("client " + std::to_string(client.right) + "x" + std::to_string(client.bottom) + "\n");
    for (HWND child : Children(form)) {
        RECT place;
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&place), 2);
        const std::string className = ClassOf(child);
        Write(className + " " + std::to_string(place.left) + "," + std::to_string(place.top) + " " +
              std::to_string(place.right - place.left) + "x" +
              std::to_string(place.bottom - place.top) +
              (IsWindowVisible(child) ? " visible" : " hidden") +
              (IsWindowEnabled(child) ? " enabled" : " disabled") +
              (className == "Scintilla" ? "" : " \"" + TextOf(child) + "\"") + "\n");
    }
    return 0;
}

int Focus(HWND form) {
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &thread) || !thread.hwndFocus)
        return Fail("no focus");
    const std::string className = ClassOf(thread.hwndFocus);
    Write(className + (className == "Scintilla" ? "" : " \"" + TextOf(thread.hwndFocus) + "\"") +
          "\n");
    return 0;
}

BOOL CALLBACK WriteControl(HWND control, LPARAM) {
    const std::string text = TextOf(control);
    if (IsWindowVisible(control) && !text.empty())
        Write(ClassOf(control) + " \"" + text + "\"\n");
    return TRUE;
}

int Box(const std::wstring& title) {
    HWND box = FindWindowW(L"#32770", title.c_str());
    if (!box)
        return Fail("no dialog titled " + quarvel::FromWide(title));
    Write("title \"" + TextOf(box) + "\"\n"); // found regardless of case
    EnumChildWindows(box, WriteControl, 0);
    return 0;
}

// The shell's drop: a DROPFILES block with the names, each ended by a NUL, then one more.
// A memory handle means nothing in another process, so the block is written into the
// window's process, where its address serves as the handle of fixed memory.
int Drop(HWND form, const std::vector<std::wstring>& files) {
    std::vector<char> block(sizeof(DROPFILES));
    auto* drop = reinterpret_cast<DROPFILES*>(block.data());
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    for (const std::wstring& file : files) {
        const auto* name = reinterpret_cast<const char*>(file.c_str());
        block.insert(block.end(), name, name + (file.size() + 1) * sizeof(wchar_t));
    }
    block.resize(block.size() + sizeof(wchar_t));
    DWORD processId = 0;
    GetWindowThreadProcessId(form, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    void* remote = process ? VirtualAllocEx(process, nullptr, block.size(),
                                            MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                           : nullptr;
    const bool written =
        remote && WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
    if (process)
        CloseHandle(process);
    if (!written || !PostMessageW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0))
        return Fail("the drop was not delivered");
    return 0;
}

std::string PlaceOf(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

int Frame(HWND form) {
    RECT window;
    GetWindowRect(form, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST), &monitor))
        return Fail("no monitor");
    Write("window " + PlaceOf(window) + "\nwork " + PlaceOf(monitor.rcWork) + "\n");
    return 0;
}

int Message(const std::wstring& code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, std::stoul(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return Fail("no text for code " + quarvel::FromWide(code));
    Write(quarvel::FromWide({text, length}));
    LocalFree(text);
    return 0;
}

int Hold(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail("cannot open " + quarvel::FromWide(path));
    Write("held\n");
    Sleep(INFINITE);
    return 0;
}

// Asking for the text makes its owner render it, as a paste in another program does.
int Clipboard() {
    if (!OpenClipboard(nullptr))
        return Fail("the clipboard is busy");
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (text) {
        Write(quarvel::FromWide(text));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text ? 0 : Fail("no text on the clipboard");
}

// IAccessible's interface ID, spelled out: mingw-w64's import library gives its symbol no
// value of the GUID, and every object asked for it would be missing.
constexpr IID kAccessibleIid = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// A text asked of an object, or nothing when it has none (an error, or no string).
template <typename Ask> std::optional<std::string> AskText(Ask ask) {
    BSTR text = nullptr;
    if (ask(&text) != S_OK || !text)
        return std::nullopt;
    std::string utf8 = quarvel::FromWide({text, SysStringLen(text)});
    SysFreeString(text);
    return utf8;
}

// One line: the role as the system words it, the name, then the value and the states a
// screen reader tells, and the description.
std::string DescribeAccessible(IAccessible* object, LONG child) {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = child;
    std::string line;
    VARIANT role, state;
    VariantInit(&role);
    VariantInit(&state);
    if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4) {
        wchar_t text[128];
        line += quarvel::FromWide(
            {text, GetRoleTextW(static_cast<DWORD>(role.lVal), text, std::size(text))});
    } else {
        line += "no role";
    }
    const auto name = AskText([&](BSTR* text) { return object->get_accName(self, text); });
    line += name ? " \"" + *name + "\"" : " no name";
    if (const auto value = AskText([&](BSTR* text) { return object->get_accValue(self, text); }))
        line += " value \"" + *value + "\"";
    const LONG states =
        object->get_accState(self, &state) == S_OK && state.vt == VT_I4 ? state.lVal : 0;
    line += states & STATE_SYSTEM_INVISIBLE ? " invisible" : " visible";
    if (states & STATE_SYSTEM_FOCUSABLE)
        line += " focusable";
    if (states & STATE_SYSTEM_READONLY)
        line += " read-only";
    if (const auto description =
            AskText([&](BSTR* text) { return object->get_accDescription(self, text); }))
        line += " description \"" + *description + "\"";
    VariantClear(&role);
    VariantClear(&state);
    return line;
}

int Accessible(HWND form) {
    for (HWND child : Children(form)) {
        IAccessible* object = nullptr;
        const HRESULT found = AccessibleObjectFromWindow(child, OBJID_CLIENT, kAccessibleIid,
                                                         reinterpret_cast<void**>(&object));
        if (FAILED(found) || !object) {
            Write(ClassOf(child) + ": no accessible object\n");
            continue;
        }
        Write(ClassOf(child) + ": " + DescribeAccessible(object, CHILDID_SELF) + "\n");
        object->Release();
        // The window object around the client area: a window's name, from its text unless
        // the control says otherwise.
        if (FAILED(AccessibleObjectFromWindow(child, OBJID_WINDOW, kAccessibleIid,
                                              reinterpret_cast<void**>(&object))) ||
            !object)
            continue;
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        const auto name = AskText([&](BSTR* text) { return object->get_accName(self, text); });
        Write(ClassOf(child) + " window: " + (name ? "\"" + *name + "\"" : "no name") + "\n");
        object->Release();
    }
    return 0;
}

// What the probe listens for: the event, and what a screen reader reads of the control then.
struct Listened {
    const wchar_t* command;
    DWORD event;
    bool value;         // reads the value, else the name
    bool hiddenToo;     // a hidden control's are heard too
    const char* change; // the line's start
};
constexpr Listened kListened[] = {
    {L"name", EVENT_OBJECT_NAMECHANGE, false, false, "name change"},
    {L"value", EVENT_OBJECT_VALUECHANGE, true, false, "value change"},
    // A screen reader speaks a live region's name whether it is shown or not.
    {L"live", EVENT_OBJECT_LIVEREGIONCHANGED, false, true, "live region change"},
};

// The window's process, whose events the probe listens for. Wine 8 delivers none when the
// hook itself names the process, so the callback picks them.
DWORD formProcess = 0;
const Listened* listened = nullptr;
bool heardChange = false;

// The first change of a control's client area in the window's process, as a screen reader
// tells it: a hidden control's are not heard unless listened for, and the window's own
// (OBJID_WINDOW, for its window text) are not what the control says.
void CALLBACK OnChange(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (heardChange || object != OBJID_CLIENT || process != formProcess ||
        (!listened->hiddenToo && !IsWindowVisible(window)))
        return;
    heardChange = true;
    IAccessible* accessible = nullptr;
    VARIANT which;
    VariantInit(&which);
    std::string what = "no accessible object";
    if (AccessibleObjectFromEvent(window, object, child, &accessible, &which) == S_OK &&
        accessible) {
        const auto text = AskText([&](BSTR* text) {
            return listened->value ? accessible->get_accValue(which, text)
                                   : accessible->get_accName(which, text);
        });
        what = text ? "\"" + *text + "\"" : "nothing";
        accessible->Release();
    }
    VariantClear(&which);
    Write(std::string(listened->change) + ": " + ClassOf(window) + " " + what + "\n");
    PostQuitMessage(0);
}

int Events(HWND form, const Listened& what, int seconds) {
    GetWindowThreadProcessId(form, &formProcess);
    listened = &what;
    HWINEVENTHOOK hook =
        SetWinEventHook(what.event, what.event, nullptr, OnChange, 0, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook)
        return Fail("cannot listen for events");
    Write("listening\n");
    SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER)
            break;
        DispatchMessageW(&message);
    }
    UnhookWinEvent(hook);
    return heardChange ? 0 : Fail(std::string("no ") + what.change);
}

} // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::vector<std::wstring> args(arguments + 1, arguments + count);
    LocalFree(arguments);
    if (args.empty())
        return Fail(
            "usage: window_probe controls|text|focus|box TITLE|drop FILE...|frame|clipboard|"
            "message CODE|hold FILE|accessible|events name|value|live");
    if (args[0] == L"box" && args.size() == 2)
        return Box(args[1]);
    if (args[0] == L"clipboard")
        return Clipboard();
    if (args[0] == L"message" && args.size() == 2)
        return Message(args[1]);
    if (args[0] == L"hold" && args.size() == 2)
        return Hold(args[1]);
    HWND form = FindWindowW(L"TForm1", nullptr);
    if (!form)
        return Fail("no window");
    if (args[0] == L"controls")
        return Controls(form);
    if (args[0] == L"focus")
        return Focus(form);
    if (args[0] == L"frame")
        return Frame(form);
    if (args[0] == L"drop")
        return Drop(form, {args.begin() + 1, args.end()});
    const Listened* events = nullptr;
    for (const Listened& what : kListened)
        if (args[0] == L"events" && args.size() == 2 && args[1] == what.command)
            events = &what;
    if (args[0] == L"accessible" || events) {
        if (FAILED(CoInitialize(nullptr)))
            return Fail("no COM");
        const int status = events ? Events(form, *events, 60) : Accessible(form);
        CoUninitialize();
        return status;
    }
    if (args[0] == L"text") {
        HWND memo = FindWindowExW(form, nullptr, L"Scintilla", nullptr);
        if (!memo)
            return Fail("no text area");
        Write(TextOf(memo));
        return 0;
    }
    return Fail("unknown command");
}
