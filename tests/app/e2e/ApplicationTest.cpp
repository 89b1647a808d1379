// The built Marquell as a user runs it, on an X server of the test's own
// (Xvfb): started with a prepared preferences file in a private home, its
// sessions window shows; a click on the list and Return launch the Custom
// Command session in the real Terminal, whose tab shows the command's output;
// quitting saves the window's bounds; a second instance leaves the first
// one's saves alone; killed right after recovering a damaged preferences file
// from its backup, it finds every session at the next start; its X server
// killed right after a deletion, it ends by itself without a crash, the
// deletion in the file; a preferences
// file kept as a link is saved into the link's target. Skipped, with a
// message, when no X server starts.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/e2e/ApplicationTesting.h"
#include "common/EventLoop.h"
#include "common/UnwritableSessions.h"
#include "common/XServer.h"
#include "common/x11/ScreenPictures.h"
#include "common/x11/XPointer.h"
#include "platform/scripting/TerminalScripting.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

testing_support::XServer xserver;
std::string skipReason;

using testing_support::WaitFor;

using e2e::Home;
using e2e::Marquell;
using e2e::SomethingShownAt;
using testing_support::SaveScreen;
using testing_support::ScreenPicture;
using testing_support::WaitForStillScreen;

TEST(Application, LaunchesASessionFromTheListAndKeepsItsBounds) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    Home home;
    home.WritePreferences(100, 120, 340, 400);
    xtest::XPointer x;
    ASSERT_TRUE(x.ok());
    {
        Marquell app(home);
        ASSERT_TRUE(app.Started());
        ASSERT_TRUE(WaitFor([&] { return SomethingShownAt(x, 100, 120, 340, 400); }, 20000))
            << "the sessions window did not show";
        EXPECT_TRUE(WaitForStillScreen(x)) << "the first paint never settled";
        SaveScreen(x, "application-sessions-window.png");

        // The first row, "All Sessions" (its one session below it), then Return
        // once the row is drawn selected; the window's menu bar is above its
        // content.
        const QRect row(100, 120 + 43, 340, 16);
        const QImage unselected = ScreenPicture(x).copy(row);
        x.MoveTo(160, 120 + 43 + 8);
        x.Button(true);
        x.Button(false);
        EXPECT_TRUE(WaitFor([&] { return ScreenPicture(x).copy(row) != unselected; }, 5000))
            << "the click selected no row";
        x.Key("Return");

        fw::TerminalClientOptions options;
        options.socketPath = home.Socket();
        options.startIfNotRunning = false;
        options.replyTimeout = 10s;
        fw::TerminalClient terminal(options);
        // The Terminal may open a window of its own as it starts: the
        // session's is the one whose tab shows the command's output.
        std::optional<fw::TerminalSpecifier> tab;
        std::string contents;
        EXPECT_TRUE(WaitFor(
            [&] {
                try {
                    if (!terminal.IsServing()) return false;
                    for (const auto id : terminal.Windows()) {
                        const auto candidate = fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(id));
                        contents = terminal.Contents(candidate);
                        if (contents.find("E2E42") != std::string::npos) {
                            tab = candidate;
                            return true;
                        }
                    }
                } catch (const fw::RuntimeException&) {
                    // A window went away while it was read: look again.
                }
                return false;
            },
            30000))
            << "no Terminal tab shows the output; last read: " << contents;
        ASSERT_TRUE(tab);
        // The title is the launch's last request: it may land just after the output shows.
        EXPECT_TRUE(WaitFor([&] { return terminal.CustomTitle(*tab) == "Marker"; }, 10000))
            << terminal.CustomTitle(*tab);
        SaveScreen(x, "application-terminal.png");
        terminal.Quit();
        EXPECT_TRUE(app.Quit());
    }
    // Restored at start, saved at quit.
    const auto stored = home.ReadPreferences();
    EXPECT_EQ(stored->Value("ShortcutListWindowX").AsInt64(), 100);
    EXPECT_EQ(stored->Value("ShortcutListWindowY").AsInt64(), 120);
    EXPECT_EQ(stored->Value("ShortcutListWindowW").AsInt64(), 340);
    EXPECT_EQ(stored->Value("ShortcutListWindowH").AsInt64(), 400);
    EXPECT_TRUE(stored->Value("Sessions").AsObject<fw::Dictionary>()->HasKey("1000"));
}

