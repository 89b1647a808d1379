// The launch queue: launches carried out in order from the event loop, the
// Terminal started without holding it, one notice for what did not open, a
// Terminal that cannot be started stopping the queue, and Stop.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "common/RunningTerminal.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "sessions/Globals.h"
#include "sessions/LaunchTesting.h"
#include "sessions/Launcher.h"
#include "sessions/TerminalAccess.h"

namespace {

using namespace std::chrono_literals;
using TerminalAccess::LaunchProgress;
using TerminalAccess::LaunchQueue;
using TerminalAccess::LaunchState;
using TerminalAccess::LaunchStep;
using sessions_testing::TimerLatency;
using testing_support::WaitFor;

fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

fw::DictionaryRef Custom(const std::string& label, const std::string& command) {
    return Rec({{"Protocol", "Custom Command"}, {"CustomCommand", command}, {"SessionLabel", label}});
}

// `count` Custom Command sessions labelled "<prefix>0", "<prefix>1", ...
std::vector<fw::DictionaryRef> Sessions(std::size_t count, const std::string& prefix, const std::string& command) {
    std::vector<fw::DictionaryRef> sessions;
    for (std::size_t i = 0; i < count; ++i) sessions.push_back(Custom(prefix + std::to_string(i), command));
    return sessions;
}

class LaunchQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Globals::myTermInfos.clear();
        previousWatcher_ = LaunchQueue::Instance().SetProgressWatcher([this](const LaunchProgress& progress) {
            told.push_back(progress);
        });
    }
    void TearDown() override {
        LaunchQueue::Instance().Stop();
        LaunchQueue::Instance().SetProgressWatcher(previousWatcher_);
        Globals::myTermInfos.clear();
        for (const auto& report : sink.reports) ADD_FAILURE() << report.location << ": " << report.message;
    }

    testing_support::RecordingErrorSink sink;
    std::vector<LaunchProgress> told;

private:
    std::function<void(const LaunchProgress&)> previousWatcher_;
};

// ---- a Terminal that cannot be started ----

// A folder with no Terminal answering in it and a program to start as the
// Terminal; a program that never answers writes its process id to "pid" and
// is ended with the folder.
class UnstartableTerminal {
public:
    enum class Kind { Missing, EndsAtOnce, NeverAnswers, DisplayGone };
    explicit UnstartableTerminal(Kind kind) {
        options_.socketPath = folder_.Path() + "/marquell-terminal.sock";
        options_.executable = folder_.Path() + "/Terminal";
        // Long enough for a loaded machine to start and end a program; the
        // one that never answers is waited for a moment only.
        options_.startTimeout = kind == Kind::NeverAnswers ? 1500ms : testing_support::kPatience;
        options_.replyTimeout = 5s;
        if (kind == Kind::Missing) return;
        if (kind == Kind::DisplayGone) {
            // The Terminal itself, on an X display that is no more.
            options_.executable = testing_support::TerminalProgram();
            environment_.Set("QT_QPA_PLATFORM", "xcb");
            environment_.Set("DISPLAY", ":" + std::to_string(9000 + ::getpid() % 900));
            environment_.Set("XDG_RUNTIME_DIR", folder_.Path());
            return;
        }
        std::ofstream(options_.executable)
            << (kind == Kind::EndsAtOnce ? "#!/bin/sh\nexit 3\n" : "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 60\n");
        ::chmod(options_.executable.c_str(), 0755);
    }
    ~UnstartableTerminal() {
        std::ifstream in(folder_.Path() + "/pid");
        pid_t pid = 0;
        if (in >> pid) testing_support::EndProcess(pid);
    }
    const fw::TerminalClientOptions& Options() const { return options_; }

private:
    testing_support::TempFolder folder_;
    testing_support::EnvironmentOverride environment_;
    fw::TerminalClientOptions options_;
};

