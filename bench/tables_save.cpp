// Saving the session and group tables as the sessions window and the editors
// do after every change, for 5,000 and 50,000 sessions in 50 groups. Each
// session holds what the session editor writes for an SSH session (label,
// protocol, address, port, login, the keyring flag, to-front, settings set,
// four position fields, a forwarding row and two group memberships). The
// preferences live in a private folder under the system's temporary folder
// (its file system is the one measured).
//
//   BM_SaveTables              the whole save on the calling thread
//                              (Globals::SavePrefs, as at quit)
//   BM_SaveTablesInBackground  the time the main thread is held per save from
//                              the event loop (Globals::SavePrefsInBackground:
//                              the stored form of what changed, handed to the
//                              writer thread); counter written_ms: until the
//                              file is written. Arguments: sessions, and
//                              whether each save follows an edit of one
//                              session (its label, and a group membership
//                              added in place, as the editor's Save and the
//                              contextual menu do) or of no session; at
//                              200,000 sessions after an edit of one (goal:
//                              <= 2 ms)
//   BM_StoredForm, BM_Document, BM_FileWrite
//                              the parts of a save: the tables' stored form,
//                              the property-list document, the atomic write
//                              with the backup and fsync
//   ApplicationSave            what the user waits for: the session editor's
//                              Save in the running application (the sessions
//                              window on a prepared preferences file, SSH
//                              sessions over 50 groups, "All Sessions" open;
//                              SessionsWindowBench.h), from the click until the
//                              main thread's event loop is idle again (the
//                              record written, the list and the status-bar
//                              menu brought up to date, the save handed to the
//                              writer): the main thread's CPU time; idle_ms the
//                              wall time until idle, saved_ms until the
//                              preferences file was replaced. Run first, each
//                              size in a process of its own.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "PreparedSessions.h"
#include "SessionsWindowBench.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"

