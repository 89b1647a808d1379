// Qt's active window following the window that has the keyboard when the
// keyboard arrives while a pop-up is still open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "platform/widgets/ActiveWindow.h"

namespace {

// Made the window with the keyboard, as the window system does, and the
// change taken in.
void GiveKeyboard(QWidget& window) {
    window.activateWindow();
    QApplication::processEvents();
}

// A modal dialog closed with Return while its field's completion list shows:
// the keyboard comes back to the window below while the list is still open,
// and Qt, in its pop-up mode, takes no window as active; the window that has
// the keyboard is made the active one once the list has closed.
TEST(ActiveWindow, TheWindowGivenTheKeyboardWhileAPopUpIsOpenIsActiveOnceItCloses) {
    fw::detail::EnsureActiveWindowFollowsFocus();
    QWidget sessions;
    sessions.resize(300, 200);
    sessions.show();
    QWidget dialog;
    dialog.resize(200, 100);
    dialog.show();
    GiveKeyboard(dialog);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &dialog);

    QWidget list(&dialog, Qt::Popup);
    list.resize(100, 50);
    list.show();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), &list);
    dialog.hide();
    GiveKeyboard(sessions);  // while the list is open
    list.hide();
    QApplication::processEvents();
    EXPECT_EQ(QGuiApplication::focusWindow(), sessions.windowHandle());
    EXPECT_EQ(QApplication::activeWindow(), &sessions);
    EXPECT_TRUE(sessions.isActiveWindow());
}

// With a pop-up still open nothing is changed: the pop-up keeps the keyboard.
TEST(ActiveWindow, NothingIsMadeActiveWhileAPopUpIsOpen) {
    fw::detail::EnsureActiveWindowFollowsFocus();
    QWidget sessions;
    sessions.resize(300, 200);
    sessions.show();
    GiveKeyboard(sessions);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &sessions);
    QWidget menu(&sessions, Qt::Popup);
    menu.resize(100, 50);
    menu.show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), &menu);
    EXPECT_EQ(QApplication::activeWindow(), &sessions);
    menu.hide();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &sessions);
}

}  // namespace