TEST(Application, ASecondInstanceLeavesTheFirstOnesSavesAlone) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    Home home;
    home.WritePreferences(40, 50, 250, 300);
    xtest::XPointer x;
    ASSERT_TRUE(x.ok());
    Marquell first(home);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return SomethingShownAt(x, 40, 50, 250, 300); }, 20000));
    {
        Marquell second(home);
        ASSERT_TRUE(second.Started());
        // It finds the first one's lock and says so.
        EXPECT_TRUE(WaitFor([&] { return second.Said("Another instance of Marquell"); }, 20000))
            << "the second instance gave no notice";
        const auto before = fs::last_write_time(home.Preferences());
        EXPECT_TRUE(second.Quit());
        EXPECT_EQ(fs::last_write_time(home.Preferences()), before) << "the second instance wrote the preferences";
    }
    EXPECT_TRUE(first.Quit());
    EXPECT_EQ(home.ReadPreferences()->Value("ShortcutListWindowX").AsInt64(), 40);
}

// Sessions stored with a control character in each value that goes into a
// command line: the application reaches its sessions window, shows no error
// window, keeps running and quits as usual.
TEST(Application, StartsWithStoredSessionsThatNoCommandLineCanCarry) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    Home home;
    auto sessions = e2e::Rec({});
    const auto unwritable = testing_support::UnwritableSessions();
    for (std::size_t i = 0; i < unwritable.size(); ++i) {
        sessions->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(unwritable[i].record));
    }
    home.Write(*e2e::Rec({{"ShortcutListWindowX", 100},
                          {"ShortcutListWindowY", 120},
                          {"ShortcutListWindowW", 360},
                          {"ShortcutListWindowH", 420},
                          {"AllSessionsExpanded", true},
                          {"Groups", fw::Variant(e2e::Rec({}))},
                          {"Sessions", fw::Variant(sessions)}}));
    xtest::XPointer x;
    ASSERT_TRUE(x.ok());
    Marquell app(home);
    ASSERT_TRUE(app.Started());
    const auto shows = [&](const std::string& name) {
        const auto names = x.WindowNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const auto names = [&] {
        std::string all;
        for (const auto& name : x.WindowNames()) all += " \"" + name + "\"";
        return all;
    };
    ASSERT_TRUE(WaitFor([&] { return shows("Marquell 3"); }, 20000)) << "the sessions window did not show:" << names();
    EXPECT_TRUE(WaitFor([&] { return SomethingShownAt(x, 100, 120, 360, 420); }, 20000));
    EXPECT_TRUE(WaitForStillScreen(x)) << "the first paint never settled";
    SaveScreen(x, "application-unwritable-sessions.png");
    // The list has been drawn with every session: an error would show its window now.
    EXPECT_FALSE(WaitFor([&] { return shows("An Error has Occured"); }, 2000)) << "the error window showed:" << names();
    EXPECT_TRUE(app.Running()) << app.Ending();
    EXPECT_TRUE(app.Quit()) << app.Ending();
}

