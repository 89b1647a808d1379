// The sessions window's place across restarts under a real window manager:
// on an X server of its own (Xvfb) with openbox, which frames each window
// with a title bar above its content, the window stores its content position
// when it closes and comes back with its content exactly there, however often
// it is closed and opened again. The content's place is read from the X
// server itself. Skipped, with a message, when no X server or no window
// manager can be started.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/XServer.h"
#include "common/x11/WindowManager.h"
#include "common/CountingSink.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/ShortcutListWindow.h"

namespace {

std::string skipReason;

using testing_support::WaitFor;

using testing_support::CountingSink;

// Where the X server shows the top-left corner of the window's content area
// (below its menu bar), in screen coordinates: the X window's own place plus
// the content's place inside it.
QPoint ContentOnScreen(const fw::Window& window) {
    int x = 0;
    int y = 0;
    if (!xtest::WindowManager::ScreenPosition(window.NativeWidget()->winId(), x, y)) return {-1, -1};
    return QPoint(x, y) + window.ContentWidget()->pos();
}

// Shown, framed by the window manager (the frame's top above the content's)
// and at rest where the X server shows it.
bool Settled(const fw::Window& window) {
    QWidget* top = window.NativeWidget();
    if (top == nullptr || !top->isVisible() || top->windowHandle() == nullptr || !top->windowHandle()->isExposed()) {
        return false;
    }
    if (top->frameGeometry().top() >= top->geometry().top()) return false;
    return ContentOnScreen(window) == QPoint(static_cast<int>(window.Left()), static_cast<int>(window.Top()));
}

// Empty tables and the sessions window's stored content bounds: 300, 369,
// 340 × 330.
void StoreSessionsWindowBounds() {
    Preferences::initprefs();
    Globals::sessions = std::make_shared<fw::Dictionary>();
    Globals::groups = std::make_shared<fw::Dictionary>();
    Preferences::prefaddvalue("ShortcutListWindowX", 300);
    Preferences::prefaddvalue("ShortcutListWindowY", 369);
    Preferences::prefaddvalue("ShortcutListWindowW", 340);
    Preferences::prefaddvalue("ShortcutListWindowH", 330);
}

TEST(WindowFrameRoundTrip, TheSessionsWindowComesBackWhereItWasAfterEachRestart) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    CountingSink sink;
    sessions_testing::FreshPreferences prefs;
    StoreSessionsWindowBounds();

    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto window = ShortcutListWindow::OpenNew<ShortcutListWindow>();
        window->Show();
        // Framed and at rest, and still so at the next look: a late move of
        // the window manager's would show.
        std::optional<QPoint> lastLook;
        ASSERT_TRUE(WaitFor([&] {
            const std::optional<QPoint> look =
                Settled(*window) ? std::optional<QPoint>(ContentOnScreen(*window)) : std::nullopt;
            const bool still = look && look == lastLook;
            lastLook = look;
            return still;
        }, 5000)) << "never shown framed and at rest";
        const fw::Rect frame = window->Bounds();
        EXPECT_LT(frame.Top, window->Top()) << "the frame's top is the title bar's, above the content";
        EXPECT_EQ(ContentOnScreen(*window), QPoint(300, 369)) << "where the X server shows the content";
        EXPECT_EQ(window->Left(), 300);
        EXPECT_EQ(window->Top(), 369);
        EXPECT_EQ(window->Width(), 340);
        EXPECT_EQ(window->Height(), 330);
        window->Close();
        EXPECT_EQ(Preferences::prefgetvalue("ShortcutListWindowX").AsInt64(), 300);
        EXPECT_EQ(Preferences::prefgetvalue("ShortcutListWindowY").AsInt64(), 369) << "stored as it came back";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front();
}

// Each way a minimized window may have been left: as it was, or maximized.
struct MinimizedCase {
    const char* name;
    bool maximized;
};

TEST(WindowFrameRoundTrip, AMinimizedSessionsWindowComesBackWhenShown) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    CountingSink sink;
    sessions_testing::FreshPreferences prefs;
    StoreSessionsWindowBounds();
    auto window = ShortcutListWindow::OpenNew<ShortcutListWindow>();
    window->Show();
    ASSERT_TRUE(WaitFor([&] { return Settled(*window); }, 5000)) << "never shown framed and at rest";
    QWidget* top = window->NativeWidget();
    const auto id = top->winId();
    for (const MinimizedCase& c : {MinimizedCase{"as it was", false}, MinimizedCase{"maximized", true}}) {
        SCOPED_TRACE(c.name);
        if (c.maximized) {
            top->showMaximized();
            ASSERT_TRUE(WaitFor([&] { return xtest::WindowManager::Maximized(id) && top->isMaximized(); }, 5000))
                << "the window manager did not maximize the window";
        }
        top->showMinimized();
        ASSERT_TRUE(WaitFor([&] { return xtest::WindowManager::Minimized(id) && top->isMinimized(); }, 5000))
            << "the window manager did not minimize the window";
        // What the tray's "Show Sessions Window", the Windows menu and a
        // second launch do.
        window->Show();
        EXPECT_TRUE(WaitFor([&] { return !xtest::WindowManager::Minimized(id) && !top->isMinimized(); }, 5000))
            << "shown, the window is still minimized";
        EXPECT_TRUE(WaitFor([&] { return top->windowHandle()->isExposed(); }, 5000)) << "not on the screen";
        // The window manager tells of the state it restored a moment after
        // it shows the window again.
        EXPECT_TRUE(WaitFor(
            [&] { return xtest::WindowManager::Maximized(id) == c.maximized && top->isMaximized() == c.maximized; },
            5000))
            << "not back as it was before it was minimized";
        if (c.maximized) top->showNormal();
    }
    window->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::XServer server;
    xtest::WindowManager manager;
    if (!server.Start()) {
        skipReason = "no X server could be started (is Xvfb installed?); the framed round trip is not tried";
    } else if (!manager.Start()) {
        skipReason = "no window manager could be started (is openbox installed?); the framed round trip is not tried";
    }
    setenv("QT_QPA_PLATFORM", skipReason.empty() ? "xcb" : "offscreen", 1);
    int result = 1;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    manager.Stop();
    server.Stop();
    return result;
}