// Five thousand sessions asked for at once, with a Terminal that cannot be
// started: the window's event loop answers at once while the queue tries,
// and the queue stops with one notice that tells why and how many sessions
// did not open.
TEST_F(LaunchQueueTest, ATerminalThatCannotBeStartedStopsTheQueueWithOneNotice) {
    struct Case {
        const char* name;
        UnstartableTerminal::Kind kind;
        const char* why;
    };
    const Case cases[] = {
        {"missing", UnstartableTerminal::Kind::Missing, "The Terminal application was not found at "},
        {"ends at once", UnstartableTerminal::Kind::EndsAtOnce, "The Terminal application ended while starting."},
        {"never answers", UnstartableTerminal::Kind::NeverAnswers, "The Terminal application did not answer in time."},
        {"its display gone", UnstartableTerminal::Kind::DisplayGone, "The Terminal application ended while starting."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnstartableTerminal terminal(c.kind);
        testing_support::ScopedScriptOptions options(terminal.Options());
        sink.notices.clear();
        QElapsedTimer clock;
        clock.start();
        LaunchQueue::Instance().Launch(TerminalAccess::SessionSteps(Sessions(5000, "S", "true"), false, nullptr));
        EXPECT_LT(clock.elapsed(), 1000) << "the launch held the event loop";
        EXPECT_LT(TimerLatency(), 1000ms) << "a timer waited behind the launches";
        ASSERT_TRUE(sessions_testing::LaunchesDone());
        ASSERT_EQ(sink.notices.size(), 1u) << "one notice for the whole launch";
        EXPECT_EQ(sink.notices[0].rfind(std::string("The launch stopped: ") + c.why, 0), 0u) << sink.notices[0];
        EXPECT_NE(sink.notices[0].find("\n5000 of the 5000 sessions asked for were not opened."), std::string::npos)
            << sink.notices[0];
        EXPECT_TRUE(Globals::myTermInfos.empty());
        EXPECT_EQ(LaunchQueue::Instance().StepsWaiting(), 0u);
    }
    // One session: its own notice.
    UnstartableTerminal missing(UnstartableTerminal::Kind::Missing);
    testing_support::ScopedScriptOptions options(missing.Options());
    sink.notices.clear();
    TerminalAccess::LaunchSession(Custom("Only", "true"), -1, nullptr);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].rfind("\"Only\" was not opened: The Terminal application was not found at ", 0), 0u)
        << sink.notices[0];
}

// While the Terminal it started comes up, the queue holds nothing: a timer
// fires, the steps asked for meanwhile wait, and the launch then opens its
// window in that Terminal, the only window there (none of its own).
TEST_F(LaunchQueueTest, AWindowLaunchStartsTheTerminalAndWaitsWithTheEventLoopRunning) {
    testing_support::StartedTerminalFolder folder;
    testing_support::ScopedScriptOptions options(folder.Options());
    LaunchQueue::Instance().Launch({LaunchStep::Session(Custom("Cold", "echo COLD$((6*7))"))});
    EXPECT_EQ(LaunchQueue::Instance().Progress().state, LaunchState::WaitingForTerminal);
    EXPECT_LT(TimerLatency(), 1000ms);
    TerminalAccess::LaunchSession(Custom("Warm", "echo WARM$((6*7))"), -1, nullptr);
    EXPECT_EQ(LaunchQueue::Instance().StepsWaiting(), 2u) << "the second waits behind the first";
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    const pid_t pid = folder.ServerPid();
    ASSERT_NE(pid, 0) << "no Terminal was started";
    fw::TerminalClient client(folder.NoStart());
    const std::vector<std::int64_t> windows = client.Windows();
    ASSERT_EQ(windows.size(), 2u) << "the two sessions' windows and nothing else";
    const auto first = fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(windows.back()));
    EXPECT_TRUE(WaitFor([&] { return client.Contents(first).find("COLD42") != std::string::npos; }));
    EXPECT_EQ(client.CustomTitle(first), "Cold");
    EXPECT_EQ(client.CustomTitle(fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(windows.front()))),
              "Warm");
    const auto states = [&] {
        std::vector<LaunchState> seen;
        for (const auto& p : told) {
            if (seen.empty() || seen.back() != p.state) seen.push_back(p.state);
        }
        return seen;
    }();
    EXPECT_EQ(states.front(), LaunchState::WaitingForTerminal);
    EXPECT_EQ(states.back(), LaunchState::Idle);
    EXPECT_TRUE(sink.notices.empty());
}

// ---- into a running Terminal ----

