#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "common/EventLoop.h"
#include "common/KillWhileSaving.h"
#include "common/Testing.h"
#include "platform/core/Errors.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "common/Folders.h"

namespace {

namespace fs = std::filesystem;
using fw::PreferencesStore;
using fw::Variant;

// A private configuration home; File() is a store file of the tests' own there.
class TemporaryConfig : public testing_support::PrivateConfigHome {
public:
    fs::path File() const { return Folder() / "prefs.plist"; }
};

void WriteText(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) { return fw::ReadWholeFile(path); }

std::string StoreWith(std::string_view key, std::string_view value) {
    fw::Dictionary root;
    root.Set(Variant(key), Variant(value));
    return fw::WritePropertyList(root);
}

std::vector<fs::path> DamagedFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

unsigned Permissions(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(PreferencesStore, SharedStoreLivesInTheConfigFolderWithPrivatePermissions) {
    TemporaryConfig config;
    testing_support::RecordingErrorSink sink;
    const auto store = PreferencesStore::Shared();
    EXPECT_EQ(store, PreferencesStore::Shared());
    EXPECT_EQ(store->FilePath(), config.Folder() / "org.marquell.Marquell.plist");
    EXPECT_TRUE(store->Writable());
    EXPECT_EQ(store->LoadedFrom(), PreferencesStore::Source::Nothing);
    EXPECT_EQ(Permissions(config.Folder()), 0700u);

    store->SetValue("nowarn", true);
    EXPECT_TRUE(store->Synchronize());
    EXPECT_EQ(Permissions(store->FilePath()), 0600u);
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());
}

TEST(PreferencesStore, ValuesSurviveAReopenAndCopiesAreIndependent) {
    TemporaryConfig config;
    auto table = std::make_shared<fw::Dictionary>();
    table->Set("Label", "web");
    {
        PreferencesStore store(config.File());
        store.SetValue("Groups", Variant(table));
        store.SetValue("ShortcutListWindowX", 120);
        store.SetValue("Gone", "x");
        store.SetValue("Gone", Variant());
        table->Set("Label", "changed after storing");
        const auto copy = store.CopyValue("Groups").AsObject<fw::Dictionary>();
        copy->Set("Label", "changed in a copy");
        EXPECT_TRUE(store.Synchronize());
        EXPECT_THROW(store.SetValue("Bad", fw::Color::RGB(1, 2, 3)), fw::TypeMismatchException);
        EXPECT_FALSE(store.HasKey("Bad"));
    }
    PreferencesStore reopened(config.File());
    EXPECT_EQ(reopened.LoadedFrom(), PreferencesStore::Source::File);
    EXPECT_EQ(reopened.Keys(), (std::vector<std::string>{"Groups", "ShortcutListWindowX"}));
    EXPECT_EQ(reopened.CopyValue("Groups").AsObject<fw::Dictionary>()->Value("Label").ToString(), "web");
    EXPECT_EQ(reopened.CopyValue("ShortcutListWindowX").AsInt64(), 120);
    EXPECT_TRUE(reopened.CopyValue("Missing").IsNil());
}

TEST(PreferencesStore, EachSaveKeepsThePreviousFileAsBackup) {
    TemporaryConfig config;
    PreferencesStore store(config.File());
    store.SetValue("Generation", 1);
    store.Synchronize();
    EXPECT_FALSE(fs::exists(store.BackupPath()));
    const std::string first = ReadText(config.File());
    store.SetValue("Generation", 2);
    store.Synchronize();
    EXPECT_EQ(ReadText(store.BackupPath()), first);
    EXPECT_EQ(Permissions(store.BackupPath()), 0600u);
    EXPECT_NE(ReadText(config.File()), first);
    for (const auto& entry : fs::directory_iterator(config.File().parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();
    }
}

// A value large enough that writing it takes a while.
Variant LargeTable(int entries) {
    auto table = std::make_shared<fw::Dictionary>();
    for (int i = 0; i < entries; ++i) {
        table->Set(Variant("key " + std::to_string(i)), Variant("value of " + std::to_string(i)));
    }
    return Variant(table);
}

std::string StoredText(const fs::path& file, std::string_view key) {
    return fw::ReadPropertyListFile(file)->Lookup(Variant(key)).ToString();
}

TEST(PreferencesStoreBackground, SavesInOrderAndSynchronizeWaitsForThem) {
    TemporaryConfig config;
    testing_support::RecordingErrorSink sink;
    auto store = std::make_unique<PreferencesStore>(config.File());
    store->SetValue("Table", LargeTable(20000));
    for (const char* generation : {"1", "2", "3"}) {
        store->SetValue("Generation", generation);
        EXPECT_TRUE(store->SynchronizeInBackground());
        EXPECT_EQ(store->CopyValue("Generation").ToString(), generation);
    }
    EXPECT_TRUE(store->BackgroundSavePending());
    store->WaitForBackgroundSaves();
    EXPECT_FALSE(store->BackgroundSavePending());
    EXPECT_EQ(StoredText(config.File(), "Generation"), "3");

    // A save of its own comes after the one in the background.
    store->SetValue("Generation", "4");
    store->SynchronizeInBackground();
    store->SetValue("Generation", "5");
    EXPECT_TRUE(store->Synchronize());
    EXPECT_FALSE(store->BackgroundSavePending());
    EXPECT_EQ(StoredText(config.File(), "Generation"), "5");

    // The store ends after writing the save still waiting.
    store->SetValue("Generation", "6");
    store->SynchronizeInBackground();
    store->SetValue("Generation", "7");
    store->SynchronizeInBackground();
    store.reset();
    EXPECT_EQ(StoredText(config.File(), "Generation"), "7");
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());
}

TEST(PreferencesStoreBackground, WhatTheWriterTellsReachesTheSinkFromTheEventLoop) {
    TemporaryConfig config;
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    store.SetValue("When", fw::Date(10000, 1, 1));  // beyond the format's years: written as 9999-12-31
    store.SynchronizeInBackground();
    store.WaitForBackgroundSaves();
    EXPECT_TRUE(sink.notices.empty()) << "not told from the writer thread";
    ASSERT_TRUE(testing_support::WaitFor([&] { return !sink.notices.empty(); }));
    EXPECT_NE(sink.notices[0].find("\"When\""), std::string::npos) << sink.notices[0];
    EXPECT_NE(ReadText(config.File()).find("<date>9999-12-31T23:59:59Z</date>"), std::string::npos);
}

struct Damage {
    const char* name;
    std::string content;
};

class PreferencesStoreDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(PreferencesStoreDamage, SetsTheFileAsideAndLoadsTheBackup) {
    TemporaryConfig config;
    WriteText(config.File(), GetParam().content);
    WriteText(config.File().string() + ".bak", StoreWith("Generation", "backup"));
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());

    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Backup);
    EXPECT_EQ(store.CopyValue("Generation").ToString(), "backup");
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("could not be read"), std::string::npos) << sink.notices[0];
    EXPECT_TRUE(sink.reports.empty());
    const auto damaged = DamagedFiles(config.Folder());
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0], store.SetAsidePath());
    EXPECT_EQ(ReadText(damaged[0]), GetParam().content);
    EXPECT_FALSE(fs::exists(config.File()));

    // The next save writes a new file and leaves the sound backup alone.
    store.SetValue("Generation", "new");
    EXPECT_TRUE(store.Synchronize());
    EXPECT_EQ(ReadText(store.BackupPath()), StoreWith("Generation", "backup"));
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Generation").ToString(), "new");
}

