// Importing a session export file (".mq3") of 100,000 sessions into a session
// table that already holds 1,000, 5,000 or 200,000 (present:N), whose keys
// leave a gap every tenth key so the new records fill gaps before they run
// past the last key:
// - the import alone (SessionImport::ReadExportFile: reading and checking the
//   file, copying each record, dropping unknown group memberships, keying),
//   into 1,000;
// - the File menu's import without a window (SessionImport::ImportFromFile
//   with the open dialog answered at once), then the save of the preferences
//   file on the calling thread (wall time);
// - the File menu's whole import in the sessions window (an offscreen window
//   with the sessions list, "All Sessions" open): the same import, the list
//   brought up to date and the save handed to the writer thread, as the
//   window does; the time is the main thread's CPU time for all of it,
//   wall_ms its wall time, saved_ms the wall time until the file is written.
// Goals: under 1 s for the import into 1,000 with its save; in the window,
// the main thread under 0.5 s into 5,000, and into 200,000 within 1.2 times
// of into 5,000 (the cost follows the import, not the table). Before each
// iteration (untimed) the table is made afresh and saved once, so that the
// save knows its stored form as after a start; the file is written once,
// before the timing, to a temporary folder that also holds the preferences
// (XDG_CONFIG_HOME).

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "SessionListSetup.h"
#include "platform/core/Dialogs.h"
#include "platform/core/PreferencesStore.h"
#include "platform/widgets/Window.h"
#include "sessions/FreeKeys.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "windows/SessionExport.h"
#include "windows/SessionImport.h"
#include "windows/SessionListBox.h"

namespace {

constexpr int kImported = 100'000;
constexpr int kGroups = 20;

fw::DictionaryRef SessionRecord(int i) {
    auto record = std::make_shared<fw::Dictionary>();
    record->Set("SessionLabel", fw::Variant("Session " + std::to_string(i)));
    record->Set("Protocol", fw::Variant(i % 3 == 0 ? "SFTP" : "SSH"));
    record->Set("Address", fw::Variant("host-" + std::to_string(i % 997) + ".example.net"));
    record->Set("Login", fw::Variant("user" + std::to_string(i % 31)));
    record->Set("Port", fw::Variant(std::to_string(22 + i % 2)));
    auto groups = std::make_shared<fw::Dictionary>();
    groups->Set(fw::Variant(std::to_string(i % (kGroups + 5))), fw::Variant("True"));  // some groups do not exist
    record->Set("Groups", fw::Variant(groups));
    return record;
}

// The temporary folder with the export file.
struct Setting {
    std::filesystem::path folder;
    std::filesystem::path file;

