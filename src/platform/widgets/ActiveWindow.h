#pragma once
// Qt's active window kept in step with the window that has the keyboard.
//
// Qt makes no window active when the keyboard arrives at one of the
// program's windows while a pop-up of the program is still open: a modal
// dialog closed with Return while its text field's completion list shows
// (the file dialog's name field, a path typed in) hands the keyboard back to
// the window below before the list has closed, and Qt leaves the program
// with no active window for good. That window then draws as inactive (its
// selection grey), and a screen reader, never told that it became active,
// follows no window and says nothing more until another window is
// activated. Watched here: once the focus window has changed and no pop-up
// is open, a program that Qt left without an active window has the focus
// window's top-level widget made the active one, as Qt makes it otherwise.
//
// Main thread only.

namespace fw::detail {

// Starts watching, once per program (the application object's installation
// calls it).
void EnsureActiveWindowFollowsFocus();

}  // namespace fw::detail
