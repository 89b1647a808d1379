#pragma once
// vttest (Debian's /usr/bin/vttest) run on a pseudo-terminal of its own and
// shown on a terminal::Screen as the Terminal shows a program: every byte it
// writes goes to the screen, the screen's answers (device attributes, status
// and cursor reports, status strings) go back to it, and the keys pressed go
// through the screen's key encoding (Return is CR, or CR LF in newline mode).
//
// Whenever vttest waits for the keyboard (blocked in a read of its terminal
// with nothing left to read and everything it wrote shown) the screen is
// taken down as text, and the session answers as a user going through the
// menus would: the next of its menu choices at a menu's prompt ("Enter choice
// number", 0 once they are used up, which leaves every menu and vttest),
// else Return (the pauses, "Push <RETURN>", and the tests that ask for the
// Return key or wait for an answer that the screen does not give).
//
// vttest's waits are seen in the kernel's view of it: /proc/<pid>/syscall
// (a read of descriptor 0), /proc/<pid>/io (the bytes it has read: whatever
// the session wrote has reached it) and the terminal's input queue, so the
// screens taken do not depend on the machine's speed.

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/Screen.h"

namespace vttest_screens {

// One of vttest's waits: where it was and the screen then.
struct Wait {
    std::string title;   // the menu item chosen last, the kind of wait and its number in that item
    std::string screen;  // ScreenAsText
};

// The screen as the expected files keep it: the cursor, reverse video, the
// rows' text (1-based row numbers, trailing blanks left out), the runs of
// cells drawn otherwise than plain (attributes and colours) and the rows of
// double size. (A menu shown again as it was first shown is kept as "(as
// shown before)".)
std::string ScreenAsText(const terminal::Screen& screen);

// A path through vttest's menus: the choices typed at its menus in turn.
struct MenuPath {
    const char* name;  // names its expected file (data/vttest/<name>.txt) and its test
    std::vector<std::string> choices;
};

// (For GoogleTest's messages.)
inline void PrintTo(const MenuPath& path, std::ostream* out) { *out << path.name; }

// The paths that the screen is held to: the menus of vttest that run
// without a person watching them.
const std::vector<MenuPath>& MenuPaths();

// Runs vttest on a screen of 24 rows of 80 columns through `path`, until it
// ends. Throws std::runtime_error saying what went wrong when vttest cannot
// be started or has not ended within `limit` (it is killed then).
std::vector<Wait> RunVttest(const MenuPath& path, std::chrono::milliseconds limit);

// Waits as the expected files keep them ("=== title" and the screen) and
// back.
std::string WaitsAsText(const std::vector<Wait>& waits);
std::vector<Wait> WaitsFromText(const std::string& text);

}  // namespace vttest_screens
