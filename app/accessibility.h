// What assistive technology (a screen reader, through AT-SPI) is told about the window: the
// window as a frame, the text area's text read by range, line and character straight from
// its document, and the status strip as a status bar whose notification
// says each new verdict.
// On the window's thread only.
#pragma once

#include <QString>

class QLabel;
class TMemo;

namespace quarvel {

// Installs the interfaces the window's parts are read through. Called when a text area is
// made, after the editor's own factory: the latest factory is asked first.
void InstallAccessibleInterfaces();

// Tells assistive technology that the caret, or the selection, of memo moved.
void TellCaretMoved(TMemo& memo);
void TellSelectionChanged(TMemo& memo);
// Text was inserted at character offset (or removed from there): sent as a change of the
// text area's text. Appends are never told (a listing's text would flood a screen reader).
void TellTextChanged(TMemo& memo, bool inserted, long offset, const QString& text);

// The strip's text changed from before to now (whole, not as fitted to the strip): sent as
// a change of its text, and shown as a notification in the strip, which a screen reader
// speaks wherever the focus is.
void AnnounceStatus(QLabel& strip, const QString& before, const QString& now);

} // namespace quarvel
