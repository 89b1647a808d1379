// Times a tabbed group's launch from outside the running application and the
// Terminal (scripts/time-actions.sh):
//   tab_timer watch <pid> <tabs> <before k> <after k> <quiet ms> <limit s> <command...>
//   tab_timer select <tab>
//   tab_timer quit <limit s>
// watch: reads the Terminal's windows through its socket (the Terminal need
// not run yet: the launch may start it), runs the command (the user's click
// on Launch), and polls about every millisecond: the list of windows until a
// new one is in front (one that closes again, the window a Terminal opens at
// its start, does not count), then that window's count of tabs, noting when
// each tab appears (the reply that first counts it). With
// every one of the <tabs> tabs there it reads each tab's contents until tab k
// shows "<before k><k><after k>" (its command's output, which its typed
// command line does not hold), then, asking the Terminal nothing more, waits
// until the main threads of the application (process <pid>) and of the
// Terminal (the process serving the socket, SO_PEERCRED) have both stood
// still (less than 1 ms more CPU time, /proc/PID/task/PID/schedstat) for
// <quiet ms>. Then it measures what its own requests cost the Terminal's
// main thread (200 counts of tabs and 200 readings of a tab's contents, back
// to back, read from its CPU time), checks that the window still has <tabs>
// tabs, and prints three lines:
//   figures <last tab ms> <all shown ms> <idle ms> <tab 5 ms> <last ms> <last/tab 5>
//           <first half ms> <second half ms> <second/first> <Terminal ms> <Terminal tabs ms>
//           <application ms> <window ms> <requests> <requests' cost ms>
//   intervals <tab 2 ms> ... <tab N ms>
//   requests <counts> <contents> <µs per count> <µs per contents>
// (the first on one line). Wall times from just before the command: until the
// last tab appeared, until every tab showed its output, until both threads'
// last work, until the window (tab 1) appeared. A tab's interval is the time
// from tab k-1's appearance to tab k's; tab 5's and the last one's, their
// ratio, the median of the first half's and the second half's intervals
// (tab 1, which opens the window, left out: tabs 2 to N/2 and N/2+1 to N)
// and their ratio. CPU times of the main threads until their last work:
// the Terminal's from the command on (from its start when the launch started
// it), the Terminal's from tab 1's appearance on, the application's. The
// requests sent while watching (lists of windows and counts of tabs, then
// contents readings), each's cost on the Terminal's main thread (a count's
// standing for a list's) and so their cost in all.
// select: selects tab <tab> of the front window (its row of tabs scrolls to
// show it), for a screenshot of the group's first tabs.
// quit: asks the Terminal to quit (its windows close without asking) and
// waits until its process has gone; nothing to do when it does not run.
// Exits with 1 and a line on standard error when the command fails, a
// process ends, a tab is missing or something does not happen within
// <limit s>.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MainThreadCpu.h"
#include "common/SocketServer.h"
#include "platform/scripting/AppleScript.h"
#include "platform/scripting/TerminalScripting.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench_support::MainThreadCpu;
constexpr std::chrono::milliseconds kPoll{1};
constexpr long long kWorkCpu = 1000000;  // ns: less than 1 ms more of CPU time is standing still
constexpr int kCostSamples = 200;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "tab_timer: %s\n", why.c_str());
    std::exit(1);
}

