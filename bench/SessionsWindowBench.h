#pragma once
// The sessions window driven as a user drives it, for the benchmarks that
// time its actions (session_actions.cpp, and the application's Save in
// tables_save.cpp): a new process with the application's own start-up on a
// prepared preferences file (PreparedSessions.h), and one benchmark function
// per action, each timed from the action until the main thread's event loop
// is idle again: the time is the main thread's CPU time; idle_ms the wall
// time until idle, saved_ms until the preferences file was replaced.
//
// The session editor asks the Terminal for its settings sets as it does for
// a user: the real Terminal of the build (next to the benchmark's folder),
// on a socket in a runtime folder of the benchmark's own; either one started
// before the clock and kept running (TerminalMode::Running), or none running
// at the start of each action, so that the editor starts one as the first
// question of a user's session does (TerminalMode::NoneRunning: a new
// runtime folder for each action). The application runs on one of the
// desktops of Desktops.h. A Delete's question is answered "Delete", an
// import's file dialog with a file of ImportedSessions() sessions.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Desktops.h"
#include "PreparedSessions.h"
#include "app/Startup.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "platform/scripting/TerminalScripting.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/TextField.h"
#include "sessions/Globals.h"
#include "windows/SessionEditWindow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"

namespace sessions_window_bench {

using prepared_sessions::Clock;
using prepared_sessions::MainThreadWork;

// The sessions of the import's file: 10, or MARQUELL_BENCH_IMPORTED (an
// import of many into the window, such as 100000).
inline int ImportedSessions() {
    const char* given = std::getenv("MARQUELL_BENCH_IMPORTED");
    const long count = given != nullptr ? std::strtol(given, nullptr, 10) : 0;
    return count > 0 ? static_cast<int>(count) : 10;
}

inline std::shared_ptr<ShortcutListWindow> Window() { return ShortcutListWindow::Existing(); }
inline SessionList& List() { return *Window()->SessionListBox(); }

// Runs the event loop until the main thread is idle (untimed preparation).
inline void Settle() {
    bool idle = false;
    prepared_sessions::TimeUntilIdle([] {}, idle);
}

// What the run's set-up does before each timed action (untimed).
inline std::function<void()>& BeforeEachAction() {
    static std::function<void()> before;
    return before;
}

// Times `action`; adds the figures to the iteration.
inline void Time(benchmark::State& state, const std::function<void()>& action, double& idleMs, double& savedMs) {
    if (BeforeEachAction()) BeforeEachAction()();
    bool idle = false;
    const MainThreadWork work = prepared_sessions::TimeUntilIdle(action, idle);
    if (!idle) state.SkipWithError("the event loop was not idle within the limit");  // its round still ends
    state.SetIterationTime(work.cpuMs / 1000.0);
    idleMs += work.idleMs;
    if (work.savedMs >= 0) savedMs += work.savedMs;
}

inline void Report(benchmark::State& state, double idleMs, double savedMs) {
    state.counters["idle_ms"] = benchmark::Counter(idleMs, benchmark::Counter::kAvgIterations);
    if (savedMs > 0) state.counters["saved_ms"] = benchmark::Counter(savedMs, benchmark::Counter::kAvgIterations);
    state.counters["sessions"] = static_cast<double>(Globals::sessions->Count());
    state.counters["rows"] = static_cast<double>(List().ListCount());
}

// The first row, from `from` on, that is a session row.
inline std::int64_t SessionRowFrom(std::int64_t from) {
    SessionList& list = List();
    for (std::int64_t row = std::max<std::int64_t>(from, 0); row < list.ListCount(); ++row) {
        if (!list.IsFolderRow(row)) return row;
    }
    return -1;
}

// The row that shows session `key`, or -1.
inline std::int64_t RowOfSession(const std::string& key) {
    SessionList& list = List();
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        if (!list.IsFolderRow(row) && list.Cell(row, 1) == key) return row;
    }
    return -1;
}

