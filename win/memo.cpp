#include "memo.h"

#include "platform/windows/wide.h"

#include <Scintilla.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// A message-only window: no control of the form, never shown, taking no messages but
// those of the thread that made it.
HWND HiddenEditor() {
    return CreateWindowExW(0, L"Scintilla", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Large positions for listings past 2 GiB; no style byte beside every character.
constexpr LPARAM kDocumentOptions = SC_DOCUMENTOPTION_STYLES_NONE | SC_DOCUMENTOPTION_TEXT_LARGE;

} // namespace

void TMemo::RegisterClasses(HINSTANCE instance) {
    if (!Scintilla_RegisterClasses(instance))
        throw std::runtime_error("The text area could not be set up");
}

TMemo::TMemo(HWND parent, int id)
    : hwnd_(CreateWindowExW(WS_EX_CLIENTEDGE, L"Scintilla", L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr)),
      sideEditor_(HiddenEditor()) {
    if (!hwnd_ || !sideEditor_)
        throw std::runtime_error("The text area could not be made");
    SendMessageW(sideEditor_, SCI_SETMODEVENTMASK, 0, 0); // it fills rooms: nobody listens
    // No change notifications: each would copy the inserted text.
    Send(SCI_SETMODEVENTMASK, 0);
    Send(SCI_SETHSCROLLBAR, 0);
    Send(SCI_SETWRAPMODE, SC_WRAP_NONE);
    // Text keeps arriving while a listing loads: keep the layout of the lines in view.
    Send(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    for (int margin = 0, count = static_cast<int>(Send(SCI_GETMARGINS)); margin < count; ++margin)
        Send(SCI_SETMARGINWIDTHN, margin, 0);
    NewDocument();
}

LRESULT TMemo::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendMessageW(hwnd_, message, wParam, lParam);
}

LRESULT TMemo::SendRoomMaker(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (!roomMaker_)
        roomMaker_ = HiddenEditor();
    if (!roomMaker_)
        return 0;
    return SendMessageW(roomMaker_, message, wParam, lParam);
}

void TMemo::NewDocument() {
    const LRESULT document = Send(SCI_CREATEDOCUMENT, 0, kDocumentOptions);
    if (!document)
        throw std::bad_alloc();
    UseDocument(document);
}

void TMemo::UseDocument(LRESULT document) {
    const LRESULT collectUndo = Send(SCI_GETUNDOCOLLECTION);
    Send(SCI_SETDOCPOINTER, 0, document);
    Send(SCI_RELEASEDOCUMENT, 0, document); // the editor holds it now
    WatchForChanges();
    // Code page, line ends, read-only and undo settings belong to the document.
    Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    Send(SCI_SETEOLMODE, SC_EOL_CRLF); // what Enter inserts, as Windows' own text areas
    Send(SCI_SETREADONLY, readOnly_);
    Send(SCI_SETUNDOCOLLECTION, collectUndo);
}

void TMemo::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    Send(SCI_SETREADONLY, readOnly);
}

void TMemo::SetUndoCollection(bool collect) {
    Send(SCI_EMPTYUNDOBUFFER);
    Send(SCI_SETUNDOCOLLECTION, collect);
}

// The text area turns a failure to make room into a status and no document.
void* TMemo::CreateDocument(std::uint64_t bytes, std::uint64_t lines) const {
    LRESULT document =
        SendRoomMaker(SCI_CREATEDOCUMENT, static_cast<WPARAM>(bytes), kDocumentOptions);
    if (!document) {
        SendRoomMaker(SCI_SETSTATUS, SC_STATUS_OK);
        return reinterpret_cast<void*>(SendRoomMaker(SCI_CREATEDOCUMENT, 0, kDocumentOptions));
    }
    SendRoomMaker(SCI_SETDOCPOINTER, 0, document);
    SendRoomMaker(SCI_ALLOCATELINES, static_cast<WPARAM>(lines));
    SendRoomMaker(SCI_SETSTATUS, SC_STATUS_OK); // without room for lines, they grow as they come
    SendRoomMaker(SCI_SETDOCPOINTER, 0, 0);
    return reinterpret_cast<void*>(document);
}

void TMemo::ReleaseCreatedDocument(void* document) const {
    SendRoomMaker(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<LPARAM>(document));
}

bool TMemo::MoveToDocument(void* room) {
    const auto document = reinterpret_cast<LPARAM>(room);
    const LRESULT length = Send(SCI_GETLENGTH);
    const auto* shown = reinterpret_cast<const char*>(Send(SCI_GETCHARACTERPOINTER));
    SendMessageW(sideEditor_, SCI_SETDOCPOINTER, 0, document);
    SendMessageW(sideEditor_, SCI_SETUNDOCOLLECTION, 0, 0);
    SendMessageW(sideEditor_, SCI_APPENDTEXT, length, reinterpret_cast<LPARAM>(shown));
    const bool copied = SendMessageW(sideEditor_, SCI_GETSTATUS, 0, 0) == SC_STATUS_OK;
    SendMessageW(sideEditor_, SCI_SETSTATUS, SC_STATUS_OK, 0);
    SendMessageW(sideEditor_, SCI_SETDOCPOINTER, 0, 0);
    if (!copied) {
        Send(SCI_RELEASEDOCUMENT, 0, document);
        return false;
    }
    const LRESULT firstLine = Send(SCI_GETFIRSTVISIBLELINE);
    const LRESULT anchor = Send(SCI_GETANCHOR), caret = Send(SCI_GETCURRENTPOS);
    UseDocument(document);
    Send(SCI_SETSEL, anchor, caret);
    Send(SCI_SETFIRSTVISIBLELINE, firstLine);
    return true;
}

