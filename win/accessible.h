// Accessible: what assistive technology (a screen reader) is told about the window's
// controls, through Active Accessibility. A control made accessible answers WM_GETOBJECT for
// its client area with an object that gives its role, name, description, value and state,
// and leaves the rest (place, parent, focus, hit testing) to the system's standard object
// for that window; its window object takes the same name. Used on the window's thread; the
// objects are called on it too, through COM, so the thread is a single-threaded apartment
// (OleInitialize).
#pragma once

#include <windows.h>

#include <oleacc.h> // the ROLE_SYSTEM_ values

#include <functional>
#include <string>

namespace quarvel {

// What a control is, to assistive technology. The role is a ROLE_SYSTEM_ value; a name or
// value without a function, or a description left empty, is the standard object's.
struct AccessibleTraits {
    LONG role = 0;
    std::function<std::wstring()> name;
    std::wstring description;
    std::function<std::wstring()> value;
    // STATE_SYSTEM_ flags added to the standard object's (which has invisible, focused...).
    std::function<LONG()> states;
};

// Control answers with traits from now until it is destroyed. The functions are called
// while it exists, never after.
void MakeAccessible(HWND control, AccessibleTraits traits);

// Tell assistive technology that control's name changed (a status strip's new text), or its
// value (the text area's caret went to another line).
void AccessibleNameChanged(HWND control);
void AccessibleValueChanged(HWND control);

} // namespace quarvel
