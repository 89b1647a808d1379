// Loading a large preferences file: the preferences store opens a file of
// about 60 MB (the session table as the application saves it) and reads it;
// Globals::LoadPrefs, as the application's start-up runs it, opens the store
// and makes the session and group tables from it. Two files of the same size:
// "large" records (every field filled, 70,139 sessions) and "small" ones (a
// label, a protocol, an address, a login and a group, 175,000 sessions), in
// which what each value and dictionary costs besides its text weighs most.
// Goal: the time in proportion to the file (a few seconds at most) and the
// memory it takes at its peak a small multiple of the file (at most about 3x).
// A third file holds twice the large records (about 120 MB, as 200,000
// sessions of a user's take). BM_GlobalsSavePrefs is the application's save
// of the loaded tables after one change (Globals::SavePrefs, as at quit): its
// peak above what the tables hold, as a multiple of the file (goal: a small
// fraction of it, never above the load's).
// The same file of each shape is read by every benchmark of a run.
// Reported per run: the file's size, the peak of the process's resident
// memory above what it held before the load (VmHWM after resetting it, minus
// VmRSS before, once the allocator has given its free memory back) and that
// peak as a multiple of the file's size. The peer is pugixml alone parsing the same file in place (a whole document, which the
// store's one-pass reader does without): what a document-based reader needs
// before it makes a single value.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"

namespace {

namespace fs = std::filesystem;

// Sessions in the file of each shape: about 60 MB each.
constexpr int kLargeSessions = 70139;
constexpr int kSmallSessions = 175000;

// A session record as the application stores it: texts, a groups table.
std::shared_ptr<fw::Dictionary> LargeRecord(int i) {
    auto record = std::make_shared<fw::Dictionary>();
    const std::string n = std::to_string(i);
    record->Set("SessionLabel", "Session " + n + " on the build farm");
    record->Set("Protocol", i % 3 == 0 ? "ssh" : i % 3 == 1 ? "sftp" : "telnet");
    record->Set("Address", "host-" + std::to_string(i % 997) + ".example.net");
    record->Set("Port", std::to_string(22 + i % 100));
    record->Set("Login", "user" + std::to_string(i % 31));
    record->Set("AutoPassword", i % 2 == 0 ? "True" : "False");
    record->Set("ToFront", "True");
    record->Set("TerminalSettingsSet", "Basic");
    record->Set("XPosition", std::to_string(i % 800));
    record->Set("YPosition", std::to_string(i % 600));
    record->Set("CustomCommand", "cd /srv/app-" + n + " && exec $SHELL -l");
    record->Set("Forwarding", "L\tlocalhost\t" + std::to_string(8000 + i % 1000) + "\tremote\t80");
    auto groups = std::make_shared<fw::Dictionary>();
    groups->Set(std::to_string(i % 50), "True");
    record->Set("Groups", fw::Variant(groups));
    return record;
}

// A session with little more than the fields a new one gets: a label, a
// protocol, an address and one group.
std::shared_ptr<fw::Dictionary> SmallRecord(int i) {
    auto record = std::make_shared<fw::Dictionary>();
    const std::string n = std::to_string(i);
    record->Set("SessionLabel", "Session " + n);
    record->Set("Protocol", i % 3 == 0 ? "ssh" : i % 3 == 1 ? "sftp" : "telnet");
    record->Set("Address", "host-" + std::to_string(i % 997) + ".example.net");
    record->Set("Login", "user" + std::to_string(i % 31));
    auto groups = std::make_shared<fw::Dictionary>();
    groups->Set(std::to_string(i % 50), "True");
    record->Set("Groups", fw::Variant(groups));
    return record;
}

// The shapes of the file, by the benchmarks' argument.
enum class Shape { Large, Small, TwiceLarge };

Shape ShapeOf(const benchmark::State& state) {
    return state.range(0) == 0 ? Shape::Large : state.range(0) == 1 ? Shape::Small : Shape::TwiceLarge;
}

// A folder of its own, removed when the program ends.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("marquell-bench-prefs-" + std::to_string(::getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Writes a preferences file of `count` sessions made by `record` into the
// configuration home `home`; returns its path.
template <class MakeRecord>
fs::path WriteFile(const fs::path& home, MakeRecord record, int count) {
    // Where the application's own store looks for it (XDG_CONFIG_HOME/marquell).
    const fs::path folder = home / "marquell";
    fs::create_directories(folder);
    auto sessions = std::make_shared<fw::Dictionary>();
    for (int i = 1000; i < 1000 + count; ++i) sessions->Set(std::to_string(i), fw::Variant(record(i)));
    fw::Dictionary root;
    root.Set("Sessions", fw::Variant(sessions));
    root.Set("Groups", fw::Variant(std::make_shared<fw::Dictionary>()));
    root.Set("AllSessionsExpanded", "True");
    const fs::path file = folder / "org.marquell.Marquell.plist";
    fw::WritePropertyListFile(file, root, 0600);
    return file;
}

// The file of `shape`, both written once per process, each in a
// configuration home of its own; makes that home the application's
// (XDG_CONFIG_HOME) and gives the file's size.
const fs::path& PreferencesFile(Shape shape, std::size_t* size) {
    static const ScratchFolder scratch;
    static const fs::path large = WriteFile(scratch.path / "large", LargeRecord, kLargeSessions);
    static const fs::path small = WriteFile(scratch.path / "small", SmallRecord, kSmallSessions);
    if (shape == Shape::TwiceLarge) {
        static const fs::path twice = WriteFile(scratch.path / "twice", LargeRecord, 2 * kLargeSessions);
        ::setenv("XDG_CONFIG_HOME", twice.parent_path().parent_path().c_str(), 1);
        *size = fs::file_size(twice);
        return twice;
    }
    const fs::path& path = shape == Shape::Large ? large : small;
    ::setenv("XDG_CONFIG_HOME", path.parent_path().parent_path().c_str(), 1);
    *size = fs::file_size(path);
    return path;
}

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return 0;
}