inline void CloseEditor() {
    if (auto editor = SessionEditWindow::Existing()) {
        if (editor->Visible()) editor->CancelButton_Action();
    }
    Settle();
}

// The key of the session the open editor edits.
inline std::string EditedKey() {
    const auto editor = SessionEditWindow::Existing();
    if (editor == nullptr || editor->msession == nullptr) return {};
    for (const auto& entry : *Globals::sessions) {
        if (entry.value.AsObject<fw::Dictionary>() == editor->msession) return entry.key.ToString();
    }
    return {};
}

// Closes the editor and removes the session it edited (a round's new
// session or copy) from the table and the list.
inline void RemoveEditedSession() {
    const std::string key = EditedKey();
    CloseEditor();
    Globals::sessions->Remove(fw::Variant(key));
    List().Load();
    Settle();
}

// A press and release at `point` of the list's widget.
inline void Click(QWidget* widget, QPoint point) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const bool press = type == QEvent::MouseButtonPress;
        QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), Qt::LeftButton,
                          press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// A click on the disclosure triangle of the "All Sessions" row.
inline void ClickAllSessionsTriangle() {
    SessionList& list = List();
    const std::int64_t row = list.AllSessionsRow();
    list.ScrollRowIntoView(row);
    const fw::Rect cell = list.ViewRectFromCell(row, 0);
    Click(list.NativeWidget(), QPoint(static_cast<int>(cell.Left) + 10, static_cast<int>(cell.Top + cell.Height / 2)));
}

inline void BM_New(benchmark::State& state) {
    double idleMs = 0, savedMs = 0;
    for (auto _ : state) {
        Time(state, [] { Window()->NewButton()->push(); }, idleMs, savedMs);
        state.PauseTiming();
        if (SessionEditWindow::Existing() == nullptr || !SessionEditWindow::Existing()->Visible()) {
            state.SkipWithError("no editor was shown");
            break;
        }
        RemoveEditedSession();
        state.ResumeTiming();
    }
    Report(state, idleMs, savedMs);
}

inline void BM_Save(benchmark::State& state) {
    double idleMs = 0, savedMs = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        List().setListIndex(SessionRowFrom(List().AllSessionsRow()));
        Window()->EditButton()->push();
        Settle();
        const auto editor = SessionEditWindow::Existing();
        auto label = std::dynamic_pointer_cast<fw::TextField>(editor->Control("SessionLabel"));
        label->setText("edited-" + std::to_string(++round));
        state.ResumeTiming();
        Time(state, [&] { editor->SaveButton_Action(); }, idleMs, savedMs);
    }
    Report(state, idleMs, savedMs);
}

inline void BM_Clone(benchmark::State& state) {
    double idleMs = 0, savedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        List().setListIndex(SessionRowFrom(List().AllSessionsRow()));
        Settle();
        state.ResumeTiming();
        Time(state, [] { Window()->CloneButton()->push(); }, idleMs, savedMs);
        state.PauseTiming();
        RemoveEditedSession();
        state.ResumeTiming();
    }
    Report(state, idleMs, savedMs);
}

inline void BM_GroupToggle(benchmark::State& state) {
    double idleMs = 0, savedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t row = SessionRowFrom(List().AllSessionsRow());
        auto base = fw::MenuItem::Create();
        Window()->SessionListBox_CellConstructContextualMenu(base, row, 0, 5, 5);
        std::shared_ptr<fw::MenuItem> groupItem;
        for (const auto& item : base->Descendants()) {
            if (!item->Tag().IsNil()) groupItem = item;  // the last group of the Groups submenu
        }
        Settle();
        state.ResumeTiming();
        Time(state, [&] { Window()->SessionListBox_ContextualMenuAction(groupItem); }, idleMs, savedMs);
    }
    Report(state, idleMs, savedMs);
}

