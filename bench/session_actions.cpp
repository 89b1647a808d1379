// The sessions window's actions with 5,000 and 50,000 sessions, as a user
// takes them once the window is up: each is timed from the action until the
// main thread's event loop is idle again (what it paints, the timers it arms
// and the save of the tables it asks for included), not until the first
// paint.
//
// For each size a new process (forked before any Qt object exists) runs the
// application's own start-up on a prepared preferences file (PreparedSessions.h)
// and waits until the window is up and idle; the benchmarks then drive the
// real window, its editor and the application's menu handlers:
//
//   New           the New button: a new session, the list brought up to date,
//                 the editor shown on it (asking the Terminal for its
//                 settings sets)
//   Save          the editor's Save (the label changed): the record written,
//                 the list rebuilt; saved_ms: until the preferences file is
//                 replaced
//   Clone         the Clone button on a session row: the copy, the list
//                 rebuilt, the editor shown on the copy
//   GroupToggle   a group chosen from a session row's contextual menu (built
//                 first, untimed): the membership toggled, the list rebuilt
//   Delete        the Delete button on two session rows, the question
//                 answered "Delete"
//   Collapse, Expand
//                 a click on "All Sessions"' disclosure triangle (its folder
//                 animation included)
//   Import        File > Import of an export file of 10 sessions (the file
//                 dialog answered with it; MARQUELL_BENCH_IMPORTED=N: of N)
//   FirstNew      the New button as the first action after the start, what a
//                 user sees first: each round a new process started on the
//                 prepared file with the tabbed group of 50 sessions besides
//                 (the editor made and shown for the first time, the session
//                 table's keys looked at first); New above repeats it warm
//
// Each size runs on the offscreen platform and on an X server with a window
// manager (openbox) and xfce4-panel's tray host (Desktops.h), as a user's
// desktop, with a Terminal running, and New and
// Clone once more with none running when they begin (SessionsWindowBench.h).
// The time of each is the main thread's own CPU time from the action until
// its event loop is idle again; idle_ms is the wall time until then
// (SessionsWindowBench.h). Each round's preparation (selecting rows, closing
// the editor, removing what an import added) is not timed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "PreparedSessions.h"
#include "SessionsWindowBench.h"

int main(int argc, char** argv) {
    using namespace sessions_window_bench;
    using bench_desktops::DesktopKind;
    prepared_sessions::UseQtEventDispatcher();
    double load = 0;
    ::getloadavg(&load, 1);
    std::printf(
        "session_actions: the sessions window's actions, each from the action until the main thread's event\n"
        "loop is idle again (Qt's own event dispatcher); time: the main thread's CPU time, idle_ms: wall time\n"
        "until idle, saved_ms: until the preferences file is replaced. Preferences prepared by the\n"
        "application's save: SSH sessions of eight fields with labels of 20 to 40 characters over %d groups,\n"
        "\"All Sessions\" and %d groups expanded. desktop:0 offscreen, no tray host; desktop:2 Xvfb with openbox\n"
        "and a private D-Bus session with xfce4-panel's system tray. terminal:running: the editor asks a Terminal\n"
        "started before the clock; terminal:none: no Terminal runs when the action begins (New and Clone\n"
        "start one). FirstNew: the first New after the start, each round in a new process, the file with a\n"
        "tabbed group of 50 sessions besides. Load average\n"
        "(1 minute) at the start: %.2f. Goals: each action <= 100 ms at 5,000, 50,000 and 200,000\n"
        "sessions, the first New included.\n",
        prepared_sessions::kGroups, prepared_sessions::kExpandedGroups, load);
    const std::vector<std::pair<std::string, Action>> every{
        {"New", BM_New},           {"Save", BM_Save},         {"Clone", BM_Clone},
        {"GroupToggle", BM_GroupToggle}, {"Delete", BM_Delete}, {"Collapse", BM_Collapse},
        {"Expand", BM_Expand},     {"Import", BM_Import}};
    // Only New and Clone ask the Terminal.
    const std::vector<std::pair<std::string, Action>> asking{{"New", BM_New}, {"Clone", BM_Clone}};
    const std::vector<std::pair<RunSetting, const std::vector<std::pair<std::string, Action>>*>> settings{
        {{DesktopKind::Offscreen, TerminalMode::Running}, &every},
        {{DesktopKind::Offscreen, TerminalMode::NoneRunning}, &asking},
        {{DesktopKind::XWithTrayHost, TerminalMode::Running}, &every},
    };
    int failed = 0;
    for (const int sessions : prepared_sessions::SessionCounts()) {
        if (!std::filesystem::exists(prepared_sessions::PreparedFolder(sessions))) {
            std::printf("session_actions: the preferences file of %d sessions could not be prepared\n", sessions);
            ++failed;
            continue;
        }
        for (const auto& [setting, actions] : settings) {
            const int code = RunForSize(sessions, sessions >= 50000 ? 3 : 5, *actions, argc, argv, setting);
            if (code != 0) {
                std::printf("session_actions: the run with %d sessions (%s) ended with code %d\n", sessions,
                            setting.Name().c_str(), code);
                ++failed;
            }
        }
    }
    // The first New after the start, each round in a new process, run here
    // (each RunForSize above ran Google Benchmark in a process of its own).
    for (const int sessions : prepared_sessions::SessionCounts()) {
        if (!std::filesystem::exists(prepared_sessions::PreparedFolder(sessions))) continue;
        for (const RunSetting& setting : {RunSetting{DesktopKind::Offscreen, TerminalMode::Running},
                                          RunSetting{DesktopKind::XWithTrayHost, TerminalMode::Running}}) {
            if (!DesktopRuns(setting)) continue;
            const std::string name = "FirstNew/" + std::to_string(sessions) + "/" + setting.Name();
            benchmark::RegisterBenchmark(name.c_str(), BM_FirstNew, sessions, setting)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(sessions >= 50000 ? 3 : 5);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_desktops::EndDesktops();
    prepared_sessions::RemovePreparedFolders();
    return failed == 0 ? 0 : 1;
}
