#pragma once
// Helpers for the tests of the controls, windows and menus: sending Qt input
// events as the window system would, a menu read as it is drawn, and a
// fixture that closes what a test opened (and one that also empties the
// clipboard, on a virtual clock).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scheduler.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"

namespace testing_support {

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
    SendMouse(w, QEvent::MouseButtonPress, p, b, b, m);
}
inline void DoubleClickPress(QWidget* w, QPoint p) {
    SendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
}
inline void Drag(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
inline void Hover(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
inline void Release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

// A key press and its release; `text` is what the keyboard types.
inline void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// The keyboard's menu key as Qt on X delivers it to the focus widget (else
// `widget`): the key press, then a contextual menu event of the keyboard at
// the middle of the widget's input cursor rectangle (the widget's middle
// unless the widget tells otherwise), then the release once the menu is done.
inline void MenuKey(QWidget* widget) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : widget;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), Qt::NoModifier);
    QApplication::sendEvent(target, &menu);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Menu, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Makes the window of `widget` the active one, as the user's click on it
// does: the keyboard focus goes to its focus widget.
inline void Activate(QWidget* widget) {
    QApplication::setActiveWindow(widget->window());
    QCoreApplication::processEvents();
}

// Deletes the widgets that closing scheduled for later.
// A menu text as a menu draws it: "&&" is one "&", "&" before a letter only
// underlines it.
inline std::string ShownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown.toStdString();
}

// A Qt menu as it is drawn: a line per visible action, "----" for a separator
// (followed by its text, which a menu draws as a section title beside the
// line), the items of a submenu indented under their item.
inline std::vector<std::string> ShownMenu(const QMenu& menu, const std::string& indent = "") {
    std::vector<std::string> lines;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible()) continue;
        std::string line = ShownText(action->text());
        if (action->isSeparator()) line = line.empty() ? "----" : "---- " + line;
        lines.push_back(indent + line);
        if (action->menu() != nullptr) {
            for (const std::string& below : ShownMenu(*action->menu(), indent + "  ")) lines.push_back(below);
        }
    }
    return lines;
}

inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// What a shown window shows of its content (its backing store, where the
// platform's is an image) and what a whole repaint of its content, every
// control in it, draws: the two are the same whenever the window's paints
// are done.
inline QImage ShownContent(const fw::Window& window) {
    QWidget* top = window.NativeWidget();
    QWidget* content = window.ContentWidget();
    auto* shown = top->backingStore() != nullptr ? dynamic_cast<QImage*>(top->backingStore()->paintDevice()) : nullptr;
    return shown != nullptr ? shown->copy(QRect(content->mapTo(top, QPoint(0, 0)), content->size()))
                                  .convertToFormat(QImage::Format_RGB32)
                            : QImage();
}
inline QImage DrawnContent(const fw::Window& window) {
    return window.ContentWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the paints a widget gets (installed as its event filter).
class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Closes every window a test left open and resets the input state.
class FrameworkTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::vector<std::shared_ptr<fw::Window>> open;
        for (std::int64_t i = 0; i < fw::App::WindowCount(); ++i) open.push_back(fw::App::Window(i));
        for (const auto& w : open) w->Close();
        ASSERT_EQ(fw::App::WindowCount(), 0);
        FlushDeletes();
        fw::Keyboard::Reset();
        fw::Pointer::Reset();
    }
};

// While it lives, windows open with the frames of their layout as given,
// not grown for texts that the test's font makes wider (for the tests of a
// layout's own frames).
class DesignedFrames {
public:
    DesignedFrames() : previous_(fw::Window::TextFitting()) { fw::Window::TextFitting() = false; }
    ~DesignedFrames() { fw::Window::TextFitting() = previous_; }
    DesignedFrames(const DesignedFrames&) = delete;
    DesignedFrames& operator=(const DesignedFrames&) = delete;

private:
    bool previous_;
};

// A framework test on a virtual clock (`clock`) that starts and ends with an
// empty clipboard.
class ClipboardTest : public FrameworkTest {
protected:
    void SetUp() override { fw::Clipboard::Clear(); }
    void TearDown() override {
        fw::Clipboard::Clear();
        FrameworkTest::TearDown();
    }

    fw::ScopedVirtualScheduler clock;
};

}  // namespace testing_support
