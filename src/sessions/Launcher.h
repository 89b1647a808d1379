#pragma once
// The session launcher: the one road from a session record to a running
// Terminal tab, and the new tab between two launches of a tabbed group.
//
// A tabbed launch is LaunchSession with the indexes 0, 1, 2, ..., with
// PressTab between two of them. The launch with index 0 opens a window and
// the launcher keeps that window's id; every later launch of the sequence
// runs in the tab that the preceding PressTab opened in that same window,
// addressed by the window's id, and PressTab brings that window to the front
// before it presses Command-T. When the index-0 launch gave no window, the
// later launches of the sequence open nothing (a notice says so) rather than
// run in whatever window is in front.
//
// Bounds are read as integers: a position value that is not an integer, or
// sums beyond the 64-bit range, give no bounds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dictionary.h"
#include "platform/TerminalScripting.h"

namespace TerminalAccess {

// Launches one session. `tabIndex` below 0 with no group: a window of its
// own, brought to the front when the session's `ToFront` is on (the
// default). 0, 1, 2, ...: a tabbed launch (always to the front); the group
// record, when given, supplies the bounds of the index-0 launch. Done
// launches are dropped from Globals::myTermInfos first; the new launch is
// appended. A failure is reported ("TerminalAccess.LaunchSession").
void LaunchSession(const fw::DictionaryRef& session, std::int64_t tabIndex, const fw::DictionaryRef& group);

// Opens a new tab in the tabbed group's window: waits (one second by
// default), brings the window of the current tabbed launch to the front,
// and synthesises Command-T. A refused key press — or a Terminal that cannot
// be reached — calls the accessibility prompt, then returns. Failures pass to
// the caller.
fw::TerminalKeyDelivery PressTab();

// The bounds of a launch: the group record when it is given and holds a
// non-empty `XPosition`, else the session record; from the chosen record's
// `XPosition`, `YPosition`, `WPosition`, `HPosition` read as integers, the
// texts of X, Y, X + W and Y + H. Empty when the chosen record lacks one of
// them or one is not an integer.
std::vector<std::string> LaunchBounds(const fw::DictionaryRef& session, const fw::DictionaryRef& group);

// The id of the window of the current tabbed launch (empty: none).
const std::string& TabbedWindowID();

// What PressTab does after a refusal: shows the accessibility-permission
// window. Until that window exists the default shows a modal message
// (fw::CurrentDialogs) when the application has a screen, else a notice. Returns the previous one; an empty function
// restores the default.
std::function<void()> SetAccessibilityPrompt(std::function<void()> prompt);
// How PressTab waits before its key press (default: blocks the main thread
// for one second). Returns the previous one; an empty function restores the
// default.
std::function<void()> SetPressTabWait(std::function<void()> wait);

}  // namespace TerminalAccess
