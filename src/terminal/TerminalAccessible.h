#pragma once
// A terminal tab as screen readers read it, as VTE and Konsole terminals
// are read: its view's accessible interface has the terminal role, the
// tab's title as its name and a text interface over the lines the view
// shows (ShownText), the caret at the terminal's cursor; output that changes
// them is told as text events (inserted, removed or replaced text, then the
// caret's move). The window that holds the tabs reads as a frame.
//
// The telling is bounded and coalesced: the view says that what it shows
// changed (Changed, cheap, nothing at all while no assistive technology
// listens), and at most once every kInterval (at once when the last telling
// is that long ago, so that a typed key's echo is told as it comes) the shown
// lines are read again and their difference from what was told before is
// sent, so that a program flooding the terminal costs one reading of a
// screenful per interval. The text interface answers from what was told
// last, so that the offsets of its answers and of the events agree; a
// change waiting to be told is told before an answer when the last telling
// is an interval ago, so that no answer is older than an interval. No
// answer throws.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

#include "terminal/ShownText.h"

namespace terminal {

class TerminalView;

class AccessibleText : public QObject {
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    // Installs the views' accessible interface (once).
    explicit AccessibleText(TerminalView& view);

    // What the view shows changed (output, a scroll, a resize).
    void Changed();
    // What a screen reader was last told (see above), read now when nothing
    // was yet.
    const ShownText& Told();

private:
    void Tell();

    TerminalView& view_;
    std::optional<ShownText> told_;
    std::chrono::steady_clock::time_point lastTold_{};
    QTimer timer_;
};

}  // namespace terminal