// Runs `load` per iteration, reporting the peak memory it took above the
// start; `before` runs first in each iteration, outside the measure.
template <class Load, class Before = void (*)()>
void Measure(benchmark::State& state, Load load, Before before = [] {}) {
    std::size_t size = 0;
    const Shape shape = ShapeOf(state);
    const fs::path& file = PreferencesFile(shape, &size);
    long peakKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        before();
        // Freed memory the allocator still holds (the generated file's values,
        // the previous iteration's) goes back to the system first, so that
        // the peak counts every page the load needs.
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the present size
        const long before = StatusKiB("VmRSS");
        state.ResumeTiming();
        load(file);
        state.PauseTiming();
        peakKiB = std::max(peakKiB, StatusKiB("VmHWM") - before);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peakKiB) * 1024 / 1e6;
    state.counters["peak_x_file"] = static_cast<double>(peakKiB) * 1024 / static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    state.SetLabel(std::string(shape == Shape::Small ? "small" : "large") + " records, generated preferences file, " +
                   std::to_string(size >> 20) + " MiB, Release build");
}

void BM_PreferencesStoreLoad(benchmark::State& state) {
    Measure(state, [](const fs::path& file) {
        fw::PreferencesStore store(file);
        if (store.LoadedFrom() != fw::PreferencesStore::Source::File) std::abort();
        benchmark::DoNotOptimize(store.Keys());
    });
}

void BM_PeerPugixmlParseInPlace(benchmark::State& state) {
    Measure(state, [](const fs::path& file) {
        std::string content = fw::ReadWholeFile(file, fw::PreferencesStore::LargestReadableFile());
        pugi::xml_document document;
        if (!document.load_buffer_inplace(content.data(), content.size())) std::abort();
        benchmark::DoNotOptimize(document.first_child());
    });
}

// As before the application's start: no tables, no store.
void Forget() {
    Globals::sessions.reset();
    Globals::groups.reset();
    Preferences::MyPref.reset();
    fw::PreferencesStore::ResetShared();
}

// The application's load: the shared store opened and both tables made.
void BM_GlobalsLoadPrefs(benchmark::State& state) {
    Forget();
    Measure(state, [](const fs::path&) {
        Globals::LoadPrefs();
        if (Globals::sessions->Count() == 0) std::abort();
    }, Forget);
    state.counters["sessions"] = static_cast<double>(Globals::sessions ? Globals::sessions->Count() : 0);
}

// The application's save of the tables it loaded, after one change: the
// store writes the document into the file as it makes it.
void BM_GlobalsSavePrefs(benchmark::State& state) {
    Forget();
    std::size_t size = 0;
    PreferencesFile(ShapeOf(state), &size);
    Globals::LoadPrefs();
    int edits = 0;
    Measure(state, [](const fs::path&) { Globals::SavePrefs(); }, [&] {
        const auto record = Globals::sessions->Value(fw::Variant("1000")).AsObject<fw::Dictionary>();
        record->Set("SessionLabel", "Edited " + std::to_string(++edits));
    });
    state.counters["sessions"] = static_cast<double>(Globals::sessions->Count());
    Forget();
}

// Argument 0: the large records; 1: the small ones; 2: twice the large ones.
BENCHMARK(BM_PreferencesStoreLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->ArgName("small")->Arg(0)->Arg(1);
BENCHMARK(BM_GlobalsLoadPrefs)->Unit(benchmark::kMillisecond)->Iterations(3)->ArgName("shape")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_GlobalsSavePrefs)->Unit(benchmark::kMillisecond)->Iterations(3)->ArgName("shape")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_PeerPugixmlParseInPlace)->Unit(benchmark::kMillisecond)->Iterations(3)->ArgName("small")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
