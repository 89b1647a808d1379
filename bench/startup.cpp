// The application's start as a user starts it: the program exec'd (the
// installed one, MARQUELL_START_PROGRAM, as scripts/bench.sh and
// scripts/bench-against.sh install it; else the one built beside this
// benchmark), dynamically linked and loaded afresh, with a preferences file of
// 5,000, 50,000 or 200,000 sessions (about 115 MB) prepared in a private
// configuration folder (PreparedSessions.h), on an X server of the
// benchmark's own with openbox (desktop:1), and with xfce4-panel holding its
// system tray on a D-Bus session of the benchmark's own (desktop:2), whose
// reading of the status item's menu is part of the start (Desktops.h).
//
// It is watched from outside, as the user sees it: the X server tells when
// the window manager maps the frame of the sessions window ("Marquell 3", of
// the started process), and the main thread's CPU time
// (/proc/PID/task/PID/schedstat, every 2 ms) tells its work (at least 1 ms
// of CPU time within 100 ms; a timer's tick of a fraction of a millisecond is
// none): the start is idle once the window has shown and no work has come
// for 400 ms; the time is the wall time from the
// exec until that work ended. The watch goes on until 3 s after the window
// showed, and what the main thread did after the start's work had ended
// (late_ms, in late_runs stretches of at least 1 ms) is work a user meets
// after the start looked done.
//
// Counters: shown_ms, the wall time until the sessions window was mapped;
// cpu_ms, the main thread's CPU time until idle; queued_ms, its time ready
// to run but waiting for a processor until then (what the machine's load
// adds); late_ms and late_runs;
// load, the load average (1 minute) when the benchmark began. With
// MARQUELL_BENCH_TRACE set, each start's figures and when each late stretch
// came go to standard error. Goals, on the
// desktop with the tray host: idle within 0.6 s with 50,000 sessions and
// within 2.0 s with 200,000.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "Desktops.h"
#include "PreparedSessions.h"
#include "support/MainThreadCpu.h"

// (Xlib's macros, Status and Bool among them, after Qt's headers.)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using prepared_sessions::Clock;
using prepared_sessions::PreparedFolder;
using namespace bench_desktops;

constexpr std::chrono::seconds kLimit{300};
constexpr std::chrono::milliseconds kPoll{2};
constexpr std::chrono::milliseconds kQuiet{400};
// The watch after the window showed, for work that comes late.
constexpr std::chrono::seconds kWatchAfterShown{3};
// Less than this much more CPU time within kWorkWindow is standing still.
constexpr long long kWorkCpuNs = 1000000;
constexpr std::chrono::milliseconds kWorkWindow{100};
// Work apart by at least this much is two stretches.
constexpr std::chrono::milliseconds kStretchPause{100};
constexpr const char* kWindowTitle = "Marquell 3";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The program started: MARQUELL_START_PROGRAM, else the build's own.
std::string StartedProgram() {
    const char* installed = std::getenv("MARQUELL_START_PROGRAM");
    if (installed != nullptr && *installed != '\0') return installed;
    return MARQUELL_BUILT_PROGRAM;
}

// The X server of a desktop as the benchmark watches it: the windows the
// window manager maps on the root window (its frames) and what they hold.
class ScreenWatch {
public:
    explicit ScreenWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_ == nullptr) return;
        root_ = DefaultRootWindow(display_);
        pid_ = XInternAtom(display_, "_NET_WM_PID", False);
        name_ = XInternAtom(display_, "_NET_WM_NAME", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~ScreenWatch() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool Open() const { return display_ != nullptr; }

    // Reads the events that came; whether a window titled `title` of the
    // process `process` was mapped among them (its frame, or itself where
    // nothing frames it).
    bool Mapped(pid_t process, const char* title) {
        bool found = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != MapNotify || event.xmap.event != root_ || event.xmap.override_redirect) continue;
            if (!found && Holds(event.xmap.window, process, title, 0)) found = true;
        }
        return found;
    }

private:
    // Whether `window` or a window inside it (as deep as a frame holds its
    // client) is `title` of `process`.
    bool Holds(Window window, pid_t process, const char* title, int depth) {
        if (Cardinal(window, pid_) == static_cast<long>(process) && Text(window, name_, utf8_) == title) return true;
        if (depth >= 3) return false;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) found = Holds(children[i], process, title, depth + 1);
        if (children != nullptr) XFree(children);
        return found;
    }
    long Cardinal(Window window, Atom property) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left,
                               &data) == Success &&
            data != nullptr && items == 1 && format == 32) {
            value = *reinterpret_cast<long*>(data);
        }
        if (data != nullptr) XFree(data);
        return value;
    }
    std::string Text(Window window, Atom property, Atom kind) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display_, window, property, 0, 256, False, kind, &type, &format, &items, &left, &data) ==
                Success &&
            data != nullptr && format == 8) {
            text.assign(reinterpret_cast<const char*>(data), items);
        }
        if (data != nullptr) XFree(data);
        return text;
    }

    Display* display_;
    Window root_ = 0;
    Atom pid_ = 0, name_ = 0, utf8_ = 0;
};

