#pragma once
// Whether the keyboard is in this program, as the X server tells it, and the
// telling of it to screen readers.
//
// When the keyboard goes to another program's window, Qt keeps naming the
// window it left as the active one for 0.4 s, in case the focus comes back;
// when it does come back within that time, Qt tells nothing. A screen reader
// then hears the other program's window activated and deactivated, and never
// the window the keyboard came back to, and follows none. Watching the X
// server's focus events, the program's active window is told as deactivated
// as soon as the keyboard leaves it for another program, and as activated
// again when the keyboard comes back to it before Qt let it go. What Qt tells
// itself (another window of the program activated, the window deactivated
// once its time is up, activated when the keyboard comes back after that) is
// left to Qt.
//
// Main thread only. On other platforms than X (xcb) nothing is watched and
// the keyboard counts as in the program while Qt names a focus window.

#include <functional>

class QObject;

namespace fw::KeyboardPresence {

// Starts watching, once per program; `activeWindow` gives the object whose
// accessible interface is the active window (the top-level widget), or null.
void Watch(std::function<QObject*()> activeWindow);

// False while Qt names no window of the program as having the keyboard, and
// from the moment the X server tells that the keyboard went to another
// program's window until it tells that the keyboard came back to one of this
// program's.
bool InProgram();

}  // namespace fw::KeyboardPresence
