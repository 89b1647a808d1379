// A Return on "All Sessions" of five thousand sessions, in the real sessions
// window: the window answers while the launches wait for a Terminal that
// does not come, the progress notice shows with its Stop, and a Terminal
// that cannot be started ends the launch with one notice.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "common/FrameworkTesting.h"
#include "common/RunningTerminal.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/widgets/App.h"
#include "sessions/Globals.h"
#include "sessions/LaunchTesting.h"
#include "sessions/Launcher.h"
#include "sessions/PrefsTesting.h"
#include "windows/LaunchProgressWindow.h"
#include "windows/RecordingWindow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"

namespace {

using namespace std::chrono_literals;
using sessions_testing::TimerLatency;
using testing_support::WaitFor;

constexpr int kSessions = 5000;

class LaunchOfThousands : public windows_testing::SessionsWindowTest<ShortcutListWindow> {
protected:
    void SetUp() override {
        FreshTables();
        for (int i = 0; i < kSessions; ++i) {
            auto record = std::make_shared<fw::Dictionary>();
            record->Set(std::string(Globals::Keys::SessionLabel), "Session " + std::to_string(10000 + i));
            record->Set(std::string(Globals::Keys::Protocol), "Custom Command");
            record->Set(std::string(Globals::Keys::CustomCommand), "true");
            Globals::sessions->Set(std::to_string(1000 + i), record);
        }
        Globals::groups->Set("0", Group("Lab", false));  // a row below "All Sessions"
        Globals::AllSessionsExpanded = false;
        Globals::myTermInfos.clear();
        LaunchProgressWindow::Follow();
        Open();
    }
    void TearDown() override {
        TerminalAccess::LaunchQueue::Instance().Stop();
        TerminalAccess::LaunchQueue::Instance().SetProgressWatcher({});
        Globals::myTermInfos.clear();
        SessionsWindowTest::TearDown();
        for (const auto& report : sink.reports) ADD_FAILURE() << report.location << ": " << report.message;
    }

    // A Terminal to start in `folder`: the program `script`, or none at all.
    static fw::TerminalClientOptions TerminalIn(const testing_support::TempFolder& folder, const char* script) {
        fw::TerminalClientOptions options;
        options.socketPath = folder.Path() + "/marquell-terminal.sock";
        options.executable = folder.Path() + "/Terminal";
        options.startTimeout = 60s;
        if (script != nullptr) {
            std::ofstream(options.executable) << script;
            ::chmod(options.executable.c_str(), 0755);
        }
        return options;
    }

    // Return on "All Sessions"; how long the window took to answer it.
    std::chrono::milliseconds ReturnOnAllSessions() {
        testing_support::Activate(window->NativeWidget());
        list().setListIndex(RowOf("All Sessions"));
        list().SetFocus();
        QElapsedTimer clock;
        clock.start();
        testing_support::Key(list().NativeWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
        return std::chrono::milliseconds(clock.elapsed());
    }

    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
};

// The Terminal started for the launch never answers: the window answers
// timers and keys at once all the while, the progress notice comes after a
// second and its Stop (Escape) gives the launches up, with no notice.
TEST_F(LaunchOfThousands, TheWindowAnswersWhileTheLaunchWaitsAndTheProgressNoticeStopsIt) {
    testing_support::TempFolder folder;
    testing_support::ScopedScriptOptions options(
        TerminalIn(folder, "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 120\n"));
    struct EndsItsTerminal {
        std::string pidFile;
        ~EndsItsTerminal() {
            std::ifstream in(pidFile);
            pid_t pid = 0;
            if (in >> pid) testing_support::EndProcess(pid);
        }
    } ends{folder.Path() + "/pid"};

    EXPECT_LT(ReturnOnAllSessions(), 1000ms) << "Return held the window";
    EXPECT_TRUE(list().Enabled());
    EXPECT_EQ(TerminalAccess::LaunchQueue::Instance().Progress().state, TerminalAccess::LaunchState::WaitingForTerminal);
    EXPECT_LT(TimerLatency(), 1000ms);
    // The window goes on answering keys: Down moves the selection.
    testing_support::Key(list().NativeWidget(), Qt::Key_Down);
    EXPECT_EQ(list().ListIndex(), RowOf("Lab"));

    ASSERT_TRUE(WaitFor([] { return LaunchProgressWindow::Shown() != nullptr; }, 10s)) << "no progress notice";
    const auto notice = LaunchProgressWindow::Shown();
    EXPECT_EQ(notice->Count()->Text(), "Launched 0 of 5000 sessions.");
    EXPECT_EQ(notice->Current()->Text(), "Waiting for the Terminal to start…");
    EXPECT_TRUE(notice->NativeWidget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // A notice told meanwhile (a keyring not unlocked) shows over the
    // sessions window, not over this one, which goes when the launch ends.
    EXPECT_EQ(fw::App::FrontWindow(), std::static_pointer_cast<fw::Window>(window));
    EXPECT_LT(TimerLatency(), 1000ms);

    testing_support::Activate(notice->NativeWidget());
    QElapsedTimer clock;
    clock.start();
    testing_support::Key(notice->StopButton()->NativeWidget(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([] { return sessions_testing::LaunchQueueIdle(); }, 1s)) << "Stop did not end the launch";
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(LaunchProgressWindow::Shown(), nullptr);
    EXPECT_EQ(TerminalAccess::LaunchQueue::Instance().StepsWaiting(), 0u);
    EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
}

// A Terminal that cannot be started (none at all, or one that ends at once):
// the launch of every session ends at once with one notice, and no progress
// notice is left behind.
TEST_F(LaunchOfThousands, ATerminalThatCannotBeStartedEndsTheLaunchWithOneNotice) {
    for (const char* script : {static_cast<const char*>(nullptr), "#!/bin/sh\nexit 1\n"}) {
        SCOPED_TRACE(script == nullptr ? "missing" : "ends at once");
        testing_support::TempFolder folder;
        testing_support::ScopedScriptOptions options(TerminalIn(folder, script));
        sink.notices.clear();
        EXPECT_LT(ReturnOnAllSessions(), 1000ms);
        EXPECT_LT(TimerLatency(), 1000ms);
        ASSERT_TRUE(WaitFor([] { return sessions_testing::LaunchQueueIdle(); }, 5s));
        ASSERT_EQ(sink.notices.size(), 1u);
        EXPECT_EQ(sink.notices[0].rfind("The launch stopped: The Terminal application ", 0), 0u) << sink.notices[0];
        EXPECT_NE(sink.notices[0].find("5000 of the 5000 sessions asked for were not opened."), std::string::npos);
        EXPECT_EQ(LaunchProgressWindow::Shown(), nullptr);
        EXPECT_TRUE(Globals::myTermInfos.empty());
    }
}

}  // namespace
