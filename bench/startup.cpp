// The application's start-up with many sessions: from the start of a process
// until its sessions window is shown and painted, with a preferences file of
// 5,000 or 50,000 sessions prepared in a private configuration folder.
//
// Each measurement is a new process (forked before any Qt object exists)
// that runs the application's own start-up: the QApplication, the
// application object, its Open step (the preferences file read, the hidden
// preferences window, the Telnet check), then the sessions window with its
// list filled and the status-bar item with its groups menu built (the
// built-in settings show it). The process reports when the window is shown
// and painted, and is ended there.
//
// The prepared file, written by the application's own save in a process of
// its own: SSH sessions "web-<n>" (address, login, port) spread over 50
// groups; "All Sessions" and the first two groups expanded, the other groups
// collapsed. Goals: 5,000 sessions under 1 s, 50,000 under 5 s, the time
// growing in proportion to the sessions.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Startup.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/widgets/App.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "windows/ShortcutListWindow.h"

#include "PreparedSessions.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLimitSeconds = 300;

using prepared_sessions::InChild;
using prepared_sessions::kExpandedGroups;
using prepared_sessions::kGroups;
using prepared_sessions::PreparedFolder;
using prepared_sessions::ProgramArguments;

// In the child: the application's start-up, as its entry point runs it; once
// the sessions window is shown and painted, one byte to `report` and the end.
int StartApplication(const std::filesystem::path& folder, int report) {
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ProgramArguments arguments;
    QApplication app(arguments.argc, arguments.argv);
    Startup::CreateApplication();
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto window = ShortcutListWindow::Existing();
        if (window == nullptr || !window->Visible()) return;
        if (QWidget* widget = window->NativeWidget()) widget->repaint();
        const char shown = 1;
        if (::write(report, &shown, 1) != 1) ::_exit(3);
        ::_exit(0);
    });
    watch.start();
    return Startup::Run() == 0 ? 2 : 4;
}

void BM_StartupUntilTheSessionsWindowIsShown(benchmark::State& state) {
    const int sessions = static_cast<int>(state.range(0));
    const std::filesystem::path folder = PreparedFolder(sessions);
    if (!std::filesystem::exists(folder)) {
        state.SkipWithError("the preferences file could not be prepared");
        return;
    }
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
            ::_exit(StartApplication(folder, pipeEnds[1]));
        }
        ::close(pipeEnds[1]);
        pollfd wait{pipeEnds[0], POLLIN, 0};
        char shown = 0;
        const bool reported = ::poll(&wait, 1, kLimitSeconds * 1000) == 1 && ::read(pipeEnds[0], &shown, 1) == 1;
        const auto end = Clock::now();
        ::close(pipeEnds[0]);
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (!reported) {
            state.SkipWithError("the sessions window was not shown within the limit");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["sessions"] = sessions;
}

BENCHMARK(BM_StartupUntilTheSessionsWindowIsShown)
    ->Arg(5000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

bool TelnetOnPath() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string rest = path;
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find(':', start), rest.size());
        if (::access((rest.substr(start, end - start) + "/telnet").c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::printf(
        "startup: a new process per measurement, from fork to the sessions window shown and painted, the\n"
        "application's own start-up (Qt platform %s, no tray host, telnet %s); preferences file prepared by the\n"
        "application's save: SSH sessions over %d groups, \"All Sessions\" and %d groups expanded. Goals: 5,000\n"
        "sessions < 1 s, 50,000 < 5 s, growing in proportion.\n",
        std::getenv("QT_QPA_PLATFORM"), TelnetOnPath() ? "on PATH" : "missing (its install window opens)", kGroups,
        kExpandedGroups);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
