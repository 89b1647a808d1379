// The telnet check: the search of PATH, the install window's texts and
// controls, the stored "nowarn" setting, and the command typed into a real
// Terminal window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/TelnetCheck.h"
#include "common/EventLoop.h"
#include "common/Pictures.h"
#include "common/FrameworkTesting.h"
#include "common/RunningTerminal.h"
#include "common/Testing.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Controls.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/ShortcutListWindow.h"

namespace {

using testing_support::TempFolder;

// A file `name` in `folder` with the permissions `mode`.
std::string MakeFile(const std::string& folder, const std::string& name, unsigned mode) {
    const std::string path = folder + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is on disk before
    // chmod runs. chmod sets the bits exactly, where a mode given at creation would be narrowed by
    // the umask.
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
    return path;
}

// Fixture that builds each test's PATH from three folders: one empty, one holding an executable
// telnet, one holding an executable apt-get. The window's hooks are shared by the whole process,
// so they are saved, replaced and put back around each test.
class TelnetCheckTest : public testing_support::FrameworkTest {
protected:
    // The layouts as designed: these tests check their frames.
    testing_support::DesignedFrames frames;
    void SetUp() override {
        // The copy is taken before typeCommand is replaced. Taken later, it would carry the lambda
        // below into the tests that follow.
        saved_ = InstallTelnet::Settings();
        // Pushing the install button only records the command here, so no Terminal is needed.
        // emplace_back makes a string of its own from the view, which need not outlive the call.
        InstallTelnet::Settings().typeCommand = [this](std::string_view command) { typed.emplace_back(command); };
        Preferences::initprefs();
        MakeFile(withTelnet.Path(), "telnet", 0755);
        MakeFile(withAptGet.Path(), "apt-get", 0755);
    }
    void TearDown() override {
        // The lambda set in SetUp captures this fixture, so it has to be out of the shared
        // settings before the fixture is destroyed.
        InstallTelnet::Settings() = saved_;
        FrameworkTest::TearDown();
    }
    void SetPath(const std::string& path) { environment.Set("PATH", path); }

    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    testing_support::EnvironmentOverride environment;
    TempFolder empty, withTelnet, withAptGet;
    // Commands handed over by the install button, in the order of the pushes.
    std::vector<std::string> typed;
    InstallTelnet::Hooks saved_;
};

TEST_F(TelnetCheckTest, FindsOnlyExecutableRegularFilesInAbsoluteFolders) {
    TempFolder odd;
    MakeFile(odd.Path(), "plain", 0644);
    // Mode 0755 gives the folder the execute bits too, so only a check of the file's type can rule
    // it out.
    std::filesystem::create_directory(odd.Path() + "/folder");
    ::chmod((odd.Path() + "/folder").c_str(), 0755);
    // The link leads to a regular executable file. The search accepts it and returns the link's
    // own path, not its target's.
    std::filesystem::create_symlink(withTelnet.Path() + "/telnet", odd.Path() + "/linked");
    const std::string t = withTelnet.Path() + "/telnet";
    // An empty expected text means not found. The folder given with a trailing slash must still
    // give a path with a single one. In the last case the name itself holds slashes: joined to the
    // empty folder it would lead to the real telnet when both folders share a parent, so the
    // search must refuse such names.
    struct Case {
        std::string program, path, expected;
    } cases[] = {
        {"telnet", empty.Path() + ":" + withTelnet.Path(), t},
        {"telnet", withTelnet.Path() + "/", t},
        {"telnet", empty.Path(), ""},
        {"telnet", "", ""},
        {"telnet", "::" + empty.Path() + ":", ""},
        {"plain", odd.Path(), ""},     // not executable
        {"folder", odd.Path(), ""},    // not a file
        {"linked", odd.Path(), odd.Path() + "/linked"},
        {"../" + std::filesystem::path(withTelnet.Path()).filename().string() + "/telnet", empty.Path(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TelnetCheck::FindProgram(c.program, c.path), c.expected) << c.program << " in " << c.path;

    // A relative entry (the current folder) is not searched.
    const auto previous = std::filesystem::current_path();
    // The current folder now holds telnet, so a search that followed "." or an empty entry, which
    // shells read as the current folder, would find it. The leading ":" below makes such an empty
    // entry.
    std::filesystem::current_path(withTelnet.Path());
    EXPECT_EQ(TelnetCheck::FindProgram("telnet", "."), "");
    EXPECT_EQ(TelnetCheck::FindProgram("telnet", ":" + empty.Path()), "");
    // The current folder belongs to the whole process. The checks above are EXPECTs, so a failed
    // one still reaches this line.
    std::filesystem::current_path(previous);
}

TEST_F(TelnetCheckTest, NoWindowWhenTelnetIsOnPath) {
    // The folder without telnet comes first, so the search has to go on to the second entry.
    SetPath(empty.Path() + ":" + withTelnet.Path());
    TelnetCheck::CheckForTelnet();
    EXPECT_EQ(InstallTelnet::Existing(), nullptr);
    EXPECT_EQ(fw::App::WindowCount(), 0);
}

TEST_F(TelnetCheckTest, NoWindowWhenTheWarningIsOff) {
    // telnet is missing here, so the stored setting alone keeps the window away.
    SetPath(empty.Path());
    Preferences::prefaddbooleanvalue("nowarn", true);
    TelnetCheck::CheckForTelnet();
    EXPECT_EQ(InstallTelnet::Existing(), nullptr);
}

TEST_F(TelnetCheckTest, WindowOffersTheDistributionsPackageWhenTelnetIsMissing) {
    SetPath(empty.Path() + ":" + withAptGet.Path());
    TelnetCheck::CheckForTelnet();
    auto w = InstallTelnet::Existing();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(w->Title(), "Install Telnet?");
    EXPECT_EQ(w->Width(), 600);
    EXPECT_EQ(w->Height(), 140);
    EXPECT_EQ(w->WindowFrame(), fw::Window::Frame::Document);
    EXPECT_EQ(w->Label1()->Text(),
              "It looks like you don't have telnet installed.\rWould you like to install now using apt-get?");
    EXPECT_EQ(w->CheckBox1()->Caption(), "Don't show this again");
    EXPECT_FALSE(w->CheckBox1()->Value());
    EXPECT_EQ(w->PushButton1()->Caption(), "Not Now");
    EXPECT_EQ(w->PushButton2()->Caption(), "Run 'sudo apt-get install telnet'");
    EXPECT_EQ(w->DefaultButton(), nullptr);
    EXPECT_FALSE(w->Label2()->Visible());  // apt-get is there
    // The install button hands the command over and leaves the window open,
    // every time it is pressed.
    w->PushButton2()->Push();
    w->PushButton2()->Push();
    // Both pushes arrive through the typeCommand hook set in SetUp, one entry for each.
    EXPECT_EQ(typed, (std::vector<std::string>{"sudo apt-get install telnet", "sudo apt-get install telnet"}));
    EXPECT_FALSE(w->IsClosed());
    // The check again finds the open window rather than making a second one.
    TelnetCheck::CheckForTelnet();
    EXPECT_EQ(InstallTelnet::Existing(), w);
    EXPECT_EQ(fw::App::WindowCount(), 1);
}

// With the sessions window shown, the install window comes in front of it,
// kept above it by the window system, centred on it and within its screen.
TEST_F(TelnetCheckTest, TheWindowShowsInFrontOfTheSessionsWindowCentredOnIt) {
    SetPath(empty.Path() + ":" + withAptGet.Path());
    // Fresh, empty tables, so that the sessions window does not open on what an earlier test left
    // in these globals.
    Globals::sessions = std::make_shared<fw::Dictionary>();
    Globals::groups = std::make_shared<fw::Dictionary>();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        std::string name;
        QPoint at;  // the sessions window's content position
    };
    // The offset is half of 230 by 400: a sessions window of that size would stand in the middle
    // of the screen. The second case puts it in the corner, where an offer wider than its owner
    // cannot be centred without leaving the screen.
    for (const Case& c : {Case{"in the middle", area.center() - QPoint(115, 200)}, Case{"at the left edge", area.topLeft()}}) {
        SCOPED_TRACE(c.name);
        auto sessions = ShortcutListWindow::OpenNew<ShortcutListWindow>();
        sessions->setLeft(c.at.x());
        sessions->setTop(c.at.y());
        sessions->Show();
        TelnetCheck::CheckForTelnet();
        auto w = InstallTelnet::Existing();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->Visible());
        EXPECT_EQ(fw::App::FrontWindow(), w) << "in front";
        EXPECT_EQ(w->NativeWidget()->parentWidget(), sessions->NativeWidget()) << "owned by the sessions window";
        EXPECT_FALSE(w->NativeWidget()->isModal()) << "the sessions window stays usable";
        const QRect owner(static_cast<int>(sessions->Left()), static_cast<int>(sessions->Top()),
                          static_cast<int>(sessions->Width()), static_cast<int>(sessions->Height()));
        const QRect placed(static_cast<int>(w->Left()), static_cast<int>(w->Top()), static_cast<int>(w->Width()),
                           static_cast<int>(w->Height()));
        EXPECT_TRUE(area.contains(placed)) << "within the screen";
        // Tests whether the ideal place fits: 300 and 70 are half of the window's 600 by 140. With
        // an owner 230 wide at x 0, the centre is at 114 and the ideal left edge at -186, so the
        // other branch applies.
        if (area.contains(QRect(owner.center() - QPoint(300, 70), QSize(600, 140)))) {
            EXPECT_EQ(placed.center(), owner.center()) << "centred on the sessions window";
        } else {
            // Only the horizontal position gives way to the screen's edge; the vertical one stays
            // centred on the owner.
            EXPECT_EQ(placed.left(), area.left());
            EXPECT_EQ(placed.center().y(), owner.center().y());
        }
        // It goes with its owner.
        sessions->Close();
        EXPECT_TRUE(w->IsClosed());
        // Carries out the deletions Qt has put off, so the next round does not start with this
        // round's widgets.
        testing_support::FlushDeletes();
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(TelnetCheckTest, LinkToThePackagePageWhenAptGetIsMissing) {
    SetPath(empty.Path());
    // Nothing hands this object to the window: being alive during the click is enough for it to
    // collect the opened link.
    fw::RecordingLinkOpener links;
    // Instance makes the window directly, without the search for telnet that CheckForTelnet does
    // first.
    auto w = InstallTelnet::Instance();
    EXPECT_TRUE(w->Label2()->Visible());
    EXPECT_EQ(w->Label2()->Text(),
              "Visit " + InstallTelnet::Settings().packagePage + " to install telnet");
    testing_support::Press(w->Label2()->NativeWidget(), {5, 5});
    testing_support::Release(w->Label2()->NativeWidget(), {5, 5});
    EXPECT_EQ(links.links, std::vector<std::string>{InstallTelnet::Settings().packagePage});
}

// The check box stores its state on each click: unchecking it switches the
// warning back on.
TEST_F(TelnetCheckTest, CheckBoxStoresItsOwnState) {
    SetPath(empty.Path());
    auto w = InstallTelnet::Instance();
    QWidget* box = w->CheckBox1()->NativeWidget();
    const QPoint inside(8, box->height() / 2);
    // Mouse events sent to the native widget take the path of a user's click, so the box both
    // changes its value and stores it.
    testing_support::Press(box, inside);
    testing_support::Release(box, inside);
    ASSERT_TRUE(w->CheckBox1()->Value());
    // The fallback is the opposite of the expected value, here and in the read further down, so a
    // setting that was never stored fails the check.
    EXPECT_TRUE(Preferences::prefgetbooleanvalue("nowarn", false));
    testing_support::Press(box, inside);
    testing_support::Release(box, inside);
    ASSERT_FALSE(w->CheckBox1()->Value());
    // Stored on disk: a fresh read of the file agrees.
    sessions_testing::FreshPreferences::Reset();
    Preferences::initprefs();
    // Tells a stored false from a missing key: unchecking writes the value and does not remove it.
    EXPECT_TRUE(Preferences::MyPref->HasKey("nowarn"));
    EXPECT_FALSE(Preferences::prefgetbooleanvalue("nowarn", true));
    // Closed first, so that the window found after the check has to be a new one.
    w->Close();
    TelnetCheck::CheckForTelnet();
    EXPECT_NE(InstallTelnet::Existing(), nullptr);
    EXPECT_TRUE(sink.reports.empty());
}

// "Not Now" closes and stores nothing: pushed, by Return with the keyboard
// on it, and by Escape (it is the window's cancel button).
TEST_F(TelnetCheckTest, NotNowClosesAndStoresNothing) {
    SetPath(empty.Path());
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        // The previous round closed its window, so each key gets an open one.
        auto offer = InstallTelnet::Instance();
        offer->Show();
        testing_support::Activate(offer->NativeWidget());
        offer->PushButton1()->SetFocus();
        // The key goes to whichever widget has the focus, as from a keyboard. Without the
        // activation above there might be no focus widget at all.
        testing_support::Key(QApplication::focusWidget(), key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "\x1b");
        EXPECT_TRUE(offer->IsClosed()) << (key == Qt::Key_Return ? "Return" : "Escape");
    }
    // The key must be absent, not merely false: closing this way writes no answer.
    EXPECT_FALSE(Preferences::MyPref->HasKey("nowarn"));
    auto w = InstallTelnet::Instance();
    w->PushButton1()->Push();
    EXPECT_TRUE(w->IsClosed());
    EXPECT_EQ(InstallTelnet::Existing(), nullptr);
    EXPECT_FALSE(Preferences::MyPref->HasKey("nowarn"));
    TelnetCheck::CheckForTelnet();
    EXPECT_NE(InstallTelnet::Existing(), nullptr);
}

TEST_F(TelnetCheckTest, IconStretchedOverTheWholeCanvas) {
    SetPath(empty.Path() + ":" + withAptGet.Path());
    // A picture of 10 by 4 has to grow 10 times across and 25 times down to fill the canvas of 100
    // by 100. Scaled in proportion it would cover only 100 by 40 and leave some of the corner
    // points below unpainted.
    InstallTelnet::Settings().icon = [] {
        auto picture = fw::Picture::Create(10, 4);
        auto g = picture->Graphics();
        g->SetForeColor(fw::Color::RGB(200, 0, 0));
        g->FillRect(0, 0, 10, 4);
        return picture;
    };
    auto w = InstallTelnet::Instance();
    QApplication::processEvents();
    const QImage image = w->Canvas2()->NativeWidget()->grab().toImage();
    // The grabbed image is in device pixels: at a ratio of 2 it is 200 wide, which gives 100
    // again. The points below are multiplied by the same ratio, so (98, 98) is read at (196, 196).
    ASSERT_EQ(image.width() / image.devicePixelRatio(), 100);
    for (const QPoint p : {QPoint(1, 1), QPoint(50, 50), QPoint(98, 98), QPoint(98, 1), QPoint(1, 98)}) {
        EXPECT_EQ(image.pixelColor(p * image.devicePixelRatio()).red(), 200) << p.x() << "," << p.y();
    }
}

// The real Terminal: a new window with the command typed at the prompt and
// not run.
TEST_F(TelnetCheckTest, CommandTypedIntoANewTerminalWindowWithoutRunningIt) {
    testing_support::RunningTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    // TypeInNewTerminalWindow takes no options of its own, so these scoped ones lead it to the
    // test's Terminal.
    testing_support::ScopedScriptOptions options(terminal.ClientOptions());
    fw::TerminalClient& client = terminal.Client();
    const std::size_t before = client.Windows().size();
    bool typed = false;
    // The returned handle has to be kept until the callback has run, since letting go of it gives
    // the typing up.
    const auto typing = TelnetCheck::TypeInNewTerminalWindow("sudo apt-get install telnet", [&] { typed = true; });
    ASSERT_TRUE(testing_support::WaitFor([&] { return typed; }));
    const std::vector<std::int64_t> windows = client.Windows();
    ASSERT_EQ(windows.size(), before + 1);
    // Takes the first window listed as the new one; the count above has shown that exactly one was
    // added.
    const auto tab = fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(windows.front()));
    std::string contents = terminal.WaitForText(tab, "sudo apt-get install telnet");
    ASSERT_NE(contents.find("sudo apt-get install telnet"), std::string::npos) << contents;
    // Typing a marker shows the line is still open: the command did not run.
    for (const char* key : {"#", "x"}) ASSERT_EQ(client.PressKey(key, 0), fw::TerminalKeyDelivery::Delivered);
    contents = terminal.WaitForText(tab, "sudo apt-get install telnet#x");
    EXPECT_NE(contents.find("sudo apt-get install telnet#x"), std::string::npos) << contents;
    // A shell that had run a command it could not find would have printed this.
    EXPECT_EQ(contents.find("not found"), std::string::npos) << contents;
    EXPECT_TRUE(sink.notices.empty());
}

TEST_F(TelnetCheckTest, UnreachableTerminalIsANotice) {
    TempFolder nowhere;
    fw::TerminalClientOptions unreachable;
    unreachable.socketPath = nowhere.Path() + "/none.sock";
    // With starting switched off and no socket at the path, the connection can only fail.
    unreachable.startIfNotRunning = false;
    testing_support::ScopedScriptOptions options(unreachable);
    bool told = false;
    // The callback marks the end of the attempt, whether it succeeded or not; here it comes after
    // a failure.
    const auto typing = TelnetCheck::TypeInNewTerminalWindow("sudo apt-get install telnet", [&] { told = true; });
    ASSERT_TRUE(testing_support::WaitFor([&] { return told; }));
    ASSERT_EQ(sink.notices.size(), 1u);
    // The notice has to quote the command that could not be typed.
    EXPECT_NE(sink.notices[0].find("sudo apt-get install telnet"), std::string::npos);
    EXPECT_TRUE(sink.reports.empty());
}

// A Terminal that is stopped (SIGSTOP) holds nothing but the typing: the
// call returns at once, timers fire meanwhile, and giving the typing up ends
// it without a word.
TEST_F(TelnetCheckTest, AStoppedTerminalHoldsNothingButTheTyping) {
    testing_support::RunningTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    fw::TerminalClientOptions options = terminal.ClientOptions();
    // Far longer than the twenty ticks below should take, each allowed under 100 ms, so the typing
    // is still waiting for a reply when it is given up.
    options.replyTimeout = std::chrono::seconds(30);
    testing_support::ScopedScriptOptions scoped(options);
    ASSERT_EQ(::kill(static_cast<pid_t>(terminal.Pid()), SIGSTOP), 0);
    // Wakes the Terminal even when an ASSERT leaves the test early. Declared after the terminal,
    // it is destroyed first, so the Terminal is running again when its own clean-up begins. A
    // second SIGCONT to a running process does no harm.
    struct Continues {
        pid_t pid;
        ~Continues() { ::kill(pid, SIGCONT); }
    } continues{static_cast<pid_t>(terminal.Pid())};
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    auto typing = TelnetCheck::TypeInNewTerminalWindow("sudo apt-get install telnet", [&] { done = true; });
    EXPECT_LT(clock.elapsed(), 100) << "the typing held the event loop";
    // A timer of 0 ms fires as soon as the event loop turns. Twenty in a row also catch a step of
    // the typing that blocks only later on.
    for (int tick = 0; tick < 20; ++tick) {
        clock.restart();
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        ASSERT_TRUE(testing_support::WaitFor([&] { return fired; }));
        EXPECT_LT(clock.elapsed(), 100) << "a timer waited behind the typing";
    }
    EXPECT_FALSE(done);
    // Given up while the Terminal is still stopped, so no reply can have completed it.
    typing.reset();
    ASSERT_EQ(::kill(static_cast<pid_t>(terminal.Pid()), SIGCONT), 0);
    // Gives anything still queued a chance to run now that the Terminal is awake: the callback
    // must stay silent after the handle is gone.
    QApplication::processEvents();
    EXPECT_FALSE(done);
    EXPECT_TRUE(sink.notices.empty());
}

// Draws the window with a plain icon, a light bar on a dark square, and checks only that the
// picture could be saved; how it looks is left to the eye.
TEST_F(TelnetCheckTest, Screenshot) {
    SetPath(empty.Path());
    InstallTelnet::Settings().icon = [] {
        auto picture = fw::Picture::Create(64, 64);
        auto g = picture->Graphics();
        g->SetForeColor(fw::Color::RGB(40, 40, 40));
        g->FillRect(0, 0, 64, 64);
        g->SetForeColor(fw::Color::RGB(240, 240, 240));
        g->FillRect(14, 40, 24, 6);
        return picture;
    };
    auto w = InstallTelnet::Instance();
    QApplication::processEvents();
    const QImage image = w->NativeWidget()->grab().toImage();
    EXPECT_TRUE(testing_support::SavePicture(image, "install-telnet-window.png"));
}

}  // namespace