void TMemo::AppendBytes(std::string_view bytes) {
    Send(SCI_SETREADONLY, 0); // a read-only document refuses every insert
    Send(SCI_APPENDTEXT, bytes.size(), reinterpret_cast<LPARAM>(bytes.data()));
    Send(SCI_SETREADONLY, readOnly_);
    // The editor keeps a failure to itself and only notes it in its status.
    const LRESULT status = Send(SCI_GETSTATUS);
    if (status == SC_STATUS_OK)
        return;
    Send(SCI_SETSTATUS, SC_STATUS_OK);
    if (status == SC_STATUS_BADALLOC)
        throw std::bad_alloc();
    throw std::runtime_error("The text area could not take the listing");
}

std::wstring TMemo::CaretLine() const {
    const LRESULT line = Send(SCI_LINEFROMPOSITION, Send(SCI_GETCURRENTPOS));
    const LRESULT start = Send(SCI_POSITIONFROMLINE, line);
    const LRESULT end =
        std::min<LRESULT>(Send(SCI_GETLINEENDPOSITION, line), start + kLineReadLimit);
    std::string bytes(static_cast<std::size_t>(end - start) + 1, '\0'); // with the NUL it adds
    Sci_TextRangeFull range{{start, end}, bytes.data()};
    bytes.resize(
        static_cast<std::size_t>(Send(SCI_GETTEXTRANGEFULL, 0, reinterpret_cast<LPARAM>(&range))));
    return quarvel::ToWide(bytes);
}

bool TMemo::CaretChangedLine() {
    const auto line =
        static_cast<std::intptr_t>(Send(SCI_LINEFROMPOSITION, Send(SCI_GETCURRENTPOS)));
    return std::exchange(caretLine_, line) != line;
}

void TMemo::SetFont(const char* face, int points) {
    Send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<LPARAM>(face));
    Send(SCI_STYLESETSIZE, STYLE_DEFAULT, points);
    Send(SCI_STYLECLEARALL);
}

bool TMemo::CopyLazily(HWND owner) {
    if (Send(SCI_GETSELECTIONS) != 1 || Send(SCI_SELECTIONISRECTANGLE))
        return false;
    const LRESULT start = Send(SCI_GETSELECTIONSTART), end = Send(SCI_GETSELECTIONEND);
    if (start == end)
        return true; // nothing to copy, as the text area has it
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard(); // the owner is told to forget an earlier copy (ForgetCopy)
    ForgetCopy();
    copyDocument_ = Send(SCI_GETDOCPOINTER);
    Send(SCI_ADDREFDOCUMENT, 0, copyDocument_);
    copyStart_ = start;
    copyEnd_ = end;
    SetClipboardData(CF_UNICODETEXT, nullptr); // rendered when asked for
    CloseClipboard();
    WatchForChanges();
    return true;
}

void TMemo::TakeCopy() {
    if (!copyDocument_)
        return;
    SendMessageW(sideEditor_, SCI_SETDOCPOINTER, 0, copyDocument_);
    const auto* text = reinterpret_cast<const char*>(
        SendMessageW(sideEditor_, SCI_GETRANGEPOINTER, copyStart_, copyEnd_ - copyStart_));
    copyBytes_.assign(text, static_cast<std::size_t>(copyEnd_ - copyStart_));
    SendMessageW(sideEditor_, SCI_SETDOCPOINTER, 0, 0);
    Send(SCI_RELEASEDOCUMENT, 0, copyDocument_);
    copyDocument_ = 0;
    WatchForChanges();
}

HGLOBAL TMemo::RenderCopy() {
    TakeCopy();
    const int length = MultiByteToWideChar(CP_UTF8, 0, copyBytes_.data(),
                                           static_cast<int>(copyBytes_.size()), nullptr, 0);
    HGLOBAL global =
        GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(length) + 1) * sizeof(wchar_t));
    if (!global)
        return nullptr;
    auto* wide = static_cast<wchar_t*>(GlobalLock(global));
    MultiByteToWideChar(CP_UTF8, 0, copyBytes_.data(), static_cast<int>(copyBytes_.size()), wide,
                        length);
    wide[length] = L'\0';
    GlobalUnlock(global);
    return global;
}

void TMemo::BeforeChange() {
    if (copyDocument_ && copyDocument_ == Send(SCI_GETDOCPOINTER))
        TakeCopy();
}

void TMemo::ForgetCopy() {
    if (copyDocument_)
        Send(SCI_RELEASEDOCUMENT, 0, copyDocument_);
    copyDocument_ = 0;
    copyBytes_.clear();
    copyBytes_.shrink_to_fit();
    WatchForChanges();
}

// While the copy is still to be read from the shown document, a change to it is told
// first; otherwise no change is told (each would copy the inserted text).
void TMemo::WatchForChanges() {
    const bool watch = copyDocument_ && copyDocument_ == Send(SCI_GETDOCPOINTER);
    Send(SCI_SETMODEVENTMASK, watch ? SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE : 0);
}