// One start, as watched: when the window showed and the work ended (from
// the exec), the main thread's CPU time until then, and what came late.
struct Start {
    bool idle = false;
    std::string problem;
    double shownMs = 0;
    double idleMs = 0;
    double cpuMs = 0;
    double queuedMs = 0;
    double lateMs = 0;
    int lateRuns = 0;
};

// The main thread's work as the 2 ms polls read it. Work is at least
// kWorkCpuNs of CPU time within kWorkWindow (a timer's tick of a fraction of
// a millisecond now and then is none, however many add up); it ended at the
// last poll that found the CPU time grown. After `Close` what follows is late.
class WorkWatch {
public:
    explicit WorkWatch(Clock::time_point start) : markAt_(start) { recent_.push_back({start, 0, 0}); }

    void Read(Clock::time_point now, long long cpu, long long queued) {
        const bool grown = cpu > recent_.back().cpu;
        recent_.push_back({now, cpu, queued});
        if (grown) risen_ = recent_.back();
        while (recent_.size() > 2 && now - recent_[1].at >= kWorkWindow) recent_.pop_front();
        if (cpu - recent_.front().cpu < kWorkCpuNs || risen_.at <= markAt_) return;
        if (closed_ && (lateRuns_ == 0 || risen_.at - markAt_ >= kStretchPause)) {
            ++lateRuns_;
            lateStarts_.push_back(risen_.at);
        }
        markAt_ = risen_.at;
        mark_ = risen_;
    }
    // Whether the work has stood still for kQuiet at `now`.
    bool Still(Clock::time_point now) const { return now - markAt_ >= kQuiet; }
    // The start's work is over: what follows is late.
    void Close() {
        closed_ = true;
        end_ = mark_;
    }
    Clock::time_point EndAt() const { return end_.at; }
    long long EndCpu() const { return end_.cpu; }
    // The time the main thread waited for a processor until the work's end.
    long long EndQueued() const { return end_.queued; }
    int LateRuns() const { return lateRuns_; }
    // When each stretch of late work was first seen.
    const std::vector<Clock::time_point>& LateStarts() const { return lateStarts_; }

private:
    struct Sample {
        Clock::time_point at;
        long long cpu = 0;
        long long queued = 0;
    };
    // The polls of the last kWorkWindow, and the one before them.
    std::deque<Sample> recent_;
    // The last poll that found the CPU time grown, and the work's end.
    Sample risen_{}, mark_{}, end_{};
    Clock::time_point markAt_;
    bool closed_ = false;
    int lateRuns_ = 0;
    std::vector<Clock::time_point> lateStarts_;
};

Start StartOnce(const std::filesystem::path& folder, const Desktop& desktop) {
    Start result;
    auto environment = desktop.Environment();
    std::string display;
    for (const auto& [name, value] : environment) {
        if (name == "DISPLAY") display = value;
    }
    const std::filesystem::path home = prepared_sessions::PreparedRoot() / "home";
    std::filesystem::create_directories(home / "cache");
    environment.emplace_back("XDG_CONFIG_HOME", folder.string());
    environment.emplace_back("HOME", home.string());
    environment.emplace_back("XDG_CACHE_HOME", (home / "cache").string());
    ScreenWatch screen(display);
    if (!screen.Open()) {
        result.problem = "the benchmark could not open the display " + display;
        return result;
    }

    const Clock::time_point start = Clock::now();
    auto program = std::make_unique<Program>(std::vector<std::string>{StartedProgram()}, environment);
    const pid_t pid = program->Pid();
    long long cpu = 0;
    WorkWatch work(start);
    bool shown = false;
    Clock::time_point shownAt{};
    for (;;) {
        std::this_thread::sleep_for(kPoll);
        const Clock::time_point now = Clock::now();
        const bench_support::ThreadSchedule schedule = bench_support::MainThreadSchedule(pid);
        cpu = schedule.cpu;
        if (cpu < 0 || !program->Running()) {
            result.problem = "the application ended during its start";
            return result;
        }
        work.Read(now, cpu, schedule.queued);
        if (!shown && screen.Mapped(pid, kWindowTitle)) {
            shown = true;
            shownAt = now;
        }
        if (!result.idle && shown && work.Still(now)) {
            result.idle = true;
            work.Close();
        }
        if (result.idle && now - shownAt >= kWatchAfterShown && work.Still(now)) break;
        if (now - start > kLimit) {
            result.problem = shown ? "the application was not idle within the limit"
                                   : "the sessions window did not show within the limit";
            return result;
        }
    }
    result.shownMs = Ms(shownAt - start);
    result.idleMs = Ms(work.EndAt() - start);
    result.cpuMs = static_cast<double>(work.EndCpu()) / 1e6;
    result.queuedMs = static_cast<double>(work.EndQueued()) / 1e6;
    result.lateMs = static_cast<double>(cpu - work.EndCpu()) / 1e6;
    result.lateRuns = work.LateRuns();
    if (std::getenv("MARQUELL_BENCH_TRACE") != nullptr) {
        std::fprintf(stderr, "startup: shown at %.0f ms, idle at %.0f ms (%.0f ms CPU, %.0f ms queued), late work seen at",
                     result.shownMs, result.idleMs, result.cpuMs, result.queuedMs);
        for (const Clock::time_point at : work.LateStarts()) std::fprintf(stderr, " %.0f", Ms(at - start));
        std::fprintf(stderr, " ms, %.1f ms CPU\n", result.lateMs);
    }
    return result;
}

