#pragma once
// A Terminal window: tabs of terminal views, a stable id, bounds. A window
// whose last tab closes closes itself.
//
// Bounds are the window's content area (QWidget::geometry, the frame left
// out) in screen points as {left, top, right, bottom}; SetBounds followed by
// Bounds gives the same four numbers back.

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "terminal/Settings.h"
#include "terminal/TerminalView.h"

class QTabWidget;

namespace terminal {

class TerminalApp;

class TerminalWindow : public QWidget {
    Q_OBJECT

public:
    TerminalWindow(TerminalApp& app, std::int64_t id);
    ~TerminalWindow() override;

    std::int64_t Id() const { return id_; }

    // Adds a tab running the user's shell at the end and selects it when
    // `select`. Throws fw::IOException when the shell cannot be started.
    TerminalView* AddTab(const SettingsSet& settings, bool select = true);
    int TabCount() const;
    TerminalView* TabAt(int index) const;  // from 0; nullptr when out of range
    int IndexOf(const TerminalView* view) const;
    TerminalView* CurrentTab() const;
    void SelectTab(TerminalView* view);
    // Closes the tab and hangs its shell up; the window closes with its last tab.
    void CloseTab(TerminalView* view);

    QRect Bounds() const;  // left, top, right (exclusive), bottom (exclusive)
    void SetBounds(const QRect& bounds);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The tab's text (and the window's title when it is the current tab)
    // from the view's title.
    void UpdateTitle(TerminalView* view);
    void UpdateWindowTitle();
    void HandleCommand(TerminalView* view, ViewCommand command);

    TerminalApp& app_;
    std::int64_t id_;
    QTabWidget* tabs_;
    bool closing_ = false;
};

}  // namespace terminal
