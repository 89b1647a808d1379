#pragma once
// A Terminal window: tabs of terminal views, a stable id, bounds. A window
// whose last tab closes closes itself.
//
// The user's zoom (Ctrl+Shift+Plus, Minus, 0) applies to every tab of the
// window, which keeps its columns and rows where the screen has room. When the
// user closes a tab or the window in which a program other than the shell
// runs, the window asks first; closes asked by scripts do not ask.
//
// Bounds are the window's content area (QWidget::geometry, the frame left
// out) in screen points as {left, top, right, bottom}; SetBounds followed by
// Bounds gives the same four numbers back.

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/scripting/TerminalSettings.h"
#include "terminal/TerminalView.h"

namespace terminal {

class TabWidget;
class TerminalApp;

class TerminalWindow : public QWidget {
    Q_OBJECT

public:
    TerminalWindow(TerminalApp& app, std::int64_t id);
    ~TerminalWindow() override;

    std::int64_t Id() const { return id_; }

    // Adds a tab running the user's shell (started in `place`, see
    // ShellPlace) at the end and selects it when `select`. Throws
    // fw::IOException when the shell cannot be started.
    TerminalView* AddTab(const SettingsSet& settings, bool select = true, const ShellPlace& place = {});
    // The same for a shell started ahead of its tab (TerminalView::StartShellAhead).
    TerminalView* AddTab(const SettingsSet& settings, std::unique_ptr<PtyProcess> shell, bool select = true);
    int TabCount() const;
    TerminalView* TabAt(int index) const;  // from 0; nullptr when out of range
    int IndexOf(const TerminalView* view) const;
    TerminalView* CurrentTab() const;
    void SelectTab(TerminalView* view);
    // Closes the tab and hangs its shell up; the window closes with its last tab.
    void CloseTab(TerminalView* view);
    // The same for the user: asks first when a program runs in the tab, and
    // closes nothing when the user declines.
    void CloseTabAsked(TerminalView* view);
    // Closes the window without asking (a script's close, the Terminal's quit).
    void CloseWithoutAsking();
    // The window's zoom, in points added to each tab's font size.
    int Zoom() const { return zoom_; }
    void SetZoom(int steps);

    // What asks the user whether to close: the question's text, true to
    // close. A message box unless set (tests answer it themselves).
    static void SetCloseQuestion(std::function<bool(const QString& text)> ask);

    QRect Bounds() const;  // left, top, right (exclusive), bottom (exclusive)
    void SetBounds(const QRect& bounds);

    // For a window shown but not yet exposed (the window manager maps it):
    // does what its first drawing would wait for, so that the drawing takes
    // less once the window is exposed. The current tab's scroll bar is drawn
    // aside (its picture is kept, see ScrollBarPictures.h), and the window's
    // backing store is made at the window's size and its memory written
    // once. A window already exposed has drawn itself and is left alone.
    void PrepareFirstDrawing();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The tab's text (and the window's title when it is the current tab)
    // from the view's title.
    void UpdateTitle(TerminalView* view);
    void UpdateWindowTitle();
    void HandleCommand(TerminalView* view, ViewCommand command);
    // Every tab's screen made the size its view shows.
    void FitTabs();
    // Whether the user agrees to end the programs running in `views`.
    bool AgreesToClose(const std::vector<TerminalView*>& views, bool wholeWindow);

    TerminalApp& app_;
    std::int64_t id_;
    TabWidget* tabs_;
    bool closing_ = false;
    bool askBeforeClosing_ = true;
    int zoom_ = 0;
};

}  // namespace terminal