class RunningLaunchQueueTest : public LaunchQueueTest {
protected:
    void SetUp() override {
        LaunchQueueTest::SetUp();
        ASSERT_TRUE(terminal.Ok()) << "the Terminal did not start";
    }
    void TearDown() override {
        LaunchQueueTest::TearDown();
        EXPECT_TRUE(terminal.Quit()) << "the Terminal did not end after quit";
    }
    // The titles of the windows the launches opened, oldest first (the
    // Terminal's own first window left out).
    std::vector<std::string> WindowTitles() {
        std::vector<std::string> titles;
        const std::vector<std::int64_t> windows = terminal.Client().Windows();
        for (auto id = windows.rbegin(); id != windows.rend(); ++id) {
            const std::string title =
                terminal.Client().CustomTitle(fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(*id)));
            if (!title.empty()) titles.push_back(title);
        }
        return titles;
    }

    testing_support::RunningTerminal terminal;
    testing_support::ScopedScriptOptions options{terminal.ClientOptions()};
};

// Forty sessions asked for at once: Launch returns with most of them still
// to come, the event loop runs between them (a timer set after Launch fires
// before the last is opened), the progress counts each, and they open in
// the order asked for.
TEST_F(RunningLaunchQueueTest, LaunchesRunInOrderFromTheEventLoop) {
    const auto sessions = Sessions(40, "W", "true");
    LaunchQueue::Instance().Launch(TerminalAccess::SessionSteps(sessions, false, nullptr));
    EXPECT_GT(LaunchQueue::Instance().StepsWaiting(), 0u) << "every launch was made before Launch returned";
    std::optional<std::size_t> doneWhenFired;
    QTimer::singleShot(0, [&] { doneWhenFired = LaunchQueue::Instance().Progress().done; });
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    ASSERT_TRUE(doneWhenFired);
    EXPECT_LT(*doneWhenFired, 40u) << "the timer waited for every launch";
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < 40; ++i) expected.push_back("W" + std::to_string(i));
    EXPECT_EQ(WindowTitles(), expected);
    // The progress: every count told in order, the total from the start.
    std::size_t done = 0;
    for (const auto& p : told) {
        if (p.state == LaunchState::Idle) continue;
        EXPECT_EQ(p.total, 40u);
        EXPECT_GE(p.done, done);
        done = p.done;
    }
    EXPECT_EQ(told.back(), LaunchProgress{});
    EXPECT_TRUE(sink.notices.empty());
}

// The refused sessions of one launch are told in one notice when the launch
// is done, the first few by label and reason; the others open.
TEST_F(RunningLaunchQueueTest, TheSessionsALaunchRefusedAreToldInOneNotice) {
    std::vector<fw::DictionaryRef> sessions;
    for (int i = 0; i < 8; ++i) {
        sessions.push_back(Rec({{"Protocol", "SSH"}, {"Address", "host\n" + std::to_string(i)},
                                {"SessionLabel", "R" + std::to_string(i)}}));
    }
    sessions.insert(sessions.begin() + 3, Custom("Good A", "true"));
    sessions.push_back(Custom("Good B", "true"));
    LaunchQueue::Instance().Launch(TerminalAccess::SessionSteps(sessions, false, nullptr));
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    EXPECT_EQ(WindowTitles(), (std::vector<std::string>{"Good A", "Good B"}));
    ASSERT_EQ(sink.notices.size(), 1u);
    const std::string reason =
        "The Address holds a control character (U+000A), which no command line can carry; remove it from the value.";
    std::string expected = "8 sessions were not opened:";
    for (int i = 0; i < 5; ++i) expected += "\n\"R" + std::to_string(i) + "\": " + reason;
    expected += "\nand 3 more.";
    EXPECT_EQ(sink.notices[0], expected);
}

// A launch of a session whose forwarding row lacks its ports names the row
// and opens nothing (no "ssh -L operator@host").
TEST_F(RunningLaunchQueueTest, AForwardingRowWithoutWhatSshNeedsIsRefusedNamingTheRow) {
    TerminalAccess::LaunchSession(Rec({{"Protocol", "SSH"}, {"Port", "22"}, {"Login", "operator"}, {"Address", "host"},
                                       {"Forwarding", "L"}, {"SessionLabel", "Tunnel"}}),
                                  -1, nullptr);
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    EXPECT_TRUE(WindowTitles().empty());
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0],
              "\"Tunnel\" was not opened: Forwarding row 1 lacks its from port, to address and to port, which ssh needs "
              "to forward; fill them in or remove the row.");
}

