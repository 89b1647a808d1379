// What a user waits for when sessions open, against a real headless Terminal:
// - the launch round trip: from LaunchSession to the command's output in the
//   new Terminal tab, for a trivial command (warm: the Terminal runs); beside
//   it the time to start a shell alone (a login /bin/sh that prints one
//   line), and the launch script's own round trip. The launch's "system_ms"
//   counter is the round trip less the shell's start: the system's own share,
//   whose goal is below 50 ms;
// - a cold start: the Terminal not running, from LaunchSession until the
//   command's output shows (the launch starts the Terminal);
// - tabbed groups of 10 and 50 tabs: each tab's cost (its new-tab key press
//   and launch) and the time until every tab shows its command's output,
//   the Terminal drawing offscreen and on an X server of the benchmark's own
//   with a window manager (openbox) and the tray host, as a user's desktop;
// - a request the Terminal answers with an error, beside one it answers;
// - the Terminal's resident memory with 10 tabs whose scrollback is full,
//   beside urxvt's (its daemon with 10 windows) when urxvt and an X display
//   for it ($MARQUELL_PEER_DISPLAY, which scripts/bench.sh provides) exist.
//
// The Terminal is $MARQUELL_TERMINAL, else the Terminal program of the build
// folder; each runs with a private runtime and configuration folder.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fstream>
#include <sstream>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Desktops.h"
#include "Processes.h"
#include "platform/scripting/AppleScript.h"
#include "platform/core/Errors.h"
#include "platform/scripting/TerminalScripting.h"
#include "sessions/Globals.h"
#include "sessions/Launcher.h"
#include "sessions/TerminalAccess.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string gFolder;
pid_t gTerminal = 0;
double gShellAloneMs = 0;

std::string SocketPath() { return gFolder + "/marquell-terminal.sock"; }

fw::TerminalClientOptions Options() {
    fw::TerminalClientOptions options;
    options.socketPath = SocketPath();
    options.startIfNotRunning = false;
    return options;
}

// Waits with the event loop running, as the application waits: the launch
// queue's steps and the Terminal's answers come from it.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

// Asks the launch queue with `ask` (LaunchSession as the application calls
// it), then runs the event loop until the queue tells it is idle again.
void AndWait(const std::function<void()>& ask) {
    using TerminalAccess::LaunchState;
    TerminalAccess::LaunchQueue& queue = TerminalAccess::LaunchQueue::Instance();
    QEventLoop loop;
    const auto previous = queue.SetProgressWatcher([&](const TerminalAccess::LaunchProgress& progress) {
        if (progress.state == LaunchState::Idle) loop.quit();
    });
    ask();
    if (queue.Progress().state != LaunchState::Idle) {
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    queue.SetProgressWatcher(previous);
}

void LaunchAndWait(const fw::DictionaryRef& session, std::int64_t tabIndex, const fw::DictionaryRef& group) {
    AndWait([&] { TerminalAccess::LaunchSession(session, tabIndex, group); });
}

// A new tab as the application asks for it, and the Terminal's answer.
std::optional<fw::TerminalKeyDelivery> NewTabAndWait() {
    AndWait([] { TerminalAccess::PressTab(); });
    return TerminalAccess::LaunchQueue::Instance().LastNewTab();
}

// The settings of a Terminal that keeps to `folder`.
std::vector<std::string> TerminalSettings(const std::string& folder) {
    return {"XDG_RUNTIME_DIR=" + folder, "XDG_CONFIG_HOME=" + folder + "/config", "HOME=" + folder + "/home",
            "SHELL=/bin/sh", "QT_QPA_PLATFORM=offscreen"};
}

// Spawns `argv` with the environment of the benchmark's Terminal (or the
// `settings` given); its pid.
pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions = nullptr,
            std::vector<std::string> settings = {}) {
    if (settings.empty()) settings = TerminalSettings(gFolder);
    // The benchmark's own settings replace the inherited ones (the first
    // entry of a name is the one a program sees).
    std::vector<std::string> environment = settings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(settings.begin(), settings.end(),
                                          [&](const std::string& s) { return s.compare(0, name.size(), name) == 0; });
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> env;
    for (std::string& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> arg;
    for (std::string& a : args) arg.push_back(a.data());
    arg.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, arg[0], actions, nullptr, arg.data(), env.data()) != 0) return 0;
    return pid;
}

