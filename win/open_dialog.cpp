/*
 * Shows the system's file-open dialog and keeps the confirmed path both in FileName and in a
 * per-user registry value, which the constructor reads back; cancelling changes neither.
 */
#include "open_dialog.h"

#include <commdlg.h>

#include <vector>

namespace quarvel {
namespace {

constexpr const wchar_t* kKey = L"Software\\Quarvel\\OpenDialog1";
constexpr const wchar_t* kValue = L"FileName";
constexpr DWORD kMaxPath = 32768; // the longest path Windows takes, in characters

std::wstring RememberedFile() {
    std::vector<wchar_t> path(kMaxPath);
    DWORD bytes = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_SZ, nullptr, path.data(),
                     &bytes) != ERROR_SUCCESS)
        return {};
    // RegGetValueW ends the string with a null even when the stored data lacks one, so the pointer
    // alone suffices.
    return path.data();
}

} // namespace
} // namespace quarvel

TOpenDialog::TOpenDialog(HWND owner) : FileName(quarvel::RememberedFile()), owner_(owner) {}

bool TOpenDialog::Execute() {
    std::vector<wchar_t> file(quarvel::kMaxPath);
    // copy adds no terminator: the zero-filled buffer supplies it, and size - 1 keeps the last
    // element free.
    FileName.copy(file.data(), file.size() - 1);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = quarvel::kMaxPath;
    // The literal's implicit null follows the written one, giving the double null that ends the
    // list.
    dialog.lpstrFilter = L"All files (*.*)\0*.*\0"; // any file converts
    dialog.nFilterIndex = 1;
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return false;
    Remember(file.data());
    return true;
}

void TOpenDialog::Remember(const std::wstring& path) {
    FileName = path;
    // The size is in bytes and counts the null: a 3-character path gives (3 + 1) * 2 = 8.
    RegSetKeyValueW(HKEY_CURRENT_USER, quarvel::kKey, quarvel::kValue, REG_SZ, path.c_str(),
                    static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
}
