// Launching sessions into the real Terminal program (headless, private
// folders, /bin/sh), reading the tabs back with the content script, and the
// login timer answering a fake login program on virtual time.

#include <poll.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/Testing.h"
#include "sessions/FakeLogin.h"
#include "common/UnwritableSessions.h"
#include "platform/scripting/AppleScript.h"
#include "platform/core/Dialogs.h"
#include "common/RunningTerminal.h"
#include "platform/core/Scheduler.h"
#include "sessions/Globals.h"
#include "sessions/Keychain.h"
#include "sessions/KeychainTesting.h"
#include "sessions/LaunchTesting.h"
#include "sessions/Launcher.h"
#include "sessions/LoginTimer.h"
#include "sessions/SecretCopies.h"
#include "sessions/TerminalAccess.h"

namespace {

using fw::TerminalSpecifier;
using TerminalAccess::LaunchSession;
using TerminalAccess::LoginPair;
using TerminalAccess::LoginTimer;
using TerminalAccess::TerminalInterface;
using testing_support::WaitFor;

// Session records and group records are both built here. Each call makes a new dictionary, so a
// test may Set more keys on the result without touching another test's record.
fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// The record asks for no login and no password, so a launch of it gets no login timer and counts
// as done as soon as its command is handed over.
fw::DictionaryRef Custom(const std::string& label, const std::string& command) {
    return Rec({{"Protocol", "Custom Command"}, {"CustomCommand", command}, {"SessionLabel", label}});
}

// One value serves as what the login timer types, what the keyring test stores and what TearDown
// searches reports and notices for.
const std::string& kPassword = testing_support::kFakeLoginPassword;

// Each test gets its own Terminal, error sink and script options. Launches still land in the
// process-wide Globals::myTermInfos and the hooks are process-wide too, so SetUp and TearDown have
// to reset them. The members are built in the order declared and destroyed in reverse, and that
// order matters: the options come from the running Terminal.
class TerminalLaunch : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but GoogleTest still runs TearDown.
    void SetUp() override {
        ASSERT_TRUE(terminal_.Ok()) << "the Terminal did not start";
        Globals::myTermInfos.clear();
        // The hook captures this fixture, so it must be taken out again in TearDown, or a later
        // refusal would call into a destroyed object.
        TerminalAccess::SetAccessibilityPrompt([this] { ++refusals_; });
    }

    // The launches go first, so that login timers held in the list are gone before the Terminal
    // they talk to is asked to quit.
    void TearDown() override {
        Globals::myTermInfos.clear();
        TerminalAccess::SetPressTabWait({});
        TerminalAccess::SetAccessibilityPrompt({});
        TerminalAccess::SetTerminalIsRunningCheck({});
        // One test has already quit the Terminal itself, so Quit has to give true for a Terminal
        // that has ended as well.
        EXPECT_TRUE(terminal_.Quit()) << "the Terminal did not end after quit";
        // A report still in the sink fails the test, so a test that expects one must check it and
        // clear sink_.reports before it ends.
        for (const auto& report : sink_.reports) {
            EXPECT_EQ(report.message.find(kPassword), std::string::npos);
            ADD_FAILURE() << report.location << ": " << report.message;
        }
        // Notices are allowed and only searched for the password. Those a test has cleared on the
        // way are not seen here.
        for (const auto& notice : sink_.notices) EXPECT_EQ(notice.find(kPassword), std::string::npos);
    }

    fw::TerminalClient& Client() { return terminal_.Client(); }

    // The tab's text as the login timer's content script reads it, once it
    // holds `text`.
    std::string ReadTab(const std::string& windowId, const std::string& tab, const std::string& text) {
        // The script is built once and run again for each look. When the text never appears, the
        // result of WaitFor is dropped and the last contents read are returned, so callers must
        // check the text themselves and can print what was there instead.
        const fw::AppleScript script(LoginTimer::ContentScript(windowId, tab));
        std::string contents;
        WaitFor([&] {
            contents = script.Run().Text();
            return contents.find(text) != std::string::npos;
        });
        return contents;
    }