inline void BM_Delete(benchmark::State& state) {
    double idleMs = 0, savedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Two new sessions, selected.
        std::vector<std::string> keys;
        for (int i = 0; i < 2; ++i) {
            keys.push_back(Globals::NewSessionKey(*Globals::sessions));
            Globals::sessions->Set(fw::Variant(keys.back()), fw::Variant(prepared_sessions::SessionRecord(900000 + i)));
        }
        List().Load();
        List().ClearSelections();
        for (const std::string& key : keys) List().setSelected(RowOfSession(key), true);
        Settle();
        state.ResumeTiming();
        Time(state, [] { Window()->DeleteButton()->push(); }, idleMs, savedMs);
        if (Globals::sessions->HasKey(fw::Variant(keys.front()))) {
            state.SkipWithError("nothing was deleted");
            break;
        }
    }
    Report(state, idleMs, savedMs);
}

// Clicks "All Sessions"' disclosure triangle so that the folder ends `open`
// (opened or closed first, untimed, when it already is).
inline void ClickToOpen(benchmark::State& state, bool open) {
    double idleMs = 0, savedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (List().Expanded(List().AllSessionsRow()) == open) {
            ClickAllSessionsTriangle();
            Settle();
        }
        state.ResumeTiming();
        Time(state, [] { ClickAllSessionsTriangle(); }, idleMs, savedMs);
        if (Globals::AllSessionsExpanded != open) {
            state.SkipWithError(open ? "\"All Sessions\" did not expand" : "\"All Sessions\" did not collapse");
            break;
        }
    }
    Report(state, idleMs, savedMs);
}

inline void BM_Collapse(benchmark::State& state) { ClickToOpen(state, false); }
inline void BM_Expand(benchmark::State& state) { ClickToOpen(state, true); }

inline void BM_Import(benchmark::State& state) {
    const std::filesystem::path file = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "import.mq3";
    const int imported = ImportedSessions();
    prepared_sessions::WriteImportFile(file, imported);
    fw::ScriptedDialogs dialogs;
    double idleMs = 0, savedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = Globals::sessions->Count();
        const auto kept = std::make_shared<fw::Dictionary>(*Globals::sessions);
        dialogs.AnswerOpen({file.string()});
        state.ResumeTiming();
        Time(state, [] { Window()->HandleMenuCommand("FileImport"); }, idleMs, savedMs);
        state.PauseTiming();
        if (Globals::sessions->Count() != before + imported) {
            state.SkipWithError("the sessions were not imported");
            break;
        }
        std::vector<fw::Variant> added;
        for (const auto& entry : *Globals::sessions) {
            if (!kept->HasKey(entry.key)) added.push_back(entry.key);
        }
        for (const fw::Variant& key : added) Globals::sessions->Remove(key);
        List().Load();
        Settle();
        state.ResumeTiming();
    }
    Report(state, idleMs, savedMs);
}

using Action = void (*)(benchmark::State&);

// Whether a Terminal runs when an action begins.
enum class TerminalMode { Running, NoneRunning };

// Where and with what the application runs.
struct RunSetting {
    bench_desktops::DesktopKind desktop = bench_desktops::DesktopKind::Offscreen;
    TerminalMode terminal = TerminalMode::Running;
    // "desktop:<n>/terminal:<running|none>", the end of each benchmark's name.
    std::string Name() const {
        return "desktop:" + std::to_string(static_cast<int>(desktop)) +
               (terminal == TerminalMode::Running ? "/terminal:running" : "/terminal:none");
    }
};

// The Terminal of the build: next to the benchmarks' folder.
inline std::string TerminalProgram() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return fw::TerminalProgramIn(self.parent_path().parent_path().string());
}

// A new runtime folder of the benchmark's own (private, as the Terminal
// wants its socket's folder).
inline std::filesystem::path NewRuntimeFolder() {
    static int made = 0;
    const std::filesystem::path folder = prepared_sessions::PreparedRoot() / ("runtime-" + std::to_string(++made));
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    return folder;
}

