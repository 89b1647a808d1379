// Saving the session and group tables (Globals::SavePrefs: the stored form,
// the property-list text, the atomic write with its backup and fsync) as the
// sessions window and the editors do after every change, for 5,000 and
// 50,000 sessions in 50 groups. Each session holds what the session editor
// writes for an SSH session (label, protocol, address, port, login, the
// keyring flag, to-front, settings set, four position fields, a forwarding
// row and two group memberships). The preferences live in a private folder
// under the system's temporary folder (its file system is the one measured).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/PreferencesStore.h"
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

void BM_SaveTables(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "marquell-bench-save-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    fw::PreferencesStore::ResetShared();
    Preferences::initprefs();
    FillTables(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A change, so that the store has something to write.
        Globals::AllSessionsExpanded = !Globals::AllSessionsExpanded;
        Globals::SavePrefs();
    }
    state.counters["file_MiB"] =
        static_cast<double>(std::filesystem::file_size(Preferences::MyPref->FilePath())) / (1024.0 * 1024.0);
    state.SetLabel("sessions=" + std::to_string(state.range(0)) + " groups=" + std::to_string(kGroups) +
                   " folder=" + std::filesystem::temp_directory_path().string());
    Preferences::MyPref.reset();
    fw::PreferencesStore::ResetShared();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_SaveTables)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
