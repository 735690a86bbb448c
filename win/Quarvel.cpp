// Quarvel: the window that turns any file into a hex listing, on Windows.
#include "platform/errors.h"
#include "platform/windows/wide.h"
#include "session/window_command_line.h"
#include "session/window_texts.h"
#include "win/Unit1.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <variant>
#include <vector>

namespace quarvel {
namespace {

// The arguments after the program's name, in UTF-8 as the engine takes paths.
std::vector<std::string> Arguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i)
        utf8.push_back(quarvel::FromWide(arguments[i]));
    LocalFree(arguments);
    return utf8;
}

// Help, the version or a usage error: to the console the program was started from, else in
// a message box.
void Tell(const CommandLineExit& exit) {
    const DWORD stream = exit.status == 0 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE out = GetStdHandle(stream);
    if ((!out || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        out = GetStdHandle(stream);
    DWORD written = 0;
    if (out && out != INVALID_HANDLE_VALUE &&
        WriteFile(out, exit.text.data(), static_cast<DWORD>(exit.text.size()), &written, nullptr))
        return;
    const std::string& box = exit.boxText.empty() ? exit.text : exit.boxText;
    MessageBoxW(nullptr, quarvel::ToWide(box).c_str(), L"Quarvel",
                exit.status == 0 ? MB_ICONINFORMATION : MB_ICONERROR);
}

// The window's thread as an apartment of its own, for the whole of its window's life: screen
// readers call the controls' accessible objects through COM (see win/accessible.h), and the
// text area's drag and drop needs OLE.
class OleApartment {
public:
    OleApartment() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleApartment() {
        if (initialised_)
            OleUninitialize();
    }
    OleApartment(const OleApartment&) = delete;
    OleApartment& operator=(const OleApartment&) = delete;

private:
    bool initialised_;
};

int RunWindow(HINSTANCE instance, const std::vector<std::string>& files) {
    const OleApartment apartment;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    TForm1::RegisterClasses(instance);
    TForm1 form(instance);
    ShowWindow(form.Handle(), SW_SHOWDEFAULT);
    UpdateWindow(form.Handle());
    if (!files.empty())
        form.ConvertFiles(files);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form.PreTranslate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace
} // namespace quarvel

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const auto answer = quarvel::ParseWindowCommandLine(quarvel::Arguments());
    if (const auto* exit = std::get_if<quarvel::CommandLineExit>(&answer)) {
        quarvel::Tell(*exit);
        return exit->status;
    }
    const auto& options = std::get<quarvel::WindowStartOptions>(answer);
    try {
        return quarvel::RunWindow(instance, options.files);
    } catch (...) { // the window could not be made
        MessageBoxW(nullptr,
                    quarvel::ToWide(
                        quarvel::ErrorBoxText(quarvel::FailureMessage(std::current_exception())))
                        .c_str(),
                    L"Quarvel", MB_OK | MB_ICONERROR);
        return 1;
    }
}
