#pragma once
// The Terminal application's state: its windows front to back, their ids,
// the settings sets and whether the Terminal counts as the active application.
//
// Window order: a new window goes to the front; a window that Qt activates
// (WindowActivate) moves to the front; "window 1" is the front window. The
// order is kept here, not asked of the window system, so it holds headless too.
//
// Active application: the Terminal is active while Qt reports the application
// active (one of its windows has the focus), and also after a scripted
// "activate" until Qt reports that the application went from active to
// inactive (another application took the focus). A synthesised key press is
// refused while the Terminal is not active.
//
// With no window left the Terminal keeps running for a grace period (so that
// a script may close the last window and open a new one) and then ends.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scripting/TerminalSettings.h"
#include "terminal/Pty.h"

namespace terminal {

class TerminalWindow;
class TerminalView;

class TerminalApp : public QObject {
    Q_OBJECT

public:
    static constexpr int kIdleQuitMs = 10000;

    explicit TerminalApp(SettingsStore settings, QObject* parent = nullptr);
    ~TerminalApp() override;

    const SettingsStore& Settings() const { return settings_; }

    // A new window with one tab running the shell (started in `place`, see
    // ShellPlace), shown at the front. Throws fw::IOException when the shell
    // cannot be started.
    TerminalWindow* NewWindow(const ShellPlace& place = {});
    // The same for a shell started ahead of its window
    // (TerminalView::StartShellAhead), as the first window's is.
    TerminalWindow* NewWindow(std::unique_ptr<PtyProcess> shell);

    const std::vector<TerminalWindow*>& Windows() const { return windows_; }  // front to back
    TerminalWindow* WindowById(std::int64_t id) const;
    int IndexOf(const TerminalWindow* window) const;  // from 1, 0 when unknown

    // Puts the window at the front of the order, raises and activates it.
    void BringToFront(TerminalWindow* window);
    // Moves the window to place `index` (from 1) of the order.
    void MoveToIndex(TerminalWindow* window, int index);
    // Scripted "activate": the front window comes forward; the Terminal is active.
    void Activate();
    bool IsActive() const;

    // A synthesised key press: Command-T (and the other command chords),
    // otherwise typed into the front window's tab. False when refused.
    bool PressKey(const std::string& key, unsigned modifiers);

    // Closes every window without asking and ends the event loop; each
    // tab's shell and the program in its foreground are hung up (SIGHUP) as
    // the windows go.
    void Quit();
    // Starts the grace period as when the last window closes: with no window
    // open when it ends, the Terminal ends (a Terminal started without one).
    void EndWhenIdle();

    // Called by the windows.
    void WindowActivated(TerminalWindow* window);
    void WindowClosing(TerminalWindow* window);

private:
    void Added(TerminalWindow* window);

    SettingsStore settings_;
    std::vector<TerminalWindow*> windows_;
    std::int64_t nextId_;
    int cascade_ = 0;
    bool scriptActive_ = false;
    Qt::ApplicationState lastState_ = Qt::ApplicationInactive;
    QTimer idleQuit_;
};

}  // namespace terminal