TEST_P(PreferencesStoreDamage, StartsEmptyWithoutASoundBackup) {
    TemporaryConfig config;
    WriteText(config.File(), GetParam().content);
    WriteText(config.File().string() + ".bak", "<plist><dict><key>half");
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());

    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Nothing);
    EXPECT_TRUE(store.Keys().empty());
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("empty preferences"), std::string::npos) << sink.notices[0];
    EXPECT_EQ(DamagedFiles(config.Folder()).size(), 1u);
    EXPECT_TRUE(store.Writable());
}

std::string Truncated() {
    fw::Dictionary root;
    for (int i = 0; i < 20; ++i) root.Set(Variant("Key" + std::to_string(i)), Variant("value " + std::to_string(i)));
    const std::string whole = fw::WritePropertyList(root);
    return whole.substr(0, whole.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesStoreDamage,
    ::testing::Values(Damage{"Truncated", Truncated()}, Damage{"NulFilled", std::string(4096, '\0')},
                      Damage{"Empty", ""}, Damage{"NotXml", "{ Sessions = (); }\n"},
                      Damage{"ArrayAtRoot", fw::WritePropertyList(Variant(std::make_shared<fw::PropertyListArray>()))},
                      Damage{"StringAtRoot", fw::WritePropertyList(Variant("text"))},
                      Damage{"OtherRootElement", "<html><body/></html>"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(PreferencesStore, AnUnreadableFileCountsAsDamaged) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TemporaryConfig config;
    WriteText(config.File(), StoreWith("Generation", "locked away"));
    fs::permissions(config.File(), fs::perms::none);
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Nothing);
    EXPECT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(DamagedFiles(config.Folder()).size(), 1u);
}

TEST(PreferencesStore, AFolderInPlaceOfTheFileCountsAsDamaged) {
    TemporaryConfig config;
    fs::create_directories(config.File());
    WriteText(config.File().string() + ".bak", StoreWith("Generation", "backup"));
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Backup);
    EXPECT_EQ(sink.notices.size(), 1u);
    EXPECT_TRUE(fs::is_directory(store.SetAsidePath()));
    store.SetValue("Generation", "new");
    EXPECT_TRUE(store.Synchronize());
    EXPECT_TRUE(fs::is_regular_file(config.File()));
}

TEST(PreferencesStore, RecoverGivesUpTheFileForAReasonOfTheApplication) {
    TemporaryConfig config;
    WriteText(config.File(), StoreWith("Sessions", "not a table"));
    WriteText(config.File().string() + ".bak", StoreWith("Sessions", "also not a table"));
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    ASSERT_EQ(store.LoadedFrom(), PreferencesStore::Source::File);
    EXPECT_TRUE(sink.notices.empty());

    const auto sound = [](const fw::Dictionary& root) { return !root.Value("Sessions").IsString(); };
    store.Recover("\"Sessions\" is not a dictionary", sound);
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Nothing);
    EXPECT_TRUE(store.Keys().empty());
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("\"Sessions\" is not a dictionary"), std::string::npos);
    EXPECT_EQ(DamagedFiles(config.Folder()).size(), 1u);
}

