// Importing a session export file (".mq3") of 100,000 sessions into a session
// table that already holds 1,000, whose keys leave a gap every tenth key so
// the new records fill gaps before they run past the last key:
// - the import alone (SessionImport::ReadExportFile: reading and checking the
//   file, copying each record, dropping unknown group memberships, keying);
// - the File menu's whole import (SessionImport::ImportFromFile with the open
//   dialog answered at once): the same, then the save of the preferences file
//   that now holds 101,000 sessions.
// Goal: under 1 s for the whole import with its save. Each iteration starts
// from the same table; the file is written once, before the timing, to a
// temporary folder that also holds the preferences (XDG_CONFIG_HOME).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Dialogs.h"
#include "platform/core/PreferencesStore.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "windows/SessionExport.h"
#include "windows/SessionImport.h"

namespace {

constexpr int kImported = 100'000;
constexpr int kPresent = 1'000;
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

// The temporary folder with the export file, and the tables every iteration
// starts from.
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

    static void ResetTables() {
        Globals::groups = std::make_shared<fw::Dictionary>();
        for (int g = 0; g < kGroups; ++g) {
            auto group = std::make_shared<fw::Dictionary>();
            group->Set("Label", fw::Variant("Group " + std::to_string(g)));
            Globals::groups->Set(fw::Variant(std::to_string(g)), fw::Variant(group));
        }
        Globals::sessions = std::make_shared<fw::Dictionary>();
        for (int n = 0, key = 1000; n < kPresent; ++key) {
            if (key % 10 == 0) continue;
            Globals::sessions->Set(fw::Variant(std::to_string(key)), fw::Variant(SessionRecord(key)));
            ++n;
        }
    }
};

Setting& Shared() {
    static Setting setting;
    return setting;
}

void Conditions(benchmark::State& state) {
    state.SetLabel(std::to_string(kImported) + " sessions into a table of " + std::to_string(kPresent) +
                   " with gaps; goal < 1 s with the save");
    state.counters["sessions_after"] = static_cast<double>(Globals::sessions->Count());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(Shared().file)) / 1e6;
}

void BM_ReadExportFile_100000(benchmark::State& state) {
    Setting& setting = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        Setting::ResetTables();
        state.ResumeTiming();
        benchmark::DoNotOptimize(SessionImport::ReadExportFile(setting.file));
    }
    Conditions(state);
}
BENCHMARK(BM_ReadExportFile_100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportFromFile_100000_WithSave(benchmark::State& state) {
    Setting& setting = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        Setting::ResetTables();
        fw::ScriptedDialogs dialogs;
        dialogs.AnswerOpen({setting.file.string()});
        state.ResumeTiming();
        if (!SessionImport::ImportFromFile()) state.SkipWithError("the import added nothing");
        Globals::FlushPrefs();  // the save it asked for, when it waits for an event loop
    }
    Conditions(state);
}
BENCHMARK(BM_ImportFromFile_100000_WithSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