void BM_StartAsUsersStart(benchmark::State& state) {
    const int sessions = static_cast<int>(state.range(0));
    const auto kind = static_cast<DesktopKind>(state.range(1));
    const std::filesystem::path folder = PreparedFolder(sessions);
    if (!std::filesystem::exists(folder)) {
        state.SkipWithError("the preferences file could not be prepared");
        return;
    }
    const Desktop& desktop = DesktopOf(kind);
    if (!desktop.Problem().empty()) {
        std::printf("startup: the desktop %d is not run: %s\n", static_cast<int>(kind), desktop.Problem().c_str());
        state.SkipWithError(desktop.Problem().c_str());
        return;
    }
    double load = 0;
    ::getloadavg(&load, 1);
    double shownMs = 0, cpuMs = 0, queuedMs = 0, lateMs = 0, lateRuns = 0;
    for (auto _ : state) {
        const Start start = StartOnce(folder, desktop);
        if (!start.problem.empty()) {
            state.SkipWithError(start.problem.c_str());
            return;
        }
        state.SetIterationTime(start.idleMs / 1000);
        shownMs += start.shownMs;
        cpuMs += start.cpuMs;
        queuedMs += start.queuedMs;
        lateMs += start.lateMs;
        lateRuns += start.lateRuns;
    }
    state.counters["shown_ms"] = benchmark::Counter(shownMs, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["queued_ms"] = benchmark::Counter(queuedMs, benchmark::Counter::kAvgIterations);
    state.counters["late_ms"] = benchmark::Counter(lateMs, benchmark::Counter::kAvgIterations);
    state.counters["late_runs"] = benchmark::Counter(lateRuns, benchmark::Counter::kAvgIterations);
    state.counters["load"] = load;
}

BENCHMARK(BM_StartAsUsersStart)
    ->ArgsProduct({{5000, 50000, 200000}, {static_cast<int>(DesktopKind::XWithoutTrayHost),
                                           static_cast<int>(DesktopKind::XWithTrayHost)}})
    ->ArgNames({"sessions", "desktop"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    std::printf(
        "startup: %s exec'd for each measurement with a prepared preferences file (SSH sessions over %d groups,\n"
        "\"All Sessions\" and %d groups expanded; telnet %s) on desktop:1 Xvfb with openbox, no tray host, and\n"
        "desktop:2 the same with a private D-Bus session and xfce4-panel's system tray. Time: from the exec until\n"
        "the main thread's work ended (work: 1 ms of CPU time within 100 ms; none for 400 ms after the sessions\n"
        "window mapped); shown_ms:\n"
        "until the window manager mapped the sessions window; cpu_ms: the main thread's CPU time until idle;\n"
        "queued_ms: its time waiting for a processor until then;\n"
        "late_ms, late_runs: the main thread's work after that until 3 s after the window showed; load: the load\n"
        "average. Goals on desktop:2: idle within 0.6 s with 50,000 sessions and within 2.0 s with 200,000.\n",
        StartedProgram().c_str(), prepared_sessions::kGroups, prepared_sessions::kExpandedGroups,
        OnPath("telnet") ? "on PATH" : "missing (its install window opens)");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndDesktops();
    prepared_sessions::RemovePreparedFolders();
    return 0;
}