// Whether a Terminal answers on the socket in `folder`.
inline bool TerminalAnswers(const std::filesystem::path& folder) {
    const std::string path = (folder / "marquell-terminal.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The Terminal a user has running when `setting` says so, started on
// `desktop` with its socket in `runtime` and answering there (null when the
// setting runs none); `started` is false when it did not start.
inline std::unique_ptr<bench_desktops::Program> StartTerminal(const bench_desktops::Desktop& desktop,
                                                              const std::filesystem::path& runtime,
                                                              const RunSetting& setting, bool& started) {
    started = true;
    if (setting.terminal != TerminalMode::Running) return nullptr;
    const std::string terminal = TerminalProgram();
    std::vector<std::pair<std::string, std::string>> environment{{"XDG_RUNTIME_DIR", runtime.string()}};
    for (auto& variable : desktop.Environment()) environment.push_back(std::move(variable));
    auto running = std::make_unique<bench_desktops::Program>(std::vector<std::string>{terminal}, environment);
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(bench_desktops::kStartSeconds);
    while (!TerminalAnswers(runtime)) {
        if (!running->Running() || Clock::now() > limit) {
            std::printf("session actions: the Terminal %s did not start\n", terminal.c_str());
            started = false;
            return nullptr;
        }
        ::usleep(50 * 1000);
    }
    return running;
}

// In a new process: the application's start-up on the prepared file in
// `folder`, as `setting` says (the Terminal's socket in `runtime`); once its
// sessions window is up and idle, `then` runs in its event loop and the
// process ends with `then`'s code (without the application's close, which
// would save the tables). The process's exit code.
inline int InStartedApplication(const std::filesystem::path& folder, const RunSetting& setting,
                                const std::filesystem::path& runtime, const std::function<int()>& then) {
    const bench_desktops::Desktop& desktop = bench_desktops::DesktopOf(setting.desktop);
    return prepared_sessions::InChild([&] {
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("MARQUELL_TERMINAL", TerminalProgram().c_str(), 1);
        desktop.Enter();
        if (setting.terminal == TerminalMode::NoneRunning) {
            // No Terminal answers in a new runtime folder (the ones started
            // for earlier actions end after their grace period).
            BeforeEachAction() = [] { ::setenv("XDG_RUNTIME_DIR", NewRuntimeFolder().c_str(), 1); };
        }
        prepared_sessions::ProgramArguments arguments;
        QApplication app(arguments.argc, arguments.argv);
        // The caret of the editor's focused field would blink every half
        // second, each blink a repaint of its window: not work an action makes
        // the user wait for, and it would end each wait for idle at the blink.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        Startup::CreateApplication();
        WindowServices::ConfirmAction = [](const std::string&, const std::string&, const std::string&,
                                           const std::shared_ptr<fw::Window>&) { return true; };
        QTimer::singleShot(0, qApp, [&] {
            fw::Guard("App.Open", [] { ShortcutListWindow::Instance(); });
            Settle();
            const int code = then();
            std::fflush(nullptr);
            ::_exit(code);
        });
        return fw::App::Current().Run() == 0 ? 2 : 4;
    });
}

// Whether `desktop` can run; says why not when it cannot.
inline bool DesktopRuns(const RunSetting& setting) {
    const bench_desktops::Desktop& desktop = bench_desktops::DesktopOf(setting.desktop);
    if (desktop.Problem().empty()) return true;
    std::printf("session actions: %s is not run: %s\n", setting.Name().c_str(), desktop.Problem().c_str());
    return false;
}

// In a new process: the application's start-up on the prepared file of
// `sessions` sessions, as `setting` says, then the benchmarks `actions`
// ("<name>/<sessions>/<setting>", `rounds` rounds each) with Google
// Benchmark's arguments. Its exit code (0 when all ran).
inline int RunForSize(int sessions, int rounds, const std::vector<std::pair<std::string, Action>>& actions, int argc,
                      char** argv, const RunSetting& setting = {}) {
    if (!DesktopRuns(setting)) return 0;
    const std::filesystem::path runtime = NewRuntimeFolder();
    bool started = false;
    const std::unique_ptr<bench_desktops::Program> running =
        StartTerminal(bench_desktops::DesktopOf(setting.desktop), runtime, setting, started);
    if (!started) return 5;
    return InStartedApplication(prepared_sessions::PreparedFolder(sessions), setting, runtime, [&] {
        for (const auto& [name, function] : actions) {
            const std::string fullName = name + "/" + std::to_string(sessions) + "/" + setting.Name();
            benchmark::RegisterBenchmark(fullName.c_str(), function)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(rounds);
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}

// The first New after the start, what a user sees first: each round a new
// process starts the application (as RunForSize does) and times its first
// New from the press until idle (its figures handed back through a pipe).
// The editor is made and shown for the first time, the session table's
// keys are first looked at, what the start left to read of the table's
// changes is read, and every first drawing is made then; a later New
// (BM_New) finds them all done. The prepared file holds the tabbed group of
// 50 sessions besides, as scripts/time-actions.sh's does.
inline void BM_FirstNew(benchmark::State& state, int sessions, const RunSetting& setting) {
    constexpr int kTabbedSessions = 50;
    const std::filesystem::path folder = prepared_sessions::PreparedFolder(sessions, kTabbedSessions);
    if (!std::filesystem::exists(folder)) {
        state.SkipWithError("the preferences file could not be prepared");
        return;
    }
    const std::filesystem::path runtime = NewRuntimeFolder();
    bool started = false;
    const std::unique_ptr<bench_desktops::Program> running =
        StartTerminal(bench_desktops::DesktopOf(setting.desktop), runtime, setting, started);
    if (!started) {
        state.SkipWithError("the Terminal did not start");
        return;
    }
    double idleMs = 0, savedMs = 0, rows = 0;
    for (auto _ : state) {
        // The child's figures: the main thread's work, then whether it was idle and showed the editor.
        struct Told {
            MainThreadWork work;
            bool idle = false;
            bool shown = false;
            double rows = 0;
        } told;
        int pipe[2];
        if (::pipe(pipe) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const int code = InStartedApplication(folder, setting, runtime, [&] {
            ::close(pipe[0]);
            Told mine;
            if (BeforeEachAction()) BeforeEachAction()();
            mine.work = prepared_sessions::TimeUntilIdle([] { Window()->NewButton()->push(); }, mine.idle);
            mine.shown = SessionEditWindow::Existing() != nullptr && SessionEditWindow::Existing()->Visible();
            mine.rows = static_cast<double>(List().ListCount());
            const bool written = ::write(pipe[1], &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine);
            return written ? 0 : 6;
        });
        ::close(pipe[1]);
        const bool read = ::read(pipe[0], &told, sizeof told) == static_cast<ssize_t>(sizeof told);
        ::close(pipe[0]);
        if (code != 0 || !read) {
            state.SkipWithError("the application's start or its first New ended without figures");
            break;
        }
        if (!told.shown) {
            state.SkipWithError("no editor was shown");
            break;
        }
        if (!told.idle) state.SkipWithError("the event loop was not idle within the limit");
        state.SetIterationTime(told.work.cpuMs / 1000.0);
        idleMs += told.work.idleMs;
        if (told.work.savedMs >= 0) savedMs += told.work.savedMs;
        rows = told.rows;
    }
    state.counters["idle_ms"] = benchmark::Counter(idleMs, benchmark::Counter::kAvgIterations);
    if (savedMs > 0) state.counters["saved_ms"] = benchmark::Counter(savedMs, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = rows;
}

}  // namespace sessions_window_bench
