#pragma once
// The session launcher: the one road from a session record to a running
// Terminal tab, and the new tab between two launches of a tabbed group.
//
// A tabbed launch is LaunchSession with the indexes 0, 1, 2, ..., with
// PressTab between two of them. The launch with index 0 opens a window and
// the launcher keeps that window's id; every later launch of the sequence
// runs in the tab that the preceding PressTab opened in that same window,
// addressed by the window's id, and PressTab brings that window to the front
// before it presses Command-T. The window belongs to its group alone: each
// index-0 launch forgets the previous group's window first, so when it gives
// no window (a cancelled file choice, a missing record, a Terminal that gave
// no answer) PressTab opens no tab and the later launches of the sequence
// open nothing, each with a notice, rather than run in an earlier group's
// window or in whatever window is in front.
//
// Bounds are read as integers: a position value that is not an integer, or
// sums beyond the 64-bit range, give no bounds.
//
// Launches and new tabs run in the order they were asked for, and nothing of
// them waits for the keyring with the event loop held: a launch that types
// the keyring's password runs up to its lookup and ends when the keyring
// answers (which may take an unlock prompt of the keyring daemon), and every
// LaunchSession and PressTab asked for meanwhile waits behind it and runs
// then, in order. The windows keep answering all the while. When the user
// does not unlock the keyring the launch goes on without the password and
// says so, so that the user can type it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/scripting/TerminalScripting.h"

namespace TerminalAccess {

// Launches one session. `tabIndex` below 0 with no group: a window of its
// own, brought to the front when the session's `ToFront` is on (the
// default). 0, 1, 2, ...: a tabbed launch (always to the front); the group
// record, when given, supplies the bounds of the index-0 launch. Done
// launches are dropped from Globals::myTermInfos first; the new launch is
// appended. A failure is reported ("TerminalAccess.LaunchSession"). Runs at
// once unless launches wait for the keyring (see above); when the session
// types its keyring password, it ends once the keyring answered.
void LaunchSession(const fw::DictionaryRef& session, std::int64_t tabIndex, const fw::DictionaryRef& group);

// Opens a new tab in the tabbed group's window: brings the window of the
// current tabbed launch to the front, synthesises Command-T and waits for the
// Terminal's answer, which comes once the tab exists (at most five seconds,
// or the script runner's reply time-out when shorter); the event loop is held
// only that long. All of it is one exchange with the Terminal, each request
// carried out only when the one before it succeeded. Delivered when the window gained the tab. A refused key
// press, or a Terminal that cannot be reached, calls the accessibility
// prompt; no window of the tabbed launch (it did not open, or it is gone), a
// tab that opened elsewhere and an answer that did not come in time are
// notices. No key press is made without the group's window. Other failures
// pass to the caller. When launches wait for the keyring it runs after them
// instead (its failures reported with "TerminalAccess.PressTab") and gives
// nullopt.
std::optional<fw::TerminalKeyDelivery> PressTab();

// The launches and new tabs asked for that wait for the keyring's answer
// (the launch whose password is being looked up counted).
std::size_t LaunchStepsWaiting();

// The bounds of a launch: the group record when it is given and holds a
// non-empty `XPosition`, else the session record; from the chosen record's
// `XPosition`, `YPosition`, `WPosition`, `HPosition` read as integers, the
// texts of X, Y + T, X + W and Y + H, where T is fw::TitleBarHeight (the
// stored Y and H include the title bar, the Terminal places its content
// area). Empty when the chosen record lacks one of them or one is not an
// integer.
std::vector<std::string> LaunchBounds(const fw::DictionaryRef& session, const fw::DictionaryRef& group);

// The id of the window of the current tabbed launch (empty: none).
const std::string& TabbedWindowID();

// What PressTab does after a refusal: shows the accessibility-permission
// window. Until that window exists the default shows a modal message
// (fw::CurrentDialogs) when the application has a screen, else a notice. Returns the previous one; an empty function
// restores the default.
std::function<void()> SetAccessibilityPrompt(std::function<void()> prompt);
// What PressTab does before it reaches the Terminal (default: nothing; the
// Terminal's answer to the key press is the wait). Returns the previous one;
// an empty function restores the default.
std::function<void()> SetPressTabWait(std::function<void()> wait);

}  // namespace TerminalAccess