// A damaged preferences file beside a sound backup: the application says it
// loaded the backup and is killed (kill -9) right after, before any save of
// its own; the next start finds every session without a word, and quitting
// keeps them.
TEST(Application, KilledRightAfterARecoveryFindsEverySessionAtTheNextStart) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    Home home;
    constexpr int kSessions = 40;
    auto sessions = e2e::Rec({});
    for (int i = 0; i < kSessions; ++i) {
        sessions->Set(fw::Variant(std::to_string(1000 + i)),
                      fw::Variant(e2e::Rec({{"SessionLabel", "Recovered " + std::to_string(i)},
                                            {"Protocol", "Custom Command"},
                                            {"CustomCommand", "true"}})));
    }
    const auto tables = e2e::Rec({{"ShortcutListWindowX", 100},
                                  {"ShortcutListWindowY", 120},
                                  {"ShortcutListWindowW", 360},
                                  {"ShortcutListWindowH", 420},
                                  {"AllSessionsExpanded", true},
                                  {"Groups", fw::Variant(e2e::Rec({}))},
                                  {"Sessions", fw::Variant(sessions)}});
    const fs::path backup = home.Preferences().string() + ".bak";
    fw::WritePropertyListFile(backup, *tables, 0600);
    const std::string whole = fw::WritePropertyList(*tables);
    fw::WriteFileAtomically(home.Preferences(), whole.substr(0, whole.size() / 2), 0600);
    const auto storedSessions = [&] {
        std::error_code error;
        if (!fs::exists(home.Preferences(), error)) return std::int64_t(-1);
        const auto stored = home.ReadPreferences()->Value("Sessions").AsObject<fw::Dictionary>();
        return stored ? stored->Count() : std::int64_t(-1);
    };
    xtest::XPointer x;
    ASSERT_TRUE(x.ok());
    {
        Marquell first(home);
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(WaitFor([&] { return first.Said("was loaded instead."); }, 20000)) << "no notice of the recovery";
        EXPECT_TRUE(WaitFor([&] { return SomethingShownAt(x, 100, 120, 360, 420); }, 20000));
        EXPECT_TRUE(WaitForStillScreen(x));
        SaveScreen(x, "application-recovered-from-backup.png");
        ASSERT_EQ(::kill(static_cast<pid_t>(first.Pid()), SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return !first.Running(); }, 10000));
    }
    EXPECT_EQ(storedSessions(), kSessions) << "the recovered sessions are not in the file";

    Marquell second(home);
    ASSERT_TRUE(second.Started());
    const auto shows = [&](const std::string& name) {
        const auto names = x.WindowNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    ASSERT_TRUE(WaitFor([&] { return shows("Marquell 3"); }, 20000)) << "the sessions window did not show";
    EXPECT_TRUE(WaitFor([&] { return SomethingShownAt(x, 100, 120, 360, 420); }, 20000));
    EXPECT_TRUE(WaitForStillScreen(x));
    SaveScreen(x, "application-after-kill-following-recovery.png");
    EXPECT_FALSE(second.Said("could not be read")) << "the file was damaged again";
    EXPECT_FALSE(second.Said("was not found")) << "the file was missing";
    EXPECT_TRUE(second.Quit()) << second.Ending();
    EXPECT_EQ(storedSessions(), kSessions);
    EXPECT_EQ(fw::ReadPropertyListFile(backup)->Value("Sessions").AsObject<fw::Dictionary>()->Count(), kSessions);
}

// The display goes away (the X server killed, as when an ssh -X connection
// drops) right after a session was deleted, before the save that the
// deletion asked for was due: the application ends by itself, with no
// crash, and the file no longer holds the session.
TEST(Application, TheDisplayGoneEndsItWithoutACrashAndTheChangeSaved) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    // An X server of its own, killed under it; the test's own stays.
    testing_support::XServer own;
    ASSERT_TRUE(own.Start(std::chrono::seconds(20), false)) << "no second X server started";
    const std::string shared = std::getenv("DISPLAY");
    setenv("DISPLAY", own.Display().c_str(), 1);
    Home home;
    home.WritePreferences(100, 120, 300, 400);
    auto preferences = home.ReadPreferences();
    preferences->Set("nowarn", true);  // no offer of telnet comes among the windows counted
    home.Write(*preferences);
    // Gone before its server is: Xlib ends a program whose display broke.
    std::optional<xtest::XPointer> pointer;
    pointer.emplace();
    xtest::XPointer& x = *pointer;
    Marquell app(home);
    setenv("DISPLAY", shared.c_str(), 1);
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(app.Started());
    ASSERT_TRUE(WaitFor([&] { return SomethingShownAt(x, 100, 120, 300, 400); }, 20000))
        << "the sessions window did not show";
    EXPECT_TRUE(WaitForStillScreen(x));
    // The session's row, below "All Sessions", then Ctrl+Backspace and
    // Return on the question.
    const QRect row(100, 120 + 43 + 16, 300, 16);
    const QImage unselected = ScreenPicture(x).copy(row);
    x.MoveTo(160, row.center().y());
    x.Button(true);
    x.Button(false);
    ASSERT_TRUE(WaitFor([&] { return ScreenPicture(x).copy(row) != unselected; }, 5000)) << "the click selected no row";
    const std::size_t windows = x.WindowNames().size();
    x.Chord({"Control_L", "BackSpace"});
    ASSERT_TRUE(WaitFor([&] { return x.WindowNames().size() > windows; }, 10000)) << "no question showed";
    EXPECT_TRUE(WaitForStillScreen(x));
    SaveScreen(x, "application-display-gone-question.png");
    x.Key("Return");
    ASSERT_TRUE(WaitFor([&] { return x.WindowNames().size() == windows; }, 10000)) << "Return did not answer";
    pointer.reset();
    own.Kill();

    ASSERT_TRUE(WaitFor([&] { return !app.Running(); }, 20000)) << "the application did not end";
    EXPECT_EQ(app.Ending(), "exited with 1") << "ended otherwise than by the display's loss";
    EXPECT_FALSE(app.Said("Sanitizer")) << "a sanitizer stopped it";
    const auto sessions = home.ReadPreferences()->Value("Sessions").AsObject<fw::Dictionary>();
    ASSERT_NE(sessions, nullptr);
    EXPECT_FALSE(sessions->HasKey("1000")) << "the deletion was not saved";
}