bool StartTerminal() {
    char pattern[] = "/tmp/marquell-bench-launch-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return false;
    gFolder = pattern;
    std::filesystem::create_directories(gFolder + "/home");
    gTerminal = Spawn({TerminalProgram()});
    if (gTerminal == 0) return false;
    fw::TerminalClient client(Options());
    return WaitUntil([&] { return client.IsServing(); }, std::chrono::seconds(30));
}

void StopTerminal() {
    if (gTerminal > 0) {
        try {
            fw::TerminalClient(Options()).Quit();
        } catch (const fw::RuntimeException&) {
            ::kill(gTerminal, SIGTERM);
        }
        int status = 0;
        ::waitpid(gTerminal, &status, 0);
    }
    std::error_code ignored;
    if (!gFolder.empty()) std::filesystem::remove_all(gFolder, ignored);
}

// A login /bin/sh that prints one line, read through a pipe.
void BM_ShellAlone(benchmark::State& state) {
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const pid_t pid = Spawn({"/bin/sh", "-l", "-c", "echo BM$((40+2))"}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string out;
        char buffer[256];
        ssize_t n;
        while (out.find("BM42") == std::string::npos && (n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ::close(fds[0]);
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        if (out.find("BM42") == std::string::npos) state.SkipWithError("the shell printed nothing");
    }
    gShellAloneMs = totalMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShellAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Why a launch gave no window: what a plain script gets from the Terminal.
std::string Diagnosis() {
    const fw::AppleScriptResult r =
        fw::AppleScript::RunText("tell application \"Terminal\"\rget windows\rend tell");
    return "the launch gave no window (the Terminal answers: " + (r.Usable() ? r.DisplayText() : r.Error()) + ")";
}

// Runs the launch script that opens a window and reads its result, not
// waiting for the shell.
void BM_LaunchScript(benchmark::State& state) {
    fw::TerminalClient client(Options());
    TerminalAccess::LaunchScriptParts parts;
    parts.title = "Bench";
    parts.command = "true";
    parts.activate = false;
    for (auto _ : state) {
        const fw::AppleScriptResult result =
            fw::AppleScript::RunText(TerminalAccess::TerminalInterface::BuildLaunchScript(parts));
        state.PauseTiming();
        const auto tab = TerminalAccess::TerminalInterface::ParseLaunchResult(result.DisplayText());
        if (!tab) {
            state.SkipWithError(("the launch script failed: " + result.Error()).c_str());
            return;
        }
        client.Close(fw::TerminalSpecifier::WindowId(tab->windowId));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// LaunchSession of a "Custom Command" session until its output shows in the tab.
void BM_LaunchRoundTrip(benchmark::State& state) {
    fw::TerminalClient client(Options());
    int n = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const std::string marker = "BM" + std::to_string(++n) + "_";
        auto session = std::make_shared<fw::Dictionary>();
        session->Set("Protocol", "Custom Command");
        session->Set("SessionLabel", "Bench");
        session->Set("CustomCommand", "echo " + marker + "$((40+2))");
        const auto start = Clock::now();
        LaunchAndWait(session, -1, nullptr);
        const auto launch = Globals::myTermInfos.empty() ? nullptr : Globals::myTermInfos.back();
        if (!launch || launch->ID().empty()) {
            state.SkipWithError(Diagnosis().c_str());
            return;
        }
        const auto tab = fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(std::stoll(launch->ID())));
        const bool shown = WaitUntil([&] { return client.Contents(tab).find(marker + "42") != std::string::npos; },
                                     std::chrono::seconds(30));
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the command's output never showed");
            return;
        }
        client.Close(tab);
        state.ResumeTiming();
    }
    const double meanMs = totalMs / static_cast<double>(state.iterations());
    state.counters["shell_ms"] = gShellAloneMs;
    state.counters["system_ms"] = meanMs - gShellAloneMs;
}
BENCHMARK(BM_LaunchRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// A session whose command prints `marker` followed by 42.
fw::DictionaryRef EchoSession(const std::string& marker) {
    auto session = std::make_shared<fw::Dictionary>();
    session->Set("Protocol", "Custom Command");
    session->Set("SessionLabel", "Bench");
    session->Set("CustomCommand", "echo " + marker + "$((40+2))");
    return session;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The desktop a Terminal of the benchmark's own draws on: the X server of
// the benchmarks that run the whole application, with its window manager
// (openbox), which a user's desktop has and which answers the window's
// activation and titles, and the tray host; null with the reason when it
// cannot be made.
const bench_desktops::Desktop* DesktopWithWindowManager(std::string& problem) {
    const bench_desktops::Desktop& desktop = bench_desktops::DesktopOf(bench_desktops::DesktopKind::XWithTrayHost);
    problem = desktop.Problem();
    return problem.empty() ? &desktop : nullptr;
}

// A Terminal of its own (private folders), for the benchmarks that need a
// fresh one; offscreen, or on `desktop`.
struct PrivateTerminal {
    std::string folder;
    pid_t pid = 0;

    bool Start(const bench_desktops::Desktop* desktop = nullptr) {
        char pattern[] = "/tmp/marquell-bench-terminal-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return false;
        folder = pattern;
        std::filesystem::create_directories(folder + "/home");
        std::vector<std::string> settings = TerminalSettings(folder);
        if (desktop != nullptr) {
            settings.erase(std::remove(settings.begin(), settings.end(), "QT_QPA_PLATFORM=offscreen"), settings.end());
            for (const auto& [name, value] : desktop->Environment()) settings.push_back(name + "=" + value);
        }
        pid = Spawn({TerminalProgram()}, nullptr, settings);
        if (pid == 0) return false;
        fw::TerminalClient client(Options());
        return WaitUntil([&] { return client.IsServing(); }, std::chrono::seconds(30));
    }
    fw::TerminalClientOptions Options() const {
        fw::TerminalClientOptions options;
        options.socketPath = folder + "/marquell-terminal.sock";
        options.startIfNotRunning = false;
        return options;
    }
    void Stop() {
        if (pid > 0) {
            try {
                fw::TerminalClient(Options()).Quit();
            } catch (const fw::RuntimeException&) {
                ::kill(pid, SIGTERM);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            pid = 0;
        }
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
        folder.clear();
    }
    ~PrivateTerminal() { Stop(); }
};

// The cold start: the Terminal is not running; the launch starts it (as the
// application does) and the time runs until the command's output shows.
void BM_LaunchColdStart(benchmark::State& state) {
    const fw::TerminalClientOptions warm = fw::AppleScript::DefaultClientOptions();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        char pattern[] = "/tmp/marquell-bench-cold-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            state.SkipWithError("no folder");
            break;
        }
        const std::string folder = pattern;
        std::filesystem::create_directories(folder + "/home");
        // The started Terminal inherits these.
        for (const std::string& setting : TerminalSettings(folder)) {
            const std::size_t eq = setting.find('=');
            ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
        }
        fw::TerminalClientOptions options;
        options.socketPath = folder + "/marquell-terminal.sock";
        options.startIfNotRunning = true;
        options.executable = TerminalProgram();
        fw::AppleScript::SetDefaultClientOptions(options);
        const std::string marker = "COLD" + std::to_string(++n) + "_";
        state.ResumeTiming();

        LaunchAndWait(EchoSession(marker), -1, nullptr);
        const auto launch = Globals::myTermInfos.empty() ? nullptr : Globals::myTermInfos.back();
        bool shown = false;
        fw::TerminalClientOptions reader = options;
        reader.startIfNotRunning = false;
        fw::TerminalClient client(reader);
        if (launch && !launch->ID().empty()) {
            const auto tab = fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(std::stoll(launch->ID())));
            shown = WaitUntil([&] { return client.Contents(tab).find(marker + "42") != std::string::npos; },
                              std::chrono::seconds(30));
        }

        state.PauseTiming();
        try {
            client.Quit();
        } catch (const fw::RuntimeException&) {
        }
        client.Disconnect();
        WaitUntil([&] { return !client.IsServing(); }, std::chrono::seconds(10));
        Globals::myTermInfos.clear();
        fw::AppleScript::SetDefaultClientOptions(warm);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        if (!shown) {
            state.SkipWithError("the cold launch's output never showed");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchColdStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A tabbed group of `state.range(0)` sessions in a fresh Terminal: the time
// until every tab shows its command's output, and each tab's own cost (its
// new-tab key press and its launch). Counters: tab 5's and the last tab's
// cost (medians over the iterations) and their ratio; the time until the
// last tab's launch returned (the whole group launched) and until every tab
// showed its output; the median cost of a
// tab of the first half and of the second half (every tab of every
// iteration, the first left out) and their ratio, which a busy machine moves
// less than a single tab's.
void BM_TabbedGroup(benchmark::State& state) {
    const int tabs = static_cast<int>(state.range(0));
    const fw::TerminalClientOptions shared = fw::AppleScript::DefaultClientOptions();
    const bench_desktops::Desktop* desktop = nullptr;
    if (state.range(1) == static_cast<int>(bench_desktops::DesktopKind::XWithTrayHost)) {
        std::string problem;
        desktop = DesktopWithWindowManager(problem);
        if (desktop == nullptr) {
            state.SkipWithError(("no desktop: " + problem).c_str());
            for (auto _ : state) {
            }
            return;
        }
    }
    std::vector<double> fifth, last, totals, launched, firstHalf, secondHalf;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PrivateTerminal terminal;
        if (!terminal.Start(desktop)) {
            state.SkipWithError("the Terminal did not start");
            break;
        }
        fw::AppleScript::SetDefaultClientOptions(terminal.Options());
        fw::TerminalClient client(terminal.Options());
        auto group = std::make_shared<fw::Dictionary>();
        ++run;
        state.ResumeTiming();

        const auto start = Clock::now();
        std::vector<double> costs;
        bool ok = true;
        for (int i = 0; i < tabs && ok; ++i) {
            const auto tabStart = Clock::now();
            if (i > 0) ok = NewTabAndWait() == fw::TerminalKeyDelivery::Delivered;
            LaunchAndWait(EchoSession("G" + std::to_string(run) + "T" + std::to_string(i) + "_"), i,
                                          group);
            costs.push_back(MsSince(tabStart));
        }
        const double launchedAll = MsSince(start);
        const std::string window = TerminalAccess::TabbedWindowID();
        ok = ok && !window.empty();
        for (int i = 0; i < tabs && ok; ++i) {
            const auto tab = fw::TerminalSpecifier::Tab(i + 1, fw::TerminalSpecifier::WindowId(std::stoll(window)));
            const std::string marker = "G" + std::to_string(run) + "T" + std::to_string(i) + "_42";
            ok = WaitUntil([&] { return client.Contents(tab).find(marker) != std::string::npos; },
                           std::chrono::seconds(30));
        }
        const double total = MsSince(start);

        state.PauseTiming();
        client.Disconnect();
        Globals::myTermInfos.clear();
        fw::AppleScript::SetDefaultClientOptions(shared);
        terminal.Stop();
        if (!ok) {
            state.SkipWithError("a tab of the group never showed its output");
            break;
        }
        totals.push_back(total);
        launched.push_back(launchedAll);
        fifth.push_back(costs[std::min<std::size_t>(4, costs.size() - 1)]);
        last.push_back(costs.back());
        // Every tab of each half (the first launch, which opens the window,
        // left out): one slow tab moves a median little.
        const auto middle = costs.begin() + static_cast<std::ptrdiff_t>(costs.size() / 2);
        firstHalf.insert(firstHalf.end(), costs.begin() + 1, middle);
        secondHalf.insert(secondHalf.end(), middle, costs.end());
        state.ResumeTiming();
    }
    state.counters["all_shown_ms"] = Median(totals);
    state.counters["group_launched_ms"] = Median(launched);
    state.counters["tab5_ms"] = Median(fifth);
    state.counters["last_tab_ms"] = Median(last);
    state.counters["last_over_tab5"] = Median(fifth) > 0 ? Median(last) / Median(fifth) : 0;
    state.counters["first_half_tab_ms"] = Median(firstHalf);
    state.counters["second_half_tab_ms"] = Median(secondHalf);
    state.counters["second_over_first_half"] = Median(firstHalf) > 0 ? Median(secondHalf) / Median(firstHalf) : 0;
}
// Nine groups a round: a single tab's cost on a shared machine varies by a
// third from group to group, and a median of three moved the ratios more
// than the growth does. Arguments: the tabs, the desktop (0 offscreen, 2 an
// X server with a window manager and the tray host).
BENCHMARK(BM_TabbedGroup)
    ->ArgNames({"tabs", "desktop"})
    ->Args({10, 0})
    ->Args({50, 0})
    ->Args({50, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

// One request the Terminal answers with an error (no such window) beside one
// it answers (the count of windows), each a full round trip on the socket.
void BM_ReplyError(benchmark::State& state) {
    fw::TerminalClient client(Options());
    fw::TerminalRequest request;
    request.verb = fw::TerminalVerb::Get;
    request.target = fw::TerminalSpecifier::WindowId(987654321);
    request.property = fw::TerminalProperty::Bounds;
    for (auto _ : state) {
        const fw::TerminalReply reply = client.Send(request);
        if (reply.ok) {
            state.SkipWithError("the Terminal answered a request for a missing window");
            return;
        }
    }
}
BENCHMARK(BM_ReplyError)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.3);

void BM_ReplySuccess(benchmark::State& state) {
    fw::TerminalClient client(Options());
    fw::TerminalRequest request;
    request.verb = fw::TerminalVerb::Get;
    request.target = fw::TerminalSpecifier::EveryWindow();
    request.property = fw::TerminalProperty::Count;
    for (auto _ : state) {
        if (!client.Send(request).ok) {
            state.SkipWithError("the Terminal refused to count its windows");
            return;
        }
    }
}
BENCHMARK(BM_ReplySuccess)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.3);

// Waits until the memory of `pid` has not changed for half a second (at most `limit`).
double SettledMiB(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    double last = ResidentMiB(pid);
    auto stableSince = Clock::now();
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double now = ResidentMiB(pid);
        if (now != last) {
            last = now;
            stableSince = Clock::now();
        } else if (Clock::now() - stableSince >= std::chrono::milliseconds(500)) {
            break;
        }
    }
    return last;
}

constexpr int kMemoryTabs = 10;
constexpr int kMemoryLines = 10500;  // more than the 10,000 lines a tab keeps
const std::string kFillCommand = "seq -f 'line %g: the quick brown fox jumps over the lazy dog' " +
                                 std::to_string(kMemoryLines);

// The Terminal with 10 tabs whose scrollback is full.
void BM_MemoryTenFullTabs(benchmark::State& state) {
    for (auto _ : state) {
        PrivateTerminal terminal;
        if (!terminal.Start()) {
            state.SkipWithError("the Terminal did not start");
            return;
        }
        fw::TerminalClient client(terminal.Options());
        const double idle = SettledMiB(terminal.pid, std::chrono::seconds(5));
        const fw::TerminalTabRef first = client.DoScript(kFillCommand);
        const auto window = fw::TerminalSpecifier::WindowId(first.windowId);
        for (int i = 1; i < kMemoryTabs; ++i) {
            client.Activate();
            if (client.PressKey("t", fw::kTerminalCommand) != fw::TerminalKeyDelivery::Delivered) {
                state.SkipWithError("no new tab");
                return;
            }
            client.DoScript(kFillCommand, fw::TerminalSpecifier::Tab(i + 1, window));
        }
        const std::string end = "line " + std::to_string(kMemoryLines) + ":";
        for (int i = 0; i < kMemoryTabs; ++i) {
            const auto tab = fw::TerminalSpecifier::Tab(i + 1, window);
            if (!WaitUntil([&] { return client.Contents(tab).find(end) != std::string::npos; },
                           std::chrono::seconds(60))) {
                state.SkipWithError("a tab never showed its whole output");
                return;
            }
        }
        const double full = SettledMiB(terminal.pid, std::chrono::seconds(10));
        state.counters["rss_mb"] = full;
        state.counters["idle_rss_mb"] = idle;
        state.counters["per_tab_mb"] = (full - idle) / kMemoryTabs;
        client.Disconnect();
    }
}
BENCHMARK(BM_MemoryTenFullTabs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The peer: urxvt's daemon with 10 windows of 80x24 with a 10,000-line
// scrollback, each filled the same way.
void BM_MemoryTenFullTabs_Urxvt(benchmark::State& state) {
    const char* display = std::getenv("MARQUELL_PEER_DISPLAY");
    if (display == nullptr || display[0] == '\0' || std::system("command -v urxvtd >/dev/null 2>&1") != 0) {
        state.SkipWithError("peer skipped: urxvt (rxvt-unicode) or an X display for it is missing");
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) {
        char pattern[] = "/tmp/marquell-bench-urxvt-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        const std::string folder = pattern;
        const std::vector<std::string> settings = {"RXVT_SOCKET=" + folder + "/urxvt.sock",
                                                   std::string("DISPLAY=") + display, "HOME=" + folder};
        const pid_t daemon = Spawn({"urxvtd", "-q"}, nullptr, settings);
        WaitUntil([&] { return std::filesystem::exists(folder + "/urxvt.sock"); }, std::chrono::seconds(10));
        const double idle = SettledMiB(daemon, std::chrono::seconds(5));
        for (int i = 0; i < kMemoryTabs; ++i) {
            const pid_t client = Spawn({"urxvtc", "-sl", "10000", "-geometry", "80x24", "-e", "sh", "-c",
                                        kFillCommand + "; exec sleep 600"},
                                       nullptr, settings);
            int status = 0;
            if (client > 0) ::waitpid(client, &status, 0);
        }
        const double full = SettledMiB(daemon, std::chrono::seconds(20));
        state.counters["rss_mb"] = full;
        state.counters["idle_rss_mb"] = idle;
        state.counters["per_tab_mb"] = (full - idle) / kMemoryTabs;
        ::kill(daemon, SIGTERM);
        int status = 0;
        ::waitpid(daemon, &status, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}
BENCHMARK(BM_MemoryTenFullTabs_Urxvt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    // The launches run from an event loop, as in the application.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!StartTerminal()) {
        std::fprintf(stderr, "bench_launch: the Terminal (%s) did not start\n", TerminalProgram().c_str());
        StopTerminal();
        return 1;
    }
    fw::AppleScript::SetDefaultClientOptions(Options());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Globals::myTermInfos.clear();
    StopTerminal();
    bench_desktops::EndDesktops();
    return 0;
}
