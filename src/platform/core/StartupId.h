#pragma once
// The desktop's startup notification, as freedesktop.org's protocol asks of
// a program a launcher started: the id the launcher gave it
// (DESKTOP_STARTUP_ID) is set as _NET_STARTUP_ID on its first window before
// that window is mapped, by which window managers tell a window the user
// asked for from one that steals the focus, and the id leaves the
// environment, so that nothing the program starts inherits it. Qt itself
// sends the start's completion ("remove:") once a window shows. Under
// Wayland the activation token (XDG_ACTIVATION_TOKEN) is Qt's: it is read by
// Qt's Wayland plugin and passed on to nothing.
//
// Main thread only.

#include <string>

namespace fw::StartupId {

// Reads DESKTOP_STARTUP_ID; call before the application object, which may
// take it from the environment.
void Take();
// After the application object: unsets DESKTOP_STARTUP_ID, and on X sets the
// id taken as _NET_STARTUP_ID on the first top-level window shown.
void MarkFirstWindow();
// The id taken (empty without one).
const std::string& Taken();

}  // namespace fw::StartupId