// What is not a regular file of a sound size in the file's place is set
// aside like a damaged file: the backup loads, nothing blocks on a FIFO and
// nothing reads a device or a too large file into memory. The store opens in
// a child that an alarm ends, so a blocking read fails the test instead of
// hanging it.
struct NotAFile {
    const char* name;
    void (*make)(const fs::path& file);
};

class PreferencesStoreNotAFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(PreferencesStoreNotAFile, IsSetAsideWithoutBeingRead) {
    TemporaryConfig config;
    fs::create_directories(config.Folder());
    GetParam().make(config.File());
    WriteText(config.File().string() + ".bak", StoreWith("Generation", "backup"));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(30);
        testing_support::RecordingErrorSink sink;
        PreferencesStore store(config.File());
        int failures = 0;
        if (store.LoadedFrom() != PreferencesStore::Source::Backup) failures |= 1;
        if (store.CopyValue("Generation").ToString() != "backup") failures |= 2;
        if (sink.notices.size() != 1 || sink.notices[0].find("could not be read") == std::string::npos) failures |= 4;
        if (store.SetAsidePath().empty() || fs::exists(fs::symlink_status(config.File()))) failures |= 8;
        store.SetValue("Generation", "new");
        if (!store.Synchronize() || !fs::is_regular_file(fs::symlink_status(config.File()))) failures |= 16;
        ::_exit(failures);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the store did not open (killed by signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Generation").ToString(), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesStoreNotAFile,
    ::testing::Values(NotAFile{"Fifo", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
                      NotAFile{"LinkToDevZero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
                      NotAFile{"SoundButTooLarge",
                               [](const fs::path& file) {
                                   // A valid document made larger than the limit by white space after it.
                                   std::ofstream out(file, std::ios::binary);
                                   out << StoreWith("Generation", "too large");
                                   const std::string blanks(1 << 20, ' ');
                                   for (std::size_t written = 0; written <= PreferencesStore::kMaxFileSize;
                                        written += blanks.size()) {
                                       out << blanks;
                                   }
                               }}),
    [](const ::testing::TestParamInfo<NotAFile>& info) { return std::string(info.param.name); });

// Runs `child` in a forked process and returns its exit status.
template <class F>
int InChild(F&& child) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(PreferencesStoreLock, ASecondProcessReadsButDoesNotSave) {
    TemporaryConfig config;
    testing_support::RecordingErrorSink sink;
    PreferencesStore first(config.File());
    first.SetValue("Owner", "first");
    ASSERT_TRUE(first.Synchronize());

    const int status = InChild([&] {
        testing_support::RecordingErrorSink sink;
        PreferencesStore second(config.File());
        int failures = 0;
        if (second.Writable()) failures |= 1;
        if (second.CopyValue("Owner").ToString() != "first") failures |= 2;
        second.SetValue("Owner", "second");
        if (second.Synchronize()) failures |= 4;
        if (sink.notices.size() != 1 || sink.notices[0].find("Another instance") == std::string::npos) failures |= 8;
        return failures;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Owner").ToString(), "first");

    // Saves of the first store still go through.
    first.SetValue("Owner", "first, again");
    EXPECT_TRUE(first.Synchronize());
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Owner").ToString(), "first, again");
}

TEST(PreferencesStoreLock, IsReleasedWithTheStore) {
    TemporaryConfig config;
    { PreferencesStore first(config.File()); }
    EXPECT_EQ(InChild([&] {
                  PreferencesStore second(config.File());
                  second.SetValue("Owner", "second");
                  return second.Writable() && second.Synchronize() ? 0 : 1;
              }),
              0);
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Owner").ToString(), "second");
}

// A save in progress can be killed at any moment: afterwards the file always
// loads, and holds either the tables of the last save that finished or those
// of the one that was cut short, never a mixture or nothing: the groups and
// the sessions stored together are of one save.
TEST(PreferencesStoreCrash, KilledWhileSavingLeavesTheOldOrTheNewTables) {
    TemporaryConfig config;
    constexpr int kSessions = 100;
    const auto tables = [](std::int64_t generation, int count, int first) {
        auto sessions = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < count; ++i) {
            auto record = std::make_shared<fw::Dictionary>();
            record->Set("SessionLabel", "session " + std::to_string(i));
            record->Set("Generation", std::to_string(generation));
            sessions->Set(Variant(std::to_string(first + i)), Variant(record));
        }
        return sessions;
    };
    std::mt19937 random(20240229);
    std::int64_t lastSeen = 0;
    int cutShort = 0;
    for (int round = 0; round < 80; ++round) {
        const int finished = testing_support::KillWhileSaving(random, [&](const std::function<void()>& saved) {
            PreferencesStore store(config.File());
            if (!store.Writable()) ::_exit(1);
            std::int64_t generation = store.CopyValue("Generation").AsInt64();
            for (;;) {
                ++generation;
                store.SetValue("Generation", generation);
                store.SetValue("Groups", Variant(tables(generation, 10, 0)));
                store.SetValue("Sessions", Variant(tables(generation, kSessions, 1000)));
                store.Synchronize();
                saved();
            }
        });
        ASSERT_GE(finished, 0) << "the child ended by itself in round " << round;
        const auto temporaries = [&] {
            int count = 0;
            const std::string prefix = config.File().filename().string() + ".new-";
            for (const auto& entry : fs::directory_iterator(config.File().parent_path())) {
                if (entry.path().filename().string().rfind(prefix, 0) == 0) ++count;
            }
            return count;
        };
        if (temporaries() > 0) ++cutShort;

        testing_support::RecordingErrorSink sink;
        PreferencesStore check(config.File());
        ASSERT_TRUE(sink.notices.empty()) << "round " << round << ": " << sink.notices.front();
        ASSERT_EQ(temporaries(), 0) << "round " << round << ": a cut-short save's file is left";
        const std::int64_t generation = check.CopyValue("Generation").AsInt64();
        ASSERT_GE(generation, lastSeen + finished) << "round " << round;
        if (generation > 0) {
            for (const auto& [key, count] : {std::pair<const char*, int>{"Groups", 10}, {"Sessions", kSessions}}) {
                const auto table = check.CopyValue(key).AsObject<fw::Dictionary>();
                ASSERT_TRUE(table) << key << ", round " << round;
                ASSERT_EQ(table->Count(), count) << key << ", round " << round;
                for (const auto& entry : *table) {
                    ASSERT_EQ(entry.value.AsObject<fw::Dictionary>()->Value("Generation").ToString(),
                              std::to_string(generation))
                        << key << ", round " << round;
                }
            }
        }
        lastSeen = generation;
    }
    EXPECT_GT(lastSeen, 0);
    ::testing::Test::RecordProperty("saves cut short", cutShort);
}

// A value that cannot be read costs only that value: the rest loads, the
// notice names where it was, and the file as it was is kept as a copy.
TEST(PreferencesStore, AValueThatCannotBeReadIsLeftOutAndNamed) {
    TemporaryConfig config;
    const std::string text =
        "<plist><dict><key>Sessions</key><dict><key>1000</key><dict>"
        "<key>Label</key><string>web</string><key>Port</key><integer>18446744073709551616</integer>"
        "<key>Big</key><integer>18446744073709551615</integer></dict></dict>"
        "<key>When</key><date>someday</date><key>Kept</key><true/></dict></plist>";
    WriteText(config.File(), text);
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());

    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::File);
    EXPECT_TRUE(DamagedFiles(config.Folder()).empty());
    EXPECT_TRUE(store.CopyValue("Kept").AsBoolean());
    EXPECT_FALSE(store.HasKey("When"));
    const auto record = store.CopyValue("Sessions").AsObject<fw::Dictionary>()->Value("1000").AsObject<fw::Dictionary>();
    EXPECT_EQ(record->Value("Label").ToString(), "web");
    EXPECT_FALSE(record->HasKey("Port"));
    EXPECT_EQ(fw::PropertyListNumberText(record->Value("Big")), "18446744073709551615");

    ASSERT_EQ(sink.notices.size(), 1u);
    const std::string& notice = sink.notices[0];
    EXPECT_NE(notice.find("\"Sessions\" / \"1000\" / \"Port\""), std::string::npos) << notice;
    EXPECT_NE(notice.find("\"When\""), std::string::npos) << notice;
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(config.Folder())) {
        if (entry.path().filename().string().find(".unread-") != std::string::npos) copies.push_back(entry.path());
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadText(copies[0]), text);
    EXPECT_NE(notice.find(copies[0].string()), std::string::npos) << notice;
}

TEST(PreferencesStore, ABinaryPropertyListIsNamedAsOne) {
    TemporaryConfig config;
    WriteText(config.File(), std::string("bplist00\xD1\x01\x02QaQb\x08\x0B\x0D\0\0\0\0\0\0\x01\x01", 26));
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Nothing);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("binary property list"), std::string::npos) << sink.notices[0];
    EXPECT_NE(sink.notices[0].find("plistutil"), std::string::npos) << sink.notices[0];
    EXPECT_EQ(sink.notices[0].find("XML error"), std::string::npos) << sink.notices[0];
    EXPECT_EQ(DamagedFiles(config.Folder()).size(), 1u);
}

}  // namespace