// Whether the process has gone (or only its exit status is left).
bool Gone(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');  // "pid (name) state ..."
    return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

fw::TerminalClientOptions ClientOptions() {
    fw::TerminalClientOptions options = fw::AppleScript::DefaultClientOptions();
    options.startIfNotRunning = false;  // the launch starts the Terminal, never this watch
    options.replyTimeout = std::chrono::seconds(10);
    return options;
}

std::string SocketPath(const fw::TerminalClientOptions& options) {
    return options.socketPath.empty() ? fw::TerminalSocketPath() : options.socketPath;
}

// One main thread watched until it stands still: its last work (a rise of
// at least kWorkCpu since the work before) and the CPU time then.
class Stillness {
public:
    Stillness(pid_t pid, long long cpu, Clock::time_point now) : pid_(pid), markCpu_(cpu), markAt_(now) {}
    // Reads the thread's CPU time; false when the process has gone.
    bool Update(Clock::time_point now) {
        cpu_ = MainThreadCpu(pid_);
        if (cpu_ < 0) return false;
        if (cpu_ - markCpu_ >= kWorkCpu) {
            markCpu_ = cpu_;
            markAt_ = now;
        }
        return true;
    }
    bool Still(Clock::time_point now, std::chrono::milliseconds quiet) const {
        return now - markAt_ >= quiet && cpu_ - markCpu_ < kWorkCpu;
    }
    long long LastWorkCpu() const { return markCpu_; }
    Clock::time_point LastWork() const { return markAt_; }

private:
    pid_t pid_;
    long long cpu_ = 0;
    long long markCpu_;
    Clock::time_point markAt_;
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

int Select(int tab) {
    fw::TerminalClient client(ClientOptions());
    try {
        client.Set(fw::TerminalSpecifier::Tab(tab, fw::TerminalSpecifier::Window(1)), fw::TerminalProperty::Selected,
                   fw::TerminalValue::Boolean(true));
    } catch (const fw::RuntimeException& error) {
        Fail("tab " + std::to_string(tab) + " of the front window was not selected: " + error.Message());
    }
    return 0;
}

int Quit(std::chrono::seconds limit) {
    const fw::TerminalClientOptions options = ClientOptions();
    const pid_t terminal = testing_support::SocketServerPid(SocketPath(options));
    if (terminal == 0) return 0;
    fw::TerminalClient client(options);
    try {
        client.Quit();
    } catch (const fw::RuntimeException& error) {
        Fail("the Terminal did not quit: " + error.Message());
    }
    const Clock::time_point deadline = Clock::now() + limit;
    while (!Gone(terminal)) {
        if (Clock::now() > deadline) Fail("the Terminal (process " + std::to_string(terminal) + ") had not ended");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

int Watch(pid_t app, int tabs, const std::string& before, const std::string& after, std::chrono::milliseconds quiet,
          std::chrono::seconds limit, char** command) {
    const fw::TerminalClientOptions options = ClientOptions();
    fw::TerminalClient client(options);
    std::set<std::int64_t> known;  // windows that are not the group's
    if (testing_support::SocketServerPid(SocketPath(options)) != 0) {
        const std::vector<std::int64_t> before = client.Windows();
        known.insert(before.begin(), before.end());
    }
    pid_t terminal = testing_support::SocketServerPid(SocketPath(options));
    const long long terminalCpu0 = terminal != 0 ? MainThreadCpu(terminal) : 0;  // a Terminal started later: from 0
    const long long appCpu0 = MainThreadCpu(app);
    if (appCpu0 < 0) Fail("no process " + std::to_string(app));

    const Clock::time_point t0 = Clock::now();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(command[0], command);
        ::_exit(127);
    }
    if (child < 0) Fail("the command could not be started");
    bool commandDone = false;
    const auto checkCommand = [&] {
        int status = 0;
        if (commandDone || ::waitpid(child, &status, WNOHANG) != child) return;
        commandDone = true;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(std::string("the command ") + command[0] + " failed");
    };
    const Clock::time_point deadline = t0 + limit;
    const auto pause = [&](const char* waitingFor) {
        checkCommand();
        if (Clock::now() > deadline) Fail(std::string(waitingFor) + " within " + std::to_string(limit.count()) + " s");
        if (MainThreadCpu(app) < 0) Fail("the application (process " + std::to_string(app) + ") has ended");
        std::this_thread::sleep_for(kPoll);
    };
    long counts = 0, readings = 0;

    // The group's window, with tab 1 when it appears: a new window comes to
    // the front. A Terminal that the launch starts opens a window of its own,
    // which the launch closes before it opens the group's: a window that
    // closes is not the group's, and the next new one is looked for.
    std::int64_t window = 0;
    std::vector<Clock::time_point> appeared;  // tab k at appeared[k - 1]
    long long terminalCpuAtTab1 = 0;
    while (static_cast<int>(appeared.size()) < tabs) {
        if (window == 0) {
            std::vector<std::int64_t> windows;
            try {
                windows = client.Windows();
                ++counts;
            } catch (const fw::TerminalUnavailableException&) {  // not started yet
            }
            if (!windows.empty() && known.count(windows.front()) == 0) {
                window = windows.front();
                appeared.assign(1, Clock::now());
                if (terminal == 0) terminal = testing_support::SocketServerPid(SocketPath(options));
                if (terminal == 0) Fail("no process serves the Terminal's socket");
                terminalCpuAtTab1 = MainThreadCpu(terminal);
                continue;
            }
            pause("no new Terminal window opened");
            continue;
        }
        pause("the group's tabs did not all appear");
        std::int64_t count = 0;
        try {
            count = client.Count(fw::TerminalSpecifier::TabsOf(fw::TerminalSpecifier::WindowId(window)));
            ++counts;
        } catch (const fw::TerminalScriptException&) {  // the window closed: not the group's
            ++counts;
            known.insert(window);
            window = 0;
            appeared.clear();
            continue;
        }
        const Clock::time_point now = Clock::now();
        while (static_cast<std::int64_t>(appeared.size()) < std::min<std::int64_t>(count, tabs)) appeared.push_back(now);
    }
    const fw::TerminalSpecifier front = fw::TerminalSpecifier::WindowId(window);

    // Each tab's output.
    std::vector<bool> shown(static_cast<std::size_t>(tabs), false);
    for (int left = tabs; left > 0;) {
        for (int k = 1; k <= tabs; ++k) {
            if (shown[static_cast<std::size_t>(k - 1)]) continue;
            std::string contents;
            try {
                contents = client.Contents(fw::TerminalSpecifier::Tab(k, front));
            } catch (const fw::RuntimeException& error) {
                Fail("tab " + std::to_string(k) + "'s contents could not be read: " + error.Message());
            }
            ++readings;
            if (contents.find(before + std::to_string(k) + after) == std::string::npos) break;  // in order: wait for it
            shown[static_cast<std::size_t>(k - 1)] = true;
            --left;
        }
        if (left > 0) pause("the tabs did not all show their command's output");
    }
    const Clock::time_point allShown = Clock::now();

    // Both main threads still, the Terminal asked nothing meanwhile.
    Stillness appWork(app, appCpu0, t0), terminalWork(terminal, terminalCpu0, t0);
    for (;;) {
        pause("the application and the Terminal were not idle");
        const Clock::time_point now = Clock::now();
        if (!appWork.Update(now)) Fail("the application (process " + std::to_string(app) + ") has ended");
        if (!terminalWork.Update(now)) Fail("the Terminal (process " + std::to_string(terminal) + ") has ended");
        if (commandDone && appWork.Still(now, quiet) && terminalWork.Still(now, quiet)) break;
    }

    // What one request of each kind costs the Terminal's main thread.
    const auto costUs = [&](const auto& request) {
        const long long from = MainThreadCpu(terminal);
        for (int i = 0; i < kCostSamples; ++i) request();
        return static_cast<double>(MainThreadCpu(terminal) - from) / 1e3 / kCostSamples;
    };
    const double countUs = costUs([&] { client.Count(fw::TerminalSpecifier::TabsOf(front)); });
    const double contentsUs = costUs([&] { client.Contents(fw::TerminalSpecifier::Tab(1, front)); });
    const std::int64_t tabsNow = client.Count(fw::TerminalSpecifier::TabsOf(front));
    if (tabsNow != tabs) {
        Fail("the window has " + std::to_string(tabsNow) + " tabs, not " + std::to_string(tabs));
    }

    std::vector<double> intervals;
    for (std::size_t k = 1; k < appeared.size(); ++k) intervals.push_back(Ms(appeared[k] - appeared[k - 1]));
    const std::size_t middle = static_cast<std::size_t>(tabs) / 2;  // tabs 2..middle, middle+1..N
    const std::vector<double> firstHalf(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(middle - 1));
    const std::vector<double> secondHalf(intervals.begin() + static_cast<std::ptrdiff_t>(middle - 1), intervals.end());
    const double tab5 = intervals[std::min<std::size_t>(3, intervals.size() - 1)];
    const double last = intervals.back();
    const Clock::time_point idleAt = std::max(appWork.LastWork(), terminalWork.LastWork());
    std::printf("figures %.0f %.0f %.0f %.1f %.1f %.2f %.1f %.1f %.2f %.0f %.0f %.0f %.0f %ld %.1f\n",
                Ms(appeared.back() - t0), Ms(allShown - t0), Ms(idleAt - t0), tab5, last, Ratio(last, tab5),
                Median(firstHalf), Median(secondHalf), Ratio(Median(secondHalf), Median(firstHalf)),
                static_cast<double>(terminalWork.LastWorkCpu() - terminalCpu0) / 1e6,
                static_cast<double>(terminalWork.LastWorkCpu() - terminalCpuAtTab1) / 1e6,
                static_cast<double>(appWork.LastWorkCpu() - appCpu0) / 1e6, Ms(appeared.front() - t0), counts + readings,
                (static_cast<double>(counts) * countUs + static_cast<double>(readings) * contentsUs) / 1e3);
    std::printf("intervals");
    for (const double interval : intervals) std::printf(" %.1f", interval);
    std::printf("\nrequests %ld %ld %.0f %.0f\n", counts, readings, countUs, contentsUs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "quit" && argc == 3) return Quit(std::chrono::seconds(std::atoi(argv[2])));
    if (mode == "select" && argc == 3 && std::atoi(argv[2]) > 0) return Select(std::atoi(argv[2]));
    if (mode == "watch" && argc >= 9 && std::atoi(argv[2]) > 0 && std::atoi(argv[3]) >= 4) {
        try {
            return Watch(static_cast<pid_t>(std::atoi(argv[2])), std::atoi(argv[3]), argv[4], argv[5],
                         std::chrono::milliseconds(std::atoi(argv[6])), std::chrono::seconds(std::atoi(argv[7])),
                         argv + 8);
        } catch (const fw::RuntimeException& error) {
            Fail("the Terminal's answer: " + error.Message());
        }
    }
    std::fprintf(stderr,
                 "usage: tab_timer watch <pid> <tabs> <before k> <after k> <quiet ms> <limit s> <command...>\n"
                 "       tab_timer select <tab>\n"
                 "       tab_timer quit <limit s>\n");
    return 2;
}