// The preferences file kept as a symbolic link to a file elsewhere (as a
// dotfile manager keeps it): the application reads its sessions through the
// link and saves into the link's target at quit, the link staying a link; a
// link that leads nowhere is set aside with a notice and the backup loads.
TEST(Application, SavesThroughALinkToAFileOfItsOwnAndSetsADanglingOneAside) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    Home home;
    const fs::path dotfile = home.Root() / "dotfiles" / "marquell.plist";
    fs::create_directories(dotfile.parent_path());
    home.WritePreferences(40, 50, 250, 300);
    fs::rename(home.Preferences(), dotfile);
    fs::create_symlink(dotfile, home.Preferences());
    xtest::XPointer x;
    ASSERT_TRUE(x.ok());
    {
        Marquell app(home);
        ASSERT_TRUE(app.Started());
        ASSERT_TRUE(WaitFor([&] { return SomethingShownAt(x, 40, 50, 250, 300); }, 20000));
        EXPECT_TRUE(app.Quit()) << app.Ending();
        EXPECT_FALSE(app.Said("symbolic link")) << "the link was refused";
    }
    EXPECT_TRUE(fs::is_symlink(home.Preferences())) << "the link was replaced";
    const auto saved = fw::ReadPropertyListFile(dotfile);
    EXPECT_EQ(saved->Value("ShortcutListWindowX").AsInt64(), 40);
    EXPECT_TRUE(saved->HasKey("AllSessionsExpanded")) << "the link's target was not saved into";

    // The dotfiles are gone (not mounted): the link is set aside, not followed.
    fs::rename(dotfile, home.Preferences().string() + ".bak");
    Marquell app(home);
    ASSERT_TRUE(app.Started());
    ASSERT_TRUE(WaitFor([&] { return app.Said("which does not exist"); }, 20000)) << "no notice of the link";
    EXPECT_TRUE(WaitFor([&] { return SomethingShownAt(x, 40, 50, 250, 300); }, 20000));
    EXPECT_TRUE(WaitForStillScreen(x));
    SaveScreen(x, "application-dangling-preferences-link.png");
    EXPECT_TRUE(app.Quit()) << app.Ending();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(home.Preferences())));
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(home.Preferences().parent_path())) {
        if (fs::is_symlink(entry.symlink_status())) kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u) << "the link was not kept";
    EXPECT_EQ(fs::read_symlink(kept[0]), dotfile);
    EXPECT_EQ(home.ReadPreferences()->Value("ShortcutListWindowX").AsInt64(), 40);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!xserver.Start()) skipReason = "no X server could be started (is Xvfb installed?); the application is not run";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the test's own Qt needs no screen
    int result = 1;
    {
        QCoreApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    xserver.Stop();
    return result;
}
