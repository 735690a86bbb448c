// Accessible: what assistive technology (a screen reader) is told about the window's
// controls, through Active Accessibility. A control made accessible answers WM_GETOBJECT for
// its client area with an object that gives its role, name, description, value and state,
// and leaves the rest (place, parent, focus, hit testing) to the system's standard object
// for that window; its window object takes the same name. Used on the window's thread; the
// objects are called on it too, through COM, so the thread is a single-threaded apartment
// (OleInitialize).
//
// A control that is a live region is marked so through the system's property service
// (IAccPropServices), as UI Automation reads it: screen readers such as NVDA and Narrator
// announce a live region's new text when told it changed, where the focus is elsewhere.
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
    // A polite live region: its changes are announced once the screen reader is done
    // speaking, without taking the focus.
    bool liveRegion = false;
};

// Control answers with traits from now until it is destroyed. The functions are called
// while it exists, never after. A live region keeps its mark until then; where the system
// keeps no such mark (Wine's property service does not), it is announced all the same.
void MakeAccessible(HWND control, AccessibleTraits traits);

// Tell assistive technology that control's name changed (a status strip's new text), or its
// value (the text area's caret went to another line).
void AccessibleNameChanged(HWND control);
void AccessibleValueChanged(HWND control);
// Tell assistive technology that control, a live region, has something new to announce.
void AccessibleLiveRegionChanged(HWND control);

} // namespace quarvel