// Stop gives up the launches not yet made: the queue is idle at once,
// nothing more opens and nothing is told.
TEST_F(RunningLaunchQueueTest, StopGivesUpTheLaunchesNotYetMade) {
    LaunchQueue::Instance().SetProgressWatcher([this](const LaunchProgress& progress) {
        told.push_back(progress);
        if (progress.done >= 3) LaunchQueue::Instance().Stop();
    });
    LaunchQueue::Instance().Launch(TerminalAccess::SessionSteps(Sessions(60, "S", "true"), false, nullptr));
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    const std::size_t opened = WindowTitles().size();
    EXPECT_GE(opened, 3u);
    EXPECT_LT(opened, 60u);
    EXPECT_EQ(LaunchQueue::Instance().StepsWaiting(), 0u);
    EXPECT_EQ(told.back(), LaunchProgress{});
    // Nothing more comes.
    EXPECT_LT(TimerLatency(), 1000ms);
    EXPECT_EQ(terminal.Client().Windows().size(), opened + 1) << "the Terminal's own window and the ones opened";
    EXPECT_TRUE(sink.notices.empty());
}

// ---- a Terminal that does not answer ----

// A Terminal that takes connections and never answers: a socket in a folder
// of its own that a thread accepts on and then holds every connection open.
class SilentTerminal {
public:
    SilentTerminal() {
        path_ = folder_.Path() + "/marquell-terminal.sock";
        ::chmod(folder_.Path().c_str(), 0700);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        ok_ = ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener_, SOMAXCONN) == 0;
        accepting_ = std::thread([this] {
            for (;;) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) return;  // the listener was shut down
                const std::lock_guard<std::mutex> lock(mutex_);
                held_.push_back(fd);
            }
        });
    }
    ~SilentTerminal() {
        ::shutdown(listener_, SHUT_RDWR);
        accepting_.join();
        ::close(listener_);
        for (const int fd : held_) ::close(fd);
    }
    bool Ok() const { return ok_; }
    std::size_t Held() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return held_.size();
    }
    // Client options that reach it with the usual reply time (30 s) and never start a Terminal.
    fw::TerminalClientOptions Options() const {
        fw::TerminalClientOptions options;
        options.socketPath = path_;
        options.startIfNotRunning = false;
        return options;
    }

private:
    testing_support::TempFolder folder_;
    std::string path_;
    int listener_ = -1;
    bool ok_ = false;
    std::thread accepting_;
    std::mutex mutex_;
    std::vector<int> held_;
};

// The longest a timer due at once waited, turning the event loop for `span`.
std::chrono::milliseconds WorstTimerLatency(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    std::chrono::milliseconds worst{0};
    while (clock.elapsed() < span.count()) worst = std::max(worst, TimerLatency());
    return worst;
}

