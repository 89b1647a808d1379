// The application's start-up with many sessions: from the start of a process
// until its main thread is idle (the sessions window shown and painted, and
// everything that follows done: the work queued behind it, the tray host's
// reading of the tray menu), with a preferences file of 5,000, 50,000 or
// 200,000 sessions (about 115 MB) prepared in a private configuration folder
// (PreparedSessions.h).
//
// Each measurement is a new process (forked before any Qt object exists)
// that runs the application's own start-up: the QApplication, the
// application object, its Open step (the preferences file read, the hidden
// preferences window, the Telnet check), then the sessions window with its
// list filled and the status-bar item with its groups menu (the built-in
// settings show it). The process watches its main thread's event loop from
// the QApplication on (IdleWatch, as the sessions window's actions are
// timed); once the window is shown and painted and the loop has found no
// work for 400 ms, it reports when its work ended and is ended there.
//
// Three desktops (desktop:N):
//   0  the offscreen platform, no session bus: no tray host;
//   1  an X server of the benchmark's own (Xvfb) with a window manager
//      (openbox), no session bus and no tray on the display: no tray host;
//   2  that X server with its window manager and a D-Bus session of the
//      benchmark's own with xfce4-panel holding its system tray alone: the
//      status-bar item registers with the panel, which reads its menu as it
//      does for a user.
// The X desktops are skipped with a line saying what is missing when their
// programs are not installed or do not start.
//
// The time is the wall time from the fork until the work ended; cpu_ms the
// main thread's CPU time until then, painted_ms until the sessions window's
// first paint began, load the machine's load average (1 minute) when the
// benchmark began. Goals, with and without a tray host: idle within 0.6 s
// with 50,000 sessions and within 2.5 s with 200,000.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PreparedSessions.h"
#include "Desktops.h"
#include "app/Startup.h"
#include "windows/ShortcutListWindow.h"

namespace {

using prepared_sessions::Clock;
using prepared_sessions::PreparedFolder;
using prepared_sessions::ProgramArguments;

constexpr int kLimitSeconds = 300;

using namespace bench_desktops;

// ---- the application's process ----

// What the application's process reports: when its work ended and when the
// sessions window's first paint began (steady clock, shared by the
// processes), and its main thread's CPU time until the end.
struct Report {
    std::int64_t idleAt = 0;
    std::int64_t paintedAt = 0;
    std::int64_t cpuNs = 0;
};

std::int64_t Ticks(Clock::time_point t) { return t.time_since_epoch().count(); }

// Notes when the first paint of the sessions window begins.
class FirstPaint : public QObject {
public:
    std::int64_t at = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (at != 0 || event->type() != QEvent::Paint) return false;
        const auto window = ShortcutListWindow::Existing();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (window != nullptr && widget != nullptr && window->NativeWidget() != nullptr &&
            widget->window() == window->NativeWidget()->window()) {
            at = Ticks(Clock::now());
        }
        return false;
    }
};

// In the child: the application's start-up, as its entry point runs it, on
// `desktop`; once the sessions window is shown and painted and the event
// loop idle, the Report to `report` and the end.
int StartApplication(const std::filesystem::path& folder, const Desktop& desktop, int report) {
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    desktop.Enter();
    ProgramArguments arguments;
    QApplication app(arguments.argc, arguments.argv);
    prepared_sessions::IdleWatch idle;
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
    Startup::CreateApplication();
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto window = ShortcutListWindow::Existing();
        if (window == nullptr || !window->Visible() || firstPaint.at == 0 || !idle.Quiet()) return;
        Report result;
        result.idleAt = Ticks(idle.LastWorkEnd());
        result.paintedAt = firstPaint.at;
        result.cpuNs = idle.CpuAtWorkEnd().count();
        if (::write(report, &result, sizeof result) != sizeof result) ::_exit(3);
        ::_exit(0);
    });
    watch.start();
    return Startup::Run() == 0 ? 2 : 4;
}

void BM_StartupUntilIdle(benchmark::State& state) {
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
    double cpuMs = 0, paintedMs = 0;
    for (auto _ : state) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::fflush(nullptr);
        const auto start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            ::_exit(StartApplication(folder, desktop, pipeEnds[1]));
        }
        ::close(pipeEnds[1]);
        pollfd wait{pipeEnds[0], POLLIN, 0};
        Report report;
        const bool reported = ::poll(&wait, 1, kLimitSeconds * 1000) == 1 &&
                              ::read(pipeEnds[0], &report, sizeof report) == sizeof report;
        ::close(pipeEnds[0]);
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (!reported) {
            state.SkipWithError("the application was not idle within the limit");
            return;
        }
        const auto since = [&](std::int64_t ticks) {
            return std::chrono::duration<double>(Clock::time_point(Clock::duration(ticks)) - start).count();
        };
        state.SetIterationTime(since(report.idleAt));
        paintedMs += since(report.paintedAt) * 1000;
        cpuMs += static_cast<double>(report.cpuNs) / 1e6;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["painted_ms"] = benchmark::Counter(paintedMs, benchmark::Counter::kAvgIterations);
    state.counters["load"] = load;
}

BENCHMARK(BM_StartupUntilIdle)
    ->ArgsProduct({{5000, 50000, 200000}, {0, 1, 2}})
    ->ArgNames({"sessions", "desktop"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    prepared_sessions::UseQtEventDispatcher();
    std::printf(
        "startup: a new process per measurement, from fork until the main thread is idle (the sessions window\n"
        "shown and painted, then its event loop without work for 400 ms; the time is until its work ended), the\n"
        "application's own start-up (Qt's own event dispatcher, telnet %s) on desktop:0 offscreen, no tray host;\n"
        "desktop:1 Xvfb with openbox, no tray host; desktop:2 Xvfb with openbox and a private D-Bus session with\n"
        "xfce4-panel's system tray. Preferences file prepared by the application's save: SSH sessions over %d groups, \"All\n"
        "Sessions\" and %d groups expanded. cpu_ms: the main thread's CPU time until idle; painted_ms: until the\n"
        "window's first paint began; load: the load average. Goals, with and without a tray host: idle within\n"
        "0.6 s with 50,000 sessions and within 2.5 s with 200,000.\n",
        OnPath("telnet") ? "on PATH" : "missing (its install window opens)", prepared_sessions::kGroups,
        prepared_sessions::kExpandedGroups);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndDesktops();
    prepared_sessions::RemovePreparedFolders();
    return 0;
}
