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
//   New           the New button: a new session, the list rebuilt, the editor
//                 shown on it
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
//                 dialog answered with it)
//
// The time of each is the main thread's own CPU time from the action until
// its event loop is idle again; idle_ms is the wall time until then
// (SessionsWindowBench.h). Each round's preparation (selecting rows, closing
// the editor, removing what an import added) is not timed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "PreparedSessions.h"
#include "SessionsWindowBench.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    prepared_sessions::UseQtEventDispatcher();
    std::printf(
        "session_actions: the sessions window's actions, each from the action until the main thread's event\n"
        "loop is idle again (Qt platform %s, Qt's own event dispatcher, no tray host); time: the main thread's\n"
        "CPU time, idle_ms: wall time until idle, saved_ms: until the preferences file is replaced. Preferences\n"
        "prepared by the application's save: SSH sessions over %d groups, \"All Sessions\" and %d groups\n"
        "expanded. Goals: each action <= 100 ms at 5,000 sessions, <= 500 ms at 50,000.\n",
        std::getenv("QT_QPA_PLATFORM"), prepared_sessions::kGroups, prepared_sessions::kExpandedGroups);
    int failed = 0;
    for (const int sessions : prepared_sessions::SessionCounts()) {
        if (!std::filesystem::exists(prepared_sessions::PreparedFolder(sessions))) {
            std::printf("session_actions: the preferences file of %d sessions could not be prepared\n", sessions);
            ++failed;
            continue;
        }
        using namespace sessions_window_bench;
        const int code = RunForSize(sessions, sessions >= 50000 ? 3 : 5,
                                    {{"New", BM_New},
                                     {"Save", BM_Save},
                                     {"Clone", BM_Clone},
                                     {"GroupToggle", BM_GroupToggle},
                                     {"Delete", BM_Delete},
                                     {"Collapse", BM_Collapse},
                                     {"Expand", BM_Expand},
                                     {"Import", BM_Import}},
                                    argc, argv);
        if (code != 0) {
            std::printf("session_actions: the run with %d sessions ended with code %d\n", sessions, code);
            ++failed;
        }
    }
    prepared_sessions::RemovePreparedFolders();
    return failed == 0 ? 0 : 1;
}