namespace {

constexpr int kGroups = 50;

fw::DictionaryRef SessionRecord(int i) {
    auto record = std::make_shared<fw::Dictionary>();
    const auto set = [&](std::string_view key, const std::string& value) {
        record->Set(fw::Variant(std::string(key)), fw::Variant(value));
    };
    namespace K = Globals::Keys;
    set(K::SessionLabel, "Session " + std::to_string(i));
    set(K::Protocol, "SSH");
    set(K::Address, "host-" + std::to_string(i % 997) + ".example.net");
    set(K::Port, "22");
    set(K::Login, "user" + std::to_string(i % 31));
    set(K::AutoPassword, "True");
    set(K::ToFront, "True");
    set(K::TerminalSettingsSet, "Basic");
    set(K::XPosition, "100");
    set(K::YPosition, "120");
    set(K::WPosition, "640");
    set(K::HPosition, "400");
    set(K::Forwarding, "L\t8080\tlocalhost\t80\t");
    auto groups = std::make_shared<fw::Dictionary>();
    groups->Set(fw::Variant(std::to_string(i % kGroups)), fw::Variant("1"));
    groups->Set(fw::Variant(std::to_string((i + 7) % kGroups)), fw::Variant("1"));
    record->Set(fw::Variant(std::string(K::Groups)), fw::Variant(groups));
    return record;
}

void FillTables(int sessions) {
    Globals::groups = std::make_shared<fw::Dictionary>();
    for (int g = 0; g < kGroups; ++g) {
        auto group = std::make_shared<fw::Dictionary>();
        group->Set(fw::Variant(std::string(Globals::Keys::Label)), fw::Variant("Group " + std::to_string(g)));
        group->Set(fw::Variant(std::string(Globals::Keys::Expanded)), fw::Variant("True"));
        Globals::groups->Set(fw::Variant(std::to_string(g)), fw::Variant(group));
    }
    Globals::sessions = std::make_shared<fw::Dictionary>();
    for (int i = 0; i < sessions; ++i) {
        Globals::sessions->Set(fw::Variant(std::to_string(1000 + i)), fw::Variant(SessionRecord(i)));
    }
}

// Prepared preferences in a private folder with the tables filled, for one
// benchmark run; removed afterwards.
class PreparedTables {
public:
    explicit PreparedTables(benchmark::State& state) : state_(state) {
        folder_ = (std::filesystem::temp_directory_path() / "marquell-bench-save-XXXXXX").string();
        if (::mkdtemp(folder_.data()) == nullptr) {
            folder_.clear();
            state.SkipWithError("no temporary folder");
            return;
        }
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        fw::PreferencesStore::ResetShared();
        Preferences::initprefs();
        FillTables(static_cast<int>(state.range(0)));
        Globals::SavePrefs();  // the file, and its backup from the next save on
    }
    ~PreparedTables() {
        if (folder_.empty()) return;
        state_.counters["file_MiB"] =
            static_cast<double>(std::filesystem::file_size(Preferences::MyPref->FilePath())) / (1024.0 * 1024.0);
        state_.SetLabel("sessions=" + std::to_string(state_.range(0)) + " groups=" + std::to_string(kGroups) +
                        " folder=" + std::filesystem::temp_directory_path().string());
        Preferences::MyPref.reset();
        fw::PreferencesStore::ResetShared();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PreparedTables(const PreparedTables&) = delete;
    PreparedTables& operator=(const PreparedTables&) = delete;

    bool Ready() const { return !folder_.empty(); }

private:
    benchmark::State& state_;
    std::string folder_;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaveTables(benchmark::State& state) {
    PreparedTables tables(state);
    if (!tables.Ready()) return;
    for (auto _ : state) {
        // A change, so that the store has something to write.
        Globals::AllSessionsExpanded = !Globals::AllSessionsExpanded;
        Globals::SavePrefs();
    }
}
BENCHMARK(BM_SaveTables)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_SaveTablesInBackground(benchmark::State& state) {
    PreparedTables tables(state);
    if (!tables.Ready()) return;
    const bool editOne = state.range(1) != 0;
    double written = 0;
    std::int64_t edits = 0;
    for (auto _ : state) {
        Globals::AllSessionsExpanded = !Globals::AllSessionsExpanded;
        if (editOne) {
            const std::string key = std::to_string(1000 + edits % state.range(0));
            const auto record = Globals::sessions->Value(fw::Variant(key)).AsObject<fw::Dictionary>();
            record->Set(fw::Variant(std::string(Globals::Keys::SessionLabel)), fw::Variant("Edited " + std::to_string(edits)));
            record->Value(fw::Variant(std::string(Globals::Keys::Groups)))
                .AsObject<fw::Dictionary>()
                ->Set(fw::Variant(std::to_string(edits % kGroups)), fw::Variant("1"));
            ++edits;
        }
        const auto start = std::chrono::steady_clock::now();
        Globals::SavePrefsInBackground();
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        Preferences::MyPref->WaitForBackgroundSaves();
        written += MillisecondsSince(start);
        QCoreApplication::processEvents();  // what the writer told the main thread
    }
    state.counters["written_ms"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
    state.counters["edited_sessions"] = editOne ? 1 : 0;
}
// A fixed count of saves, each written before the next (a count made to
// fill a time would wait for a write of the whole file at every save).
BENCHMARK(BM_SaveTablesInBackground)
    ->ArgsProduct({{5000, 50000}, {0, 1}})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// One session edited at 200,000 (goal: the main thread held <= 2 ms per save).
BENCHMARK(BM_SaveTablesInBackground)
    ->Args({200000, 1})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The key of a new session (New, Clone and each imported session ask for
// one) at 200,000 sessions, each stored before the next is asked for, as
// the sessions window does.
void BM_NewSessionKey(benchmark::State& state) {
    FillTables(static_cast<int>(state.range(0)));
    Globals::NewSessionKey(*Globals::sessions);  // the first, as at the start
    const fw::DictionaryRef record = SessionRecord(0);
    for (auto _ : state) {
        const std::string key = Globals::NewSessionKey(*Globals::sessions);
        Globals::sessions->Set(fw::Variant(key), fw::Variant(fw::DeepCopy(*record)));
    }
    state.SetLabel("sessions=" + std::to_string(state.range(0)));
}
BENCHMARK(BM_NewSessionKey)->Arg(200000)->Unit(benchmark::kMicrosecond);

// One part of a save, timed alone.
void MeasurePart(benchmark::State& state,
                 const std::function<void(const fw::Dictionary& root, const std::string& document)>& part) {
    PreparedTables tables(state);
    if (!tables.Ready()) return;
    const fw::DictionaryRef root = fw::ReadPropertyListFile(Preferences::MyPref->FilePath());
    const std::string document = fw::WritePropertyList(*root);
    for (auto _ : state) part(*root, document);
}

void BM_StoredForm(benchmark::State& state) {
    MeasurePart(state, [](const fw::Dictionary&, const std::string&) {
        benchmark::DoNotOptimize(Globals::dictToCFDict(Globals::groups));
        benchmark::DoNotOptimize(Globals::dictToCFDict(Globals::sessions));
    });
}
BENCHMARK(BM_StoredForm)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Document(benchmark::State& state) {
    MeasurePart(state, [](const fw::Dictionary& root, const std::string&) {
        benchmark::DoNotOptimize(fw::WritePropertyList(root));
    });
}
BENCHMARK(BM_Document)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileWrite(benchmark::State& state) {
    MeasurePart(state, [](const fw::Dictionary&, const std::string& document) {
        fw::WriteFileAtomically(Preferences::MyPref->FilePath(), document, 0600);
    });
}
BENCHMARK(BM_FileWrite)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The application's Save first: its processes are forked before this
    // one makes any Qt object.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    prepared_sessions::UseQtEventDispatcher();
    std::printf(
        "tables_save: ApplicationSave is the session editor's Save in the running application (Qt platform %s),\n"
        "from the click until the main thread is idle again: the main thread's CPU time; idle_ms: wall time until\n"
        "idle; saved_ms: until the preferences file is replaced. Goals: <= 100 ms at 5,000 sessions, <= 500 ms at\n"
        "50,000.\n",
        std::getenv("QT_QPA_PLATFORM"));
    for (const int sessions : prepared_sessions::SessionCounts()) {
        if (!std::filesystem::exists(prepared_sessions::PreparedFolder(sessions))) {
            std::printf("tables_save: the preferences file of %d sessions could not be prepared\n", sessions);
            continue;
        }
        const int code = sessions_window_bench::RunForSize(sessions, sessions >= 50000 ? 3 : 5,
                                                           {{"ApplicationSave", sessions_window_bench::BM_Save}}, argc,
                                                           argv);
        if (code != 0) std::printf("tables_save: the run with %d sessions ended with code %d\n", sessions, code);
    }
    prepared_sessions::RemovePreparedFolders();

    std::printf(
        "tables_save: saving the session and group tables (5,000, 50,000 and 200,000 SSH sessions, %d groups) to a private\n"
        "preferences folder under %s; real time. BM_SaveTablesInBackground's time is what the main thread is\n"
        "held per save (after an edit of no session, /0, or of one, /1); written_ms is until the file is written.\n",
        kGroups, std::filesystem::temp_directory_path().c_str());
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);  // the writer thread reports to its event loop
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