    // Writes a shell script into the Terminal's home folder; its path.
    std::string Program(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of its statement, so the file is
        // complete before its path is returned. It gets no execute permission, which is why the
        // tests run it through "sh".
        const std::string path = terminal_.Home() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // Ticks the timer (200 ms of virtual time) while letting the Terminal
    // work in real time and the event loop bring its answers, until
    // `condition` holds; at most 110 virtual seconds, below the timer's own
    // limit.
    bool Tick(fw::VirtualScheduler& clock, const std::function<bool()>& condition) {
        // 550 steps of 200 ms make 110 s, which leaves 10 s before the timer gives up at 120 s. A
        // test that fails here therefore fails on the condition, not because the timer stopped.
        for (int i = 0; i < 550; ++i) {
            clock.AdvanceMs(200);
            // The wait between two steps is what lets an answer arrive. Advancing the clock alone
            // would only produce ticks that find the exchange still under way and skip.
            if (WaitFor(condition, 50)) return true;
        }
        return condition();
    }

    // Declared first, so it exists before the Terminal starts and outlives it.
    testing_support::RecordingErrorSink sink_;
    testing_support::RunningTerminal terminal_;
    // Initialised from terminal_, so it must stay declared below it. It is also destroyed before
    // the Terminal is.
    testing_support::ScopedScriptOptions options_{terminal_.ClientOptions()};
    // Counts the calls of the accessibility prompt; zero means that no key press was turned down
    // for lack of permission.
    int refusals_ = 0;
};

TEST_F(TerminalLaunch, CustomCommandRunsAndIsReadBack) {
    // The shell works out 6*7, so MARK42 can only come from the command's output. The command line
    // as echoed in the tab shows MARK$((6*7)) and does not match.
    LaunchSession(Custom("Marker", "echo MARK$((6*7))"), -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    ASSERT_EQ(Globals::myTermInfos.size(), 1u);
    // This shared pointer keeps the launch alive after the list drops it, so the comparison at the
    // end of the test is between two live objects and not with a reused address.
    const auto launch = Globals::myTermInfos.back();
    EXPECT_TRUE(launch->Done()) << "no password: done at once";
    ASSERT_NE(launch->ID(), "");
    EXPECT_EQ(launch->TabNumber(), "1");
    EXPECT_EQ(launch->myLoginTimer(), nullptr);

    const std::string contents = ReadTab(launch->ID(), "1", "MARK42");
    EXPECT_NE(contents.find("MARK42"), std::string::npos) << contents;
    const auto window = TerminalSpecifier::WindowId(std::stoll(launch->ID()));
    EXPECT_EQ(Client().CustomTitle(TerminalSpecifier::Tab(1, window)), "Marker");
    EXPECT_EQ(Client().Windows().front(), std::stoll(launch->ID())) << "ToFront: the new window is in front";
    EXPECT_EQ(Client().Windows().size(), 2u) << "a running Terminal keeps its own window";

    // The next launch drops the done one.
    LaunchSession(Custom("", "true"), -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    // Still one entry after two launches: the finished one was removed when the second was added.
    ASSERT_EQ(Globals::myTermInfos.size(), 1u);
    EXPECT_NE(Globals::myTermInfos.back(), launch);
}

TEST_F(TerminalLaunch, SessionWhoseCommandLineIsRefusedOpensNothing) {
    // The line break in the address would end the command line and make the rest a command of its
    // own, so the session has to be refused as a whole and not shortened.
    LaunchSession(Rec({{"Protocol", "SSH"}, {"Address", "host\nrm -rf ~"}, {"SessionLabel", "Refused"}}), -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    EXPECT_TRUE(Globals::myTermInfos.empty());
    // A stored value is no failure of the application: a notice, which ends nothing.
    EXPECT_TRUE(sink_.reports.empty());
    ASSERT_EQ(sink_.notices.size(), 1u);
    // rfind with position 0 matches only at the start, so the notice must begin with the session's
    // label and the reason, where U+000A is the line break in the address.
    EXPECT_EQ(sink_.notices[0].rfind("\"Refused\" was not opened: The Address holds a control character (U+000A)", 0), 0u)
        << sink_.notices[0];
}

TEST_F(TerminalLaunch, EveryCommandLineFieldHoldingAControlCharacterIsRefusedWithANotice) {
    const auto windows = Client().Windows().size();
    for (const auto& session : testing_support::UnwritableSessions()) {
        SCOPED_TRACE(session.name);
        sink_.notices.clear();
        // Both ways of launching are tried: -1 for a window of its own and 0 for the first tab of
        // a group. A refusal must come before either opens anything.
        for (const std::int64_t tab : {std::int64_t{-1}, std::int64_t{0}}) {
            LaunchSession(session.record, tab, nullptr);
            ASSERT_TRUE(sessions_testing::LaunchesDone());
            EXPECT_TRUE(sink_.reports.empty());
            // The notices are cleared once for each session, not for each launch, so there is one
            // after the launch with -1 and a second after the launch with 0.
            ASSERT_EQ(sink_.notices.size(), tab < 0 ? 1u : 2u);
            EXPECT_NE(sink_.notices.back().find(session.field + " holds a control character (U+0001)"), std::string::npos)
                << sink_.notices.back();
        }
    }
    EXPECT_TRUE(Globals::myTermInfos.empty());
    EXPECT_EQ(Client().Windows().size(), windows) << "a refused session opened a window";
}

TEST_F(TerminalLaunch, CommandAndTitleReachTheTerminalAsGiven) {
    // After C++ unescaping the shell gets "a\"b" and 'c\d', which it turns into a"b and c\d, so
    // printf writes a"b|c\d. One layer of escaping too many or too few on the way to the Terminal
    // changes this output or the title.
    LaunchSession(Custom("Say \"hi\" \\ there", "printf '%s|%s\\n' \"a\\\"b\" 'c\\d'"), -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    ASSERT_EQ(Globals::myTermInfos.size(), 1u);
    const auto launch = Globals::myTermInfos.back();
    ASSERT_NE(launch->ID(), "");
    // "|c" is found only in the output, since in the command line the bar is followed by %s.
    const std::string contents = ReadTab(launch->ID(), "1", "|c");
    EXPECT_NE(contents.find("a\"b|c\\d\n"), std::string::npos) << contents;
    EXPECT_EQ(Client().CustomTitle(TerminalSpecifier::Tab(1, TerminalSpecifier::WindowId(std::stoll(launch->ID())))),
              "Say \"hi\" \\ there");
}

TEST_F(TerminalLaunch, FileDropCommandIsEscapedOnce) {
    // The blank in the name shows whether the path reaches the command as a single argument.
    const std::string file = Program("a b.txt", "");
    fw::ScriptedDialogs dialogs;
    // The answer must be queued before the launch, because the launch opens the file choice to
    // fill in [FilePath].
    dialogs.AnswerOpen({file});
    LaunchSession(Rec({{"Protocol", "File Drop"}, {"SessionLabel", "Docs"},
                       {"FileDropCommand", "printf '<%s>\\n' [FilePath] \"say \\\"hi\\\"\""}}),
                  -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    ASSERT_EQ(Globals::myTermInfos.size(), 1u);
    const auto launch = Globals::myTermInfos.back();
    ASSERT_NE(launch->ID(), "");
    // printf repeats its format for each argument, so the path and say "hi" come out as two
    // bracketed lines. A path split at its blank would give three. The title takes only the file's
    // name, not its folder.
    const std::string contents = ReadTab(launch->ID(), "1", "<say");
    EXPECT_NE(contents.find("<" + file + ">\n<say \"hi\">\n"), std::string::npos) << contents;
    EXPECT_EQ(Client().CustomTitle(TerminalSpecifier::Tab(1, TerminalSpecifier::WindowId(std::stoll(launch->ID())))),
              "Docs [a b.txt]");
}

TEST_F(TerminalLaunch, BoundsAndSettingsSetAreApplied) {
    auto session = Custom("Placed", "true");
    // The record holds position and size, while the Terminal reports edges: 100 + 640 gives the
    // right edge 740 and 60 + 480 the bottom edge 540.
    session->Set("XPosition", "100");
    session->Set("YPosition", "60");
    session->Set("WPosition", "640");
    session->Set("HPosition", "480");
    session->Set("TerminalSettingsSet", "Homebrew");
    LaunchSession(session, -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    ASSERT_EQ(Globals::myTermInfos.size(), 1u);
    const std::string id = Globals::myTermInfos.back()->ID();
    ASSERT_NE(id, "");
    const auto window = TerminalSpecifier::WindowId(std::stoll(id));
    EXPECT_EQ(Client().WindowBounds(window), (fw::TerminalClient::Bounds{100, 60, 740, 540}));
    EXPECT_EQ(Client().CurrentSettings(TerminalSpecifier::Tab(1, window)), "Homebrew");
}

TEST_F(TerminalLaunch, SettingsSetsAreListed) {
    const fw::DictionaryRef sets = TerminalAccess::GetTerminalSettingsSets();
    ASSERT_NE(sets, nullptr);
    const auto ids = Client().SettingsSetIds();
    const auto names = Client().SettingsSetNames();
    // The dictionary maps each set's id to its name and keeps the Terminal's own order, which is
    // why the entries can be compared index by index below.
    ASSERT_EQ(sets->Count(), static_cast<std::int64_t>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(sets->Key(static_cast<std::int64_t>(i)).ToString(), ids[i]);
        EXPECT_EQ(sets->ValueAt(static_cast<std::int64_t>(i)).ToString(), names[i]);
    }
    EXPECT_EQ(TerminalAccess::GetTerminalSettingsSetsNames(), names);
}

// Three sessions as tabs of one window, even when another window comes to
// the front between two of them.
TEST_F(TerminalLaunch, TabbedGroupOpensThreeTabsInOneWindow) {
    const auto group = Rec({{"Label", "G"}, {"Tabbed", "1"}, {"XPosition", "30"}, {"YPosition", "40"},
                            {"WPosition", "700"}, {"HPosition", "500"}});
    // Each launch is done at once, so the next one drops it from the list.
    std::vector<std::shared_ptr<TerminalInterface>> launches;
    // Tab index 0 opens the group's window. Each later index expects a new tab to have been made
    // first, so NewTabAnswer stands between the launches.
    LaunchSession(Custom("One", "echo ONE$((1+0))"), 0, group);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    // Kept here because the next launch removes this one from the list, and the loop below still
    // needs all three.
    launches.push_back(Globals::myTermInfos.back());
    const std::string id = TerminalAccess::TabbedWindowID();
    ASSERT_NE(id, "");
    EXPECT_EQ(sessions_testing::NewTabAnswer(), fw::TerminalKeyDelivery::Delivered);
    LaunchSession(Custom("Two", "echo TWO$((1+1))"), 1, group);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    launches.push_back(Globals::myTermInfos.back());
    const fw::TerminalTabRef interloper = Client().DoScript("");  // another window comes to the front
    // The group's window is no longer in front, yet the key press must reach it and not the window
    // just opened.
    EXPECT_EQ(sessions_testing::NewTabAnswer(), fw::TerminalKeyDelivery::Delivered);
    LaunchSession(Custom("Three", "echo THREE$((1+2))"), 2, group);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    launches.push_back(Globals::myTermInfos.back());
    EXPECT_EQ(refusals_, 0);
    EXPECT_EQ(Globals::myTermInfos.size(), 1u);

    for (std::size_t i = 0; i < launches.size(); ++i) {
        EXPECT_TRUE(launches[i]->Done());
        EXPECT_EQ(launches[i]->ID(), id);
        // Tab numbers count from 1, so the launch at index 0 reports "1".
        EXPECT_EQ(launches[i]->TabNumber(), std::to_string(i + 1));
    }
    const auto window = TerminalSpecifier::WindowId(std::stoll(id));
    ASSERT_EQ(Client().Count(TerminalSpecifier::TabsOf(window)), 3);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"One", "ONE1"}, {"Two", "TWO2"}, {"Three", "THREE3"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string tab = std::to_string(i + 1);
        EXPECT_EQ(Client().CustomTitle(TerminalSpecifier::Tab(static_cast<std::int64_t>(i) + 1, window)),
                  expected[i].first);
        const std::string contents = ReadTab(id, tab, expected[i].second);
        // The line end after the marker ties the match to a finished line of output.
        EXPECT_NE(contents.find(expected[i].second + "\n"), std::string::npos) << contents;
    }
    // 30 + 700 = 730 and 40 + 500 = 540. The bounds come from the group's record, as the three
    // sessions hold none.
    EXPECT_EQ(Client().WindowBounds(window), (fw::TerminalClient::Bounds{30, 40, 730, 540}));
    EXPECT_EQ(Client().Count(TerminalSpecifier::TabsOf(TerminalSpecifier::WindowId(interloper.windowId))), 1)
        << "nothing went to the other window";
}

// A tabbed group as the application launches it: the first session opens the
// window, every further one gets a new tab first. How long the new tabs took.
std::chrono::steady_clock::duration LaunchGroup(const std::vector<fw::DictionaryRef>& sessions,
                                                const fw::DictionaryRef& group) {
    std::chrono::steady_clock::duration tabs{};
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (i > 0) {
            const auto before = std::chrono::steady_clock::now();
            // The answer is dropped because some groups launched here are meant to get no tab. The
            // tests judge by the notices and by the tabs that exist afterwards.
            sessions_testing::NewTabAnswer();
            // Only the new tabs are added up. The launches themselves stay out of the sum, so it
            // can be compared with the Terminal's bare key presses.
            tabs += std::chrono::steady_clock::now() - before;
        }
        LaunchSession(sessions[i], static_cast<std::int64_t>(i), group);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(sessions_testing::LaunchesDone());
    }
    return tabs;
}

// The new tab is waited for by the Terminal's answer, not by a fixed pause:
// each new tab takes at most half a second more than the Terminal itself
// needs to open one (measured in another window). The comparison keeps the
// check sound on a loaded machine with sanitizer builds, where the Terminal
// alone can take over half a second to start a tab's shell.
TEST_F(TerminalLaunch, TabbedGroupWaitsForEachTabOnlyAsLongAsItTakes) {
    constexpr int kTabs = 8;
    std::vector<fw::DictionaryRef> sessions;
    for (int i = 1; i <= kTabs; ++i) {
        // Each tab prints its own number and eleven times that number, such as TAB3-33, so output
        // that landed in the wrong tab is noticed.
        sessions.push_back(Custom("S" + std::to_string(i), "echo TAB" + std::to_string(i) + "-$((" +
                                                               std::to_string(i) + "*11))"));
    }
    const auto launcherTabs = LaunchGroup(sessions, nullptr);

    // This window starts with one tab, so the seven key presses below bring it to eight, as many
    // as the launched group has.
    const auto other = TerminalSpecifier::WindowId(Client().DoScript("").windowId);
    std::chrono::steady_clock::duration terminalTabs{};
    for (int i = 1; i < kTabs; ++i) {
        const auto before = std::chrono::steady_clock::now();
        // The key press goes to the window in front, so the other window is activated before each
        // one, and that time counts as part of the Terminal's own.
        fw::TerminalRequest activate;
        activate.verb = fw::TerminalVerb::Activate;
        activate.target = other;
        ASSERT_TRUE(Client().Send(activate).ok);
        ASSERT_EQ(Client().PressKey("t", fw::kTerminalCommand), fw::TerminalKeyDelivery::Delivered);
        terminalTabs += std::chrono::steady_clock::now() - before;
    }
    ASSERT_EQ(Client().Count(TerminalSpecifier::TabsOf(other)), kTabs);
    // Eight sessions need seven new tabs, so the launcher may take 7 * 500 ms = 3.5 s longer in
    // total than the Terminal alone.
    EXPECT_LT(launcherTabs, terminalTabs + std::chrono::milliseconds(500) * (kTabs - 1));
    EXPECT_EQ(refusals_, 0);
    const std::string id = TerminalAccess::TabbedWindowID();
    ASSERT_NE(id, "");
    const auto window = TerminalSpecifier::WindowId(std::stoll(id));
    ASSERT_EQ(Client().Count(TerminalSpecifier::TabsOf(window)), kTabs);
    for (int i = 1; i <= kTabs; ++i) {
        const std::string output = "TAB" + std::to_string(i) + "-" + std::to_string(i * 11) + "\n";
        const std::string contents = ReadTab(id, std::to_string(i), output);
        EXPECT_NE(contents.find(output), std::string::npos) << "tab " << i << ": " << contents;
        EXPECT_EQ(Client().CustomTitle(TerminalSpecifier::Tab(i, window)), "S" + std::to_string(i));
    }
    EXPECT_TRUE(sink_.notices.empty());
}

// A Terminal that takes the request but never answers: the wait for the new
// tab ends at its bound with a notice, and no key press follows.
TEST_F(TerminalLaunch, UnconfirmedTabEndsTheWaitWithANotice) {
    LaunchSession(Custom("One", "true"), 0, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    ASSERT_NE(TerminalAccess::TabbedWindowID(), "");
    fw::TerminalClientOptions quick = terminal_.ClientOptions();
    quick.replyTimeout = std::chrono::milliseconds(300);
    // Takes the place of the fixture's options until the end of the test, so the launcher's
    // requests give up after 300 ms.
    testing_support::ScopedScriptOptions scope(quick);
    const auto pid = static_cast<pid_t>(terminal_.Pid());
    // A stopped process keeps its socket, so requests can still be sent to it but nothing replies.
    // Up to SIGCONT no check may leave the test early, or TearDown would face a Terminal that
    // cannot quit.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<fw::TerminalKeyDelivery> delivery = sessions_testing::NewTabAnswer();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    EXPECT_EQ(delivery, fw::TerminalKeyDelivery::Refused);
    // Far above the 300 ms reply limit, to leave room for a slow machine, yet short enough to show
    // that this limit ended the wait.
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_EQ(refusals_, 0) << "an unanswered request is not a refused key press";
    ASSERT_EQ(sink_.notices.size(), 1u);
    EXPECT_NE(sink_.notices[0].find("did not confirm the new tab"), std::string::npos) << sink_.notices[0];
    const auto window = TerminalSpecifier::WindowId(std::stoll(TerminalAccess::TabbedWindowID()));
    // Counted after the Terminal runs again and has worked through what it was sent, so a late key
    // press would show as a second tab.
    EXPECT_EQ(Client().Count(TerminalSpecifier::TabsOf(window)), 1);
}

// The new tab's wait for a Terminal that does not answer (stopped) holds
// nothing: a timer fires within 100 ms throughout, and Stop ends the wait at
// once, telling nothing.
TEST_F(TerminalLaunch, ANewTabWaitsForAStoppedTerminalWithTheEventLoopRunning) {
    LaunchSession(Custom("One", "true"), 0, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    ASSERT_NE(TerminalAccess::TabbedWindowID(), "");
    const auto pid = static_cast<pid_t>(terminal_.Pid());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    // An empty result means that the answer is still to come through the event loop. From here to
    // SIGCONT only EXPECT is used, so a failed check cannot leave the Terminal stopped.
    EXPECT_EQ(TerminalAccess::PressTab(), std::nullopt) << "the new tab did not wait for the Terminal's answer";
    EXPECT_FALSE(sessions_testing::LaunchQueueIdle());
    for (int i = 0; i < 10; ++i) EXPECT_LT(sessions_testing::TimerLatency(), sessions_testing::kNoWaitForTheTerminal);
    // Called while the Terminal is still stopped, so the queue can only become idle by dropping
    // the wait and not by getting an answer.
    TerminalAccess::LaunchQueue::Instance().Stop();
    EXPECT_TRUE(sessions_testing::LaunchQueueIdle()) << "Stop did not end the wait at once";
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    EXPECT_EQ(refusals_, 0);
    EXPECT_TRUE(sink_.notices.empty());
}

// A group whose first launch opens nothing has no window: its further
// sessions open no tab and type nothing, least of all into the window of
// the group launched before it.
TEST_F(TerminalLaunch, GroupWhoseFirstLaunchOpensNothingLeavesTheEarlierGroupAlone) {
    struct Case {
        const char* name;
        fw::DictionaryRef first;
        bool reported;  // a missing record is a failure, a cancelled file choice is not
    };
    const std::vector<Case> cases = {
        {"cancelled file choice",
         Rec({{"Protocol", "File Drop"}, {"SessionLabel", "Drop"}, {"FileDropCommand", "cat [FilePath]"}}), false},
        {"missing record", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sink lives as long as the fixture, so each case starts from no notices and can count
        // its own.
        sink_.notices.clear();
        // The earlier group really has a window and two tabs. Had its window id been kept, the
        // next group's second session would land there.
        LaunchGroup({Custom("A1", "echo A1"), Custom("A2", "echo A2")}, nullptr);
        const std::string earlier = TerminalAccess::TabbedWindowID();
        ASSERT_NE(earlier, "");
        const auto earlierWindow = TerminalSpecifier::WindowId(std::stoll(earlier));
        ASSERT_EQ(Client().Count(TerminalSpecifier::TabsOf(earlierWindow)), 2);
        const std::size_t windows = Client().Windows().size();

        fw::ScriptedDialogs dialogs;  // nothing queued: the file choice is cancelled
        LaunchGroup({c.first, Custom("B2", "echo B2-$((2*21))")}, nullptr);
        EXPECT_EQ(TerminalAccess::TabbedWindowID(), "");
        EXPECT_EQ(Client().Count(TerminalSpecifier::TabsOf(earlierWindow)), 2) << "no stray tab";
        EXPECT_EQ(Client().Windows().size(), windows);
        EXPECT_EQ(refusals_, 0);
        // One notice for the new tab that had no window to go to, then one for the session B2 that
        // could not be launched into it.
        ASSERT_EQ(sink_.notices.size(), 2u);
        EXPECT_NE(sink_.notices[0].find("tab"), std::string::npos) << sink_.notices[0];
        EXPECT_NE(sink_.notices[1].find("\"B2\""), std::string::npos) << sink_.notices[1];
        EXPECT_EQ(sink_.reports.size(), c.reported ? 1u : 0u);
        // The missing record's report was expected, and one left in the sink would fail the test
        // in TearDown.
        sink_.reports.clear();

        // Whatever reached the earlier group's last tab shows before this marker.
        Client().DoScript("echo END-$((1+1))", TerminalSpecifier::Tab(2, earlierWindow));
        const std::string contents = ReadTab(earlier, "2", "END-2");
        // "B2-" would be found in the command as typed as well as in its output, so either trace
        // in the earlier group's tab is caught.
        EXPECT_EQ(contents.find("B2-"), std::string::npos) << contents;
    }
}

using testing_support::kFakeLogin;

TEST_F(TerminalLaunch, LoginTimerTypesTheLoginNameAndThePassword) {
    const std::string command = "sh " + Program("fake-login.sh", kFakeLogin);
    // Set up before the launch, so that the login timer is started on virtual time and moves only
    // when the test advances the clock.
    fw::ScopedVirtualScheduler clock;
    const sessions_testing::SecretCopies copies(kPassword);
    // Built directly and not through LaunchSession, so it never enters Globals::myTermInfos, and
    // it ends with this test's scope, before the clock it runs on.
    TerminalInterface launch("Login", command, "", true, {}, LoginPair{"joe", kPassword});
    ASSERT_NE(launch.ID(), "");
    ASSERT_NE(launch.myLoginTimer(), nullptr);
    EXPECT_FALSE(launch.Done());
    EXPECT_EQ(launch.myLoginTimer()->waitAfter(), command);
    EXPECT_EQ(copies.Live(), 1) << "one copy of the password while the prompt is awaited";

    ASSERT_TRUE(Tick(clock, [&] { return launch.Done(); })) << "the password was never typed";
    EXPECT_EQ(copies.Live(), 0) << "typing it wipes it";
    EXPECT_EQ(copies.Freed(), 0);
    EXPECT_EQ(launch.myLoginTimer()->Mode(), fw::Timer::ModeOff);
    EXPECT_TRUE(launch.myLoginTimer()->Diduname());
    EXPECT_TRUE(launch.myLoginTimer()->Found());
    // Waits only for the start of the program's verdict. The full text is checked below, so a
    // wrong verdict is printed with the tab's contents.
    const std::string contents = ReadTab(launch.ID(), launch.TabNumber(), "PASSWORD-");
    EXPECT_NE(contents.find("NAME-OK"), std::string::npos) << contents;
    EXPECT_NE(contents.find("PASSWORD-OK"), std::string::npos) << contents;
    EXPECT_EQ(contents.find("p\"a\\ss"), std::string::npos) << "the password is not echoed";
}

// The whole road: the session's keyring password, typed by the launch's timer.
TEST_F(TerminalLaunch, LaunchSessionTypesTheKeyringPassword) {
    // The keyring is reached over the D-Bus session bus, so without one there is nothing to test.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no D-Bus session (run through scripts/test.sh)";
    // Stands in for the password dialog, so that storing the entry needs no user.
    class Answer final : public Globals::PasswordPrompt {
    public:
        std::optional<std::string> getpass() override { return kPassword; }
    } answer;
    ASSERT_EQ(testing_support::StoreAndWait(answer, "", "joe", "launcher-test-host", -1), true);

    fw::ScopedVirtualScheduler clock;
    auto session = Custom("Keyring", "sh " + Program("fake-login.sh", kFakeLogin));
    // Login and address must equal those the entry was stored under above, or the lookup finds no
    // password.
    session->Set("Login", "joe");
    session->Set("Address", "launcher-test-host");
    session->Set("AutoPassword", "True");
    LaunchSession(session, -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    // An idle launch queue does not mean that the keyring has answered. The login timer exists
    // only once that step is done too, so both waits are needed before the timer is looked at.
    ASSERT_TRUE(WaitFor([] { return TerminalAccess::LaunchStepsWaiting() == 0; })) << "the keyring did not answer";
    ASSERT_EQ(Globals::myTermInfos.size(), 1u);
    const auto launch = Globals::myTermInfos.back();
    ASSERT_NE(launch->myLoginTimer(), nullptr);
    ASSERT_TRUE(Tick(clock, [&] { return launch->Done(); }));
    const std::string contents = ReadTab(launch->ID(), "1", "PASSWORD-");
    EXPECT_NE(contents.find("PASSWORD-OK"), std::string::npos) << contents;
}

// Text that mentions a password, above a prompt that asks for something
// else, gets nothing; after 120 seconds the timer gives up.
TEST_F(TerminalLaunch, BannerGetsNothingAndTheTimerGivesUpAfter120Seconds) {
    // The word "password" appears twice above a prompt that does not ask for one. The script then
    // prints what it read in brackets, which makes anything typed by the timer visible; IFS= and
    // -r keep blanks and backslashes as they were.
    const std::string command = "sh " + Program("banner.sh",
                                                "echo\n"
                                                "echo 'Notice: password logins are recorded'\n"
                                                "echo 'Permission denied (publickey,password).'\n"
                                                "printf 'Next: '\n"
                                                "IFS= read -r line\n"
                                                "printf 'GOT[%s]\\n' \"$line\"\n");
    fw::ScopedVirtualScheduler clock;
    // Taken before the launch, so the times below are measured from the moment at which the timer
    // starts.
    const fw::Micros start = clock.Now();
    const sessions_testing::SecretCopies copies(kPassword);
    TerminalInterface launch("Banner", command, "", true, {}, LoginPair{"joe", kPassword});
    ASSERT_NE(launch.myLoginTimer(), nullptr);
    const std::string window = launch.ID();
    const fw::AppleScript read(LoginTimer::ContentScript(window, "1"));
    ASSERT_TRUE(Tick(clock, [&] { return read.Run().Text().find("Next:") != std::string::npos; }));
    for (int i = 0; i < 5; ++i) {
        clock.AdvanceMs(200);
        // Each tick must be answered before the next, as a tick that finds an exchange under way
        // skips. The five steps are then five real looks at the tab.
        ASSERT_TRUE(sessions_testing::TickAnswered(*launch.myLoginTimer()));
    }
    EXPECT_FALSE(launch.Done());
    // Found is true here although nothing was typed, so it does not tell that the login took
    // place; Done does.
    EXPECT_TRUE(launch.myLoginTimer()->Found());

    // The clock counts microseconds, so this is exactly 120 s after the start. The limit is passed
    // only by the tick after it, at 120.2 s.
    clock.AdvanceTo(start + 120'000'000);
    EXPECT_EQ(launch.myLoginTimer()->Mode(), fw::Timer::ModeMultiple) << "120 seconds are not yet more than 120";
    EXPECT_FALSE(launch.Done());
    EXPECT_EQ(copies.Live(), 1) << "one copy of the password while the prompt is awaited";
    clock.AdvanceMs(200);
    EXPECT_EQ(launch.myLoginTimer()->Mode(), fw::Timer::ModeOff);
    EXPECT_TRUE(launch.Done());
    EXPECT_EQ(copies.Live(), 0) << "giving up wipes it";
    EXPECT_EQ(copies.Freed(), 0);

    // This is the first line the script's read should get. Had the timer typed anything earlier,
    // the brackets would hold that instead of MARK.
    Client().DoScript("MARK", TerminalSpecifier::Tab(1, TerminalSpecifier::WindowId(std::stoll(window))));
    const std::string contents = ReadTab(window, "1", "GOT[");
    EXPECT_NE(contents.find("GOT[MARK]"), std::string::npos) << "nothing was typed before: " << contents;
    EXPECT_EQ(contents.find("p\"a\\ss"), std::string::npos);
}

TEST_F(TerminalLaunch, QuitTerminalStopsTheTimerWithoutStartingAnother) {
    fw::ScopedVirtualScheduler clock;
    // The command waits for input without showing a prompt, so the timer has nothing to answer and
    // goes on watching.
    TerminalInterface launch("Wait", "IFS= read -r x", "", true, {}, LoginPair{"joe", kPassword});
    ASSERT_NE(launch.myLoginTimer(), nullptr);
    // One tick with the Terminal running comes first, to show that it is the quit, and not the
    // first look, that ends the timer.
    clock.AdvanceMs(200);
    ASSERT_TRUE(sessions_testing::TickAnswered(*launch.myLoginTimer()));
    EXPECT_FALSE(launch.Done());

    ASSERT_TRUE(terminal_.Quit());
    clock.AdvanceMs(200);
    ASSERT_TRUE(sessions_testing::TickAnswered(*launch.myLoginTimer()));
    EXPECT_EQ(launch.myLoginTimer()->Mode(), fw::Timer::ModeOff);
    EXPECT_TRUE(launch.Done());
    // A process id of 0 means that nobody serves the socket. A tick that asked the Terminal by
    // starting it would leave a new one there.
    EXPECT_EQ(testing_support::SocketServerPid(terminal_.SocketPath()), 0) << "no Terminal was started again";
}

// A Terminal stopped (SIGSTOP) while a login timer watches its tab holds
// nothing but the timer's one exchange: the event loop runs on (timers fire
// within 100 ms; the ticks that find the exchange under way skip), giving the
// launch up ends the wait at once, and the timer still gives up after its
// 120 seconds.
TEST_F(TerminalLaunch, AStoppedTerminalHoldsNothingButTheLoginTimersExchange) {
    const auto pid = static_cast<pid_t>(terminal_.Pid());
    // Sends SIGCONT on every way out of the block, a failed ASSERT included, because TearDown
    // needs a Terminal that can answer the quit.
    struct Continues {
        pid_t pid;
        ~Continues() { ::kill(pid, SIGCONT); }
    };
    {
        SCOPED_TRACE("the ticks from the event loop");
        // Held by pointer so that the test can destroy it at a chosen moment and time that. No
        // virtual clock is set up in this block, so the ticks come in real time.
        auto launch = std::make_unique<TerminalInterface>("Wait", "IFS= read -r x", "", true,
                                                          std::vector<std::string>{}, LoginPair{"joe", kPassword});
        ASSERT_NE(launch->myLoginTimer(), nullptr);
        // Refers into the launch, so it must not be used after launch.reset().
        const LoginTimer& timer = *launch->myLoginTimer();
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        const Continues continues{pid};
        // Measuring before an exchange is open would prove nothing, since no tick would yet have
        // met the stopped Terminal.
        ASSERT_TRUE(WaitFor([&] { return timer.Exchanging(); })) << "no tick began";
        QElapsedTimer span;
        span.start();
        std::chrono::milliseconds worst{0};
        while (span.elapsed() < 1500) worst = std::max(worst, sessions_testing::TimerLatency());
        // The worst of all the measurements counts, not the average: a single tick that blocked
        // would be enough to fail.
        ASSERT_LT(worst, sessions_testing::kNoWaitForTheTerminal) << "a tick waited for the stopped Terminal";
        EXPECT_TRUE(timer.Exchanging());
        EXPECT_EQ(timer.Mode(), fw::Timer::ModeMultiple);
        EXPECT_FALSE(launch->Done());
        span.restart();
        // The Terminal is still stopped at this point, so the destructor has to abandon the open
        // exchange rather than wait for its end.
        launch.reset();
        EXPECT_LT(span.elapsed(), sessions_testing::kNoWaitForTheTerminal.count()) << "giving the launch up waited for the Terminal";
        EXPECT_LT(sessions_testing::TimerLatency(), sessions_testing::kNoWaitForTheTerminal);
    }
    {
        SCOPED_TRACE("the give-up time");
        fw::ScopedVirtualScheduler clock;
        const fw::Micros start = clock.Now();
        TerminalInterface launch("Wait", "IFS= read -r x", "", true, {}, LoginPair{"joe", kPassword});
        ASSERT_NE(launch.myLoginTimer(), nullptr);
        // Only now, because opening the window above needs a Terminal that answers.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        const Continues continues{pid};
        clock.AdvanceMs(200);
        EXPECT_TRUE(launch.myLoginTimer()->Exchanging());
        // Nearly 120 s pass on the virtual clock but almost none in real time, so the one exchange
        // stays open throughout and every tick after the first finds it under way.
        clock.AdvanceTo(start + 120'000'000);
        EXPECT_EQ(launch.myLoginTimer()->Mode(), fw::Timer::ModeMultiple);
        EXPECT_TRUE(launch.myLoginTimer()->Exchanging()) << "the ticks behind the exchange skip";
        clock.AdvanceMs(200);
        EXPECT_EQ(launch.myLoginTimer()->Mode(), fw::Timer::ModeOff);
        EXPECT_FALSE(launch.myLoginTimer()->Exchanging()) << "stopping gives the exchange up";
        EXPECT_TRUE(launch.Done());
    }
}

// Whether the Terminal runs is asked before the tab is read: with no Terminal
// in the process list the login prompt on screen stays unanswered.
TEST_F(TerminalLaunch, NoTerminalInTheProcessListStopsBeforeReading) {
    const std::string command = "sh " + Program("fake-login.sh", kFakeLogin);
    fw::ScopedVirtualScheduler clock;
    TerminalInterface launch("Login", command, "", true, {}, LoginPair{"joe", kPassword});
    ASSERT_NE(launch.ID(), "");
    // Makes sure that the prompt is on screen before the tick. Without it, an unanswered prompt
    // could simply mean that it had not been printed yet.
    ReadTab(launch.ID(), "1", "login:");
    // The Terminal itself keeps running; only the check is told otherwise. The timer could
    // therefore still read the prompt if it did not ask first.
    TerminalAccess::SetTerminalIsRunningCheck([] { return false; });
    clock.AdvanceMs(200);
    ASSERT_TRUE(sessions_testing::TickAnswered(*launch.myLoginTimer()));
    EXPECT_TRUE(launch.Done());
    EXPECT_FALSE(launch.myLoginTimer()->Diduname());
    // Put back before the Terminal is used again; TearDown does the same for the case that the
    // ASSERT above returned early.
    TerminalAccess::SetTerminalIsRunningCheck({});
    // Enters a name as a user would. "login: someone" then shows the name directly behind the
    // prompt, with nothing typed by the timer in between.
    Client().DoScript("someone", TerminalSpecifier::Tab(1, TerminalSpecifier::WindowId(std::stoll(launch.ID()))));
    EXPECT_NE(ReadTab(launch.ID(), "1", "Password:").find("login: someone"), std::string::npos);
}

}  // namespace