    Setting() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marquell-bench-import-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        file = folder / "Sessions.mq3";
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        auto exported = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < kImported; ++i) exported->Set(fw::Variant(std::to_string(50'000 + i)), fw::Variant(SessionRecord(i)));
        SessionExport::WriteExportFile(exported, file);
        Preferences::initprefs();
    }
    ~Setting() {
        Preferences::MyPref.reset();
        fw::PreferencesStore::ResetShared();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Setting& Shared() {
    static Setting setting;
    return setting;
}

// The tables an iteration starts from: `present` sessions, saved once so
// that the save knows their stored form.
void ResetTables(int present) {
    Globals::groups = std::make_shared<fw::Dictionary>();
    for (int g = 0; g < kGroups; ++g) {
        auto group = std::make_shared<fw::Dictionary>();
        group->Set("Label", fw::Variant("Group " + std::to_string(g)));
        Globals::groups->Set(fw::Variant(std::to_string(g)), fw::Variant(group));
    }
    Globals::sessions = std::make_shared<fw::Dictionary>();
    for (int n = 0, key = 1000; n < present; ++key) {
        if (key % 10 == 0) continue;
        Globals::sessions->Set(fw::Variant(std::to_string(key)), fw::Variant(SessionRecord(key)));
        ++n;
    }
    Globals::SavePrefs();
    // The table's keys known, as after a first New or Clone.
    Globals::SmallestFreeKey(*Globals::sessions, Globals::kFirstSessionKey);
}

double ThreadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void Conditions(benchmark::State& state, int present, const char* goal) {
    state.SetLabel(std::to_string(kImported) + " sessions into a table of " + std::to_string(present) +
                   " with gaps; " + goal);
    state.counters["sessions_after"] = static_cast<double>(Globals::sessions->Count());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(Shared().file)) / 1e6;
}

void BM_ReadExportFile_100000(benchmark::State& state) {
    Setting& setting = Shared();
    const int present = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ResetTables(present);
        state.ResumeTiming();
        benchmark::DoNotOptimize(SessionImport::ReadExportFile(setting.file));
    }
    Conditions(state, present, "the import alone");
}
BENCHMARK(BM_ReadExportFile_100000)->ArgName("present")->Arg(1'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportFromFile_100000_WithSave(benchmark::State& state) {
    Setting& setting = Shared();
    const int present = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ResetTables(present);
        fw::ScriptedDialogs dialogs;
        dialogs.AnswerOpen({setting.file.string()});
        state.ResumeTiming();
        if (!SessionImport::ImportFromFile()) state.SkipWithError("the import added nothing");
        Globals::FlushPrefs();  // the save it asked for, when it waits for an event loop
    }
    Conditions(state, present, "goal into 1,000 < 1 s with the save");
}
BENCHMARK(BM_ImportFromFile_100000_WithSave)
    ->ArgName("present")
    ->Arg(1'000)
    ->Arg(5'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The sessions window's list, "All Sessions" open, filled from the tables.
struct ListWindow {
    ListWindow() {
        Globals::AllSessionsExpanded = true;
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 330, 400);
        list = PlaceSessionList(window);
        window->Open();
        list->Load();
    }
    ~ListWindow() {
        list.reset();
        window->Close();
    }
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<SessionList> list;
};

void BM_ImportFromFile_100000_WithListAndSave(benchmark::State& state) {
    Setting& setting = Shared();
    const int present = static_cast<int>(state.range(0));
    double wallMs = 0, savedMs = 0, importMs = 0, listMs = 0, saveMs = 0;
    std::int64_t rows = 0;
    for (auto _ : state) {
        ResetTables(present);
        ListWindow shown;
        fw::ScriptedDialogs dialogs;
        dialogs.AnswerOpen({setting.file.string()});
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuMs();
        // What the window's File > Import does, and the save it asks for once due.
        if (!SessionImport::ImportFromFile()) state.SkipWithError("the import added nothing");
        const double imported = ThreadCpuMs();
        shown.list->Load();
        const double listed = ThreadCpuMs();
        Globals::SavePrefsInBackground();
        const double spent = ThreadCpuMs() - cpu;
        importMs += imported - cpu;
        listMs += listed - imported;
        saveMs += cpu + spent - listed;
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        Preferences::MyPref->WaitForBackgroundSaves();
        savedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(spent / 1000.0);
        rows = shown.list->ListCount();
    }
    Conditions(state, present, "goal: main thread < 0.5 s into 5,000; into 200,000 within 1.2 x of it");
    state.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
    state.counters["saved_ms"] = benchmark::Counter(savedMs, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = static_cast<double>(rows);
    // The main thread's parts: the import, the list brought up to date, the save's part.
    state.counters["import_ms"] = benchmark::Counter(importMs, benchmark::Counter::kAvgIterations);
    state.counters["list_ms"] = benchmark::Counter(listMs, benchmark::Counter::kAvgIterations);
    state.counters["save_ms"] = benchmark::Counter(saveMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ImportFromFile_100000_WithListAndSave)
    ->ArgName("present")
    ->Arg(5'000)
    ->Arg(200'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv,
                           {{"clock", "WithSave: wall time; WithListAndSave: the main thread's CPU time (offscreen "
                                      "window, the save handed to the writer thread)"}});
}