// A launch of one session and of 5,000 into a Terminal that does not answer
// (a socket that accepts and never answers; a real Terminal stopped with
// SIGSTOP) waits with the event loop running: timers fire within 100 ms
// throughout, Stop ends the launch at once and nothing is told; the steps
// waiting behind it are dropped.
TEST_F(LaunchQueueTest, ALaunchIntoATerminalThatDoesNotAnswerWaitsWithTheEventLoopRunning) {
    SilentTerminal silent;
    ASSERT_TRUE(silent.Ok());
    testing_support::RunningTerminal stopped;
    ASSERT_TRUE(stopped.Ok()) << "the Terminal did not start";
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.Pid()), SIGSTOP), 0);
    struct Continues {
        pid_t pid;
        ~Continues() { ::kill(pid, SIGCONT); }
    } continues{static_cast<pid_t>(stopped.Pid())};
    struct Case {
        const char* name;
        fw::TerminalClientOptions options;
        std::size_t sessions;
    };
    fw::TerminalClientOptions stoppedOptions = stopped.ClientOptions();
    stoppedOptions.replyTimeout = 30s;
    const Case cases[] = {
        {"silent socket, one session", silent.Options(), 1},
        {"silent socket, 5,000 sessions", silent.Options(), 5000},
        {"stopped Terminal, one session", stoppedOptions, 1},
        {"stopped Terminal, 5,000 sessions", stoppedOptions, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScopedScriptOptions options(c.options);
        std::vector<LaunchStep> steps = TerminalAccess::SessionSteps(Sessions(c.sessions, "S", "true"), false, nullptr);
        QElapsedTimer clock;
        clock.start();
        LaunchQueue::Instance().Launch(std::move(steps));
        EXPECT_LT(clock.elapsed(), sessions_testing::kNoWaitForTheTerminal.count()) << "the launch held the event loop";
        EXPECT_LT(WorstTimerLatency(1500ms), sessions_testing::kNoWaitForTheTerminal) << "a timer waited behind the launch";
        EXPECT_EQ(LaunchQueue::Instance().Progress().state, LaunchState::Launching);
        EXPECT_EQ(LaunchQueue::Instance().Progress().done, 0u) << "a launch went on without the Terminal's answer";
        EXPECT_EQ(LaunchQueue::Instance().StepsWaiting(), c.sessions);
        clock.restart();
        LaunchQueue::Instance().Stop();
        EXPECT_TRUE(sessions_testing::LaunchQueueIdle()) << "Stop did not end the launch at once";
        EXPECT_LT(clock.elapsed(), sessions_testing::kNoWaitForTheTerminal.count());
        EXPECT_EQ(LaunchQueue::Instance().StepsWaiting(), 0u);
        EXPECT_LT(TimerLatency(), sessions_testing::kNoWaitForTheTerminal);
        EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
        sink.notices.clear();
    }
    EXPECT_GT(silent.Held(), 0u) << "the silent Terminal was never reached";
}

// The reply time is a timer: a Terminal that never answers ends the launch
// when it runs out, with the notice of today, and the event loop ran meanwhile.
TEST_F(LaunchQueueTest, AReplyThatNeverComesEndsTheLaunchWhenTheReplyTimeRunsOut) {
    SilentTerminal silent;
    ASSERT_TRUE(silent.Ok());
    fw::TerminalClientOptions short_ = silent.Options();
    short_.replyTimeout = 600ms;
    testing_support::ScopedScriptOptions options(short_);
    LaunchQueue::Instance().Launch(TerminalAccess::SessionSteps(Sessions(3, "S", "true"), false, nullptr));
    std::chrono::milliseconds worst{0};
    ASSERT_TRUE(WaitFor([&] {
        worst = std::max(worst, TimerLatency());
        return sessions_testing::LaunchQueueIdle();
    }));
    EXPECT_LT(worst, sessions_testing::kNoWaitForTheTerminal);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0],
              "The launch stopped: The Terminal application did not answer in time.\n3 of the 3 sessions asked for were "
              "not opened.");
    sink.notices.clear();
}

// ---- the notice's text ----

TEST(RefusalNotice, OneSessionByItsSentenceSeveralByCountThenTheFirstFewThenHowManyMore) {
    using TerminalAccess::Refusal;
    struct Case {
        std::vector<Refusal> refused;
        std::string expected;
    };
    const auto many = [](int n) {
        std::vector<Refusal> refused;
        for (int i = 0; i < n; ++i) refused.push_back({"s" + std::to_string(i), "why " + std::to_string(i)});
        return refused;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"web", "it is broken."}}, "\"web\" was not opened: it is broken."},
        {many(2), "2 sessions were not opened:\n\"s0\": why 0\n\"s1\": why 1"},
        {many(5), "5 sessions were not opened:\n\"s0\": why 0\n\"s1\": why 1\n\"s2\": why 2\n\"s3\": why 3\n\"s4\": why 4"},
        {many(138), "138 sessions were not opened:\n\"s0\": why 0\n\"s1\": why 1\n\"s2\": why 2\n\"s3\": why 3\n"
                    "\"s4\": why 4\nand 133 more."},
        // Labels as labels are shown everywhere: on one line, isolated.
        {{{"a\nb\u202E", "x."}}, "\"\u2068a\u240Ab\u202E\u2069\" was not opened: x."},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalAccess::RefusalNotice(c.refused), c.expected);
}

}  // namespace
