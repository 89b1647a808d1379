// A real drag of a file from another window of this program onto the
// sessions window, on an X server of its own (Xvfb), the pointer driven
// through the XTest extension: the system's drag loop brings up the list of
// "File Drop" sessions, the drop on its row asks for the launch with the
// file's path, and the window's normal look comes back. Skipped, with a
// message, when no X server can be started.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/CountingSink.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Window.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/DropList.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "common/EventLoop.h"
#include "common/XTestMain.h"
#include "common/x11/PointerScript.h"
#include "common/x11/XPointer.h"

namespace {

std::string skipReason;

using testing_support::WaitFor;

using testing_support::CountingSink;

// The sessions window with its launches recorded instead of sent to the
// Terminal.
class RecordingWindow : public ShortcutListWindow {
public:
    void LaunchSteps(std::vector<TerminalAccess::LaunchStep> steps) override {
        for (const auto& step : steps) {
            if (step.newTab) continue;
            heard.push_back(std::to_string(step.tabIndex) + " " +
                            Globals::ReadText(step.session, Globals::Keys::SessionLabel) + " | " +
                            Globals::ReadText(step.session, Globals::Keys::FileDropCommand));
        }
    }
    std::vector<std::string> heard;
};

bool Shown(const std::shared_ptr<fw::Window>& window) {
    QWidget* w = window->NativeWidget();
    return w != nullptr && w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed();
}

TEST(WindowRealDrop, AFileDraggedFromAnotherWindowLaunchesTheFileDropSession) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    xtest::XPointer pointer;
    ASSERT_TRUE(pointer.ok());
    CountingSink sink;
    sessions_testing::FreshPreferences prefs;
    Preferences::initprefs();
    Globals::sessions = std::make_shared<fw::Dictionary>();
    Globals::groups = std::make_shared<fw::Dictionary>();
    auto session = std::make_shared<fw::Dictionary>();
    session->Set(std::string(Globals::Keys::SessionLabel), "Show");
    session->Set(std::string(Globals::Keys::Protocol), "File Drop");
    session->Set(std::string(Globals::Keys::FileDropCommand), "cat [filepath]");
    Globals::sessions->Set("1000", session);
    const std::string path = prefs.Path("drop me.txt").string();
    std::ofstream(path) << "dropped\n";

    auto sessions = ShortcutListWindow::OpenNew<RecordingWindow>();
    sessions->Show();
    sessions->setLeft(600);
    sessions->setTop(100);
    auto source = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 300);
    source->Open();
    source->Show();
    source->setLeft(50);
    source->setTop(100);
    const auto from = [&] { return source->ContentWidget()->mapToGlobal(QPoint(150, 150)); };
    const auto row = [&] { return sessions->FileDropList()->NativeWidget()->mapToGlobal(QPoint(60, 12)); };
    // Shown, and each point over its window.
    const auto over = [](QPoint at, const std::shared_ptr<fw::Window>& window) {
        QWidget* under = QApplication::widgetAt(at);
        return under != nullptr && under->window() == window->NativeWidget()->window();
    };
    ASSERT_TRUE(WaitFor([&] {
        return Shown(sessions) && Shown(source) && over(from(), source) && over(row(), sessions);
    }, 5000)) << "the windows were never shown";

    // The button goes down in the source window, as the press of a drag.
    ASSERT_TRUE(testing_support::PressAt(pointer, from())) << "the press never arrived";

    auto item = std::make_shared<fw::DragItem>(source, fw::Rect{100, 100, 100, 100});
    item->setFolderItem(path);

    // Inside the drag loop: over into the sessions window, onto the first
    // row of the drop list, until the list has come up there; the release.
    const auto look = [&] {
        return std::string(sessions->ButtonBar()->Visible() ? "bar " : "") +
               (sessions->SessionListBox()->Visible() ? "sessions " : "") +
               (sessions->FileDropList()->Visible() ? "drops" : "");
    };
    const auto started = std::chrono::steady_clock::now();
    std::int64_t action = -1;
    bool released = false;
    {
        testing_support::DragAlong drag(pointer, from(), row(), [&] { return look() == "drops"; });
        action = item->Drag();
        released = drag.Released();
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_TRUE(released) << "the drop list never came up under the pointer; the window showed: " << look();
    EXPECT_GE(action, 0) << "the drop was refused";
    EXPECT_LT(seconds, 6.0);
    EXPECT_TRUE(WaitFor([&] { return !sessions->heard.empty(); }, 3000)) << "no launch was asked for";
    const std::string word = "/drop\\ me.txt";
    EXPECT_EQ(sessions->heard,
              (std::vector<std::string>{"-1 Show [drop me.txt] | cat " + path.substr(0, path.rfind('/')) + word}));
    EXPECT_EQ(look(), "bar sessions ");
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front();
    source->Close();
    sessions->Close();
}

}  // namespace

int main(int argc, char** argv) {
    return testing_support::RunTestsOnXServer(argc, argv, skipReason, "the real drop");
}
