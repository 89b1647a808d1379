/*
 * Exercises the preferences store on real files in a private folder: loading, saving with a
 * backup, background saves, recovery from damage, locking between processes, kills in mid-save,
 * size limits and symbolic links. A test usually prepares the file and its ".bak" neighbour,
 * installs a recording sink, opens a store and then checks three things: where the values came
 * from, what the user was told and what lies on disk. Situations that could hang, be killed or
 * need a resource limit run in a forked child, which answers through its exit status.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <algorithm>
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
    // Nothing exists at this path until a test or a store writes it. The store derives the names
    // of its backup, lock, temporary and set-aside files from it, so they appear beside it.
    fs::path File() const { return Folder() / "prefs.plist"; }
};

// The stream is a temporary, so it is flushed and closed when the statement ends and a store
// opened next sees the whole content. Binary mode and string_view let NUL bytes through.
void WriteText(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) { return fw::ReadWholeFile(path); }

// Serves both as input and as the expected bytes of a saved file. The byte comparisons rely on the
// writer giving the same text for the same dictionary.
std::string StoreWith(std::string_view key, std::string_view value) {
    fw::Dictionary root;
    root.Set(Variant(key), Variant(value));
    return fw::WritePropertyList(root);
}

// The folder must exist, since directory_iterator throws otherwise; callers have written something
// into it before.
std::vector<fs::path> DamagedFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

// Follows a symbolic link to its target. The structure starts zeroed, so a path that cannot be
// examined gives 0, which matches none of the expected modes.
unsigned Permissions(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(PreferencesStore, SharedStoreLivesInTheConfigFolderWithPrivatePermissions) {
    TemporaryConfig config;
    testing_support::RecordingErrorSink sink;
    const auto store = PreferencesStore::Shared();
    // The second call must hand out the same object while the first is held, since two stores on
    // one file would compete for its lock.
    EXPECT_EQ(store, PreferencesStore::Shared());
    EXPECT_EQ(store->FilePath(), config.Folder() / "org.marquell.Marquell.plist");
    EXPECT_TRUE(store->Writable());
    EXPECT_EQ(store->LoadedFrom(), PreferencesStore::Source::Nothing);
    // Checked before the first save, so it is opening the store that has to create the folder with
    // these permissions.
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
        // Storing nil removes the key, which is why "Gone" is missing from Keys() after the
        // reopen.
        store.SetValue("Gone", Variant());
        // Changes the caller's table after it was stored, and then a copy handed out. The reopened
        // store must still say "web", so values are copied both on the way in and on the way out.
        table->Set("Label", "changed after storing");
        const auto copy = store.CopyValue("Groups").AsObject<fw::Dictionary>();
        copy->Set("Label", "changed in a copy");
        EXPECT_TRUE(store.Synchronize());
        // A color has no property list form. It is refused when it is set and not at the next
        // save, and the failed call leaves no entry behind.
        EXPECT_THROW(store.SetValue("Bad", fw::Color::RGB(1, 2, 3)), fw::TypeMismatchException);
        EXPECT_FALSE(store.HasKey("Bad"));
    }
    // The first store has ended by now, so the values below can come only from the file.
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
    // The first save has no earlier file to keep, so a backup appears only with the second.
    EXPECT_FALSE(fs::exists(store.BackupPath()));
    const std::string first = ReadText(config.File());
    store.SetValue("Generation", 2);
    store.Synchronize();
    EXPECT_EQ(ReadText(store.BackupPath()), first);
    EXPECT_EQ(Permissions(store.BackupPath()), 0600u);
    EXPECT_NE(ReadText(config.File()), first);
    // A save goes through a temporary file with ".new" in its name; after a finished save none may
    // remain.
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

// Parses the file directly instead of opening a store, so it shows what is on disk, takes no lock
// and sets off no recovery.
std::string StoredText(const fs::path& file, std::string_view key) {
    return fw::ReadPropertyListFile(file)->Lookup(Variant(key)).ToString();
}

TEST(PreferencesStoreBackground, SavesInOrderAndSynchronizeWaitsForThem) {
    TemporaryConfig config;
    testing_support::RecordingErrorSink sink;
    auto store = std::make_unique<PreferencesStore>(config.File());
    // The table is this big so that the writer should still be busy when BackgroundSavePending is
    // asked below. With a small one the saves might be finished by then and the check would fail.
    store->SetValue("Table", LargeTable(20000));
    for (const char* generation : {"1", "2", "3"}) {
        store->SetValue("Generation", generation);
        EXPECT_TRUE(store->SynchronizeInBackground());
        // The value in memory is current at once, whether or not the writer has reached it.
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
    // If the direct save did not wait for the writer, the background save of "4" could land after
    // it and put the older value back into the file.
    EXPECT_TRUE(store->Synchronize());
    EXPECT_FALSE(store->BackgroundSavePending());
    EXPECT_EQ(StoredText(config.File(), "Generation"), "5");

    // The store ends after writing the save still waiting.
    store->SetValue("Generation", "6");
    store->SynchronizeInBackground();
    store->SetValue("Generation", "7");
    store->SynchronizeInBackground();
    // Destroying the store has to finish the queued saves in order; dropping the last one would
    // leave "6" or an older value in the file.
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
    // The save is over, but its notice is still queued for the event loop, which has not run yet.
    // WaitFor below gives the loop its turn and the notice arrives on this thread.
    EXPECT_TRUE(sink.notices.empty()) << "not told from the writer thread";
    ASSERT_TRUE(testing_support::WaitFor([&] { return !sink.notices.empty(); }));
    EXPECT_NE(sink.notices[0].find("\"When\""), std::string::npos) << sink.notices[0];
    EXPECT_NE(ReadText(config.File()).find("<date>9999-12-31T23:59:59Z</date>"), std::string::npos);
}

struct Damage {
    const char* name;
    // A std::string and not a char pointer, because one of the contents consists of NUL bytes.
    std::string content;
};

class PreferencesStoreDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(PreferencesStoreDamage, SetsTheFileAsideAndLoadsTheBackup) {
    TemporaryConfig config;
    WriteText(config.File(), GetParam().content);
    // The name is spelled out because the backup must exist before there is a store to ask for
    // BackupPath().
    WriteText(config.File().string() + ".bak", StoreWith("Generation", "backup"));
    // The sink has to be in place before the store is made: loading and recovery happen in the
    // constructor, and so do their notices.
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
    // The damaged content must survive byte for byte, so that the user can still rescue something
    // from it.
    EXPECT_EQ(ReadText(damaged[0]), GetParam().content);
    // What was loaded is the file again at once.
    EXPECT_EQ(StoredText(config.File(), "Generation"), "backup");

    // The next save keeps a sound backup.
    store.SetValue("Generation", "new");
    EXPECT_TRUE(store.Synchronize());
    // The backup now holds the recovered values. Had the damaged content stayed in the file's
    // place, this save would have turned it into the backup and lost the sound copy.
    EXPECT_EQ(ReadText(store.BackupPath()), StoreWith("Generation", "backup"));
    // A second store reads the file while the first is still open, which proves that the value
    // came from disk and not from memory.
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Generation").ToString(), "new");
}

TEST_P(PreferencesStoreDamage, StartsEmptyWithoutASoundBackup) {
    TemporaryConfig config;
    WriteText(config.File(), GetParam().content);
    // The backup stops in the middle of a key, so it fails to parse as well and nothing is left to
    // load.
    WriteText(config.File().string() + ".bak", "<plist><dict><key>half");
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());

    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Nothing);
    EXPECT_TRUE(store.Keys().empty());
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("empty preferences"), std::string::npos) << sink.notices[0];
    EXPECT_EQ(DamagedFiles(config.Folder()).size(), 1u);
    // Starting empty after damage does not block saving, because the damaged file is out of the
    // way under another name.
    EXPECT_TRUE(store.Writable());
}

// Cutting at half the length loses the closing tags for certain: a document of 1,001 bytes keeps
// its first 500. With twenty entries the cut is well away from both ends.
std::string Truncated() {
    fw::Dictionary root;
    for (int i = 0; i < 20; ++i) root.Set(Variant("Key" + std::to_string(i)), Variant("value " + std::to_string(i)));
    const std::string whole = fw::WritePropertyList(root);
    return whole.substr(0, whole.size() / 2);
}

// An empty file counts as damaged too, not as a first start. The array and the string are
// well-formed property lists and fail only because the store needs a dictionary at the root.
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
    // Without permissions the file cannot be opened, yet it can still be set aside: renaming
    // depends on the rights to the folder, not on those to the file.
    fs::permissions(config.File(), fs::perms::none);
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Nothing);
    EXPECT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(DamagedFiles(config.Folder()).size(), 1u);
}

TEST(PreferencesStore, AFolderInPlaceOfTheFileCountsAsDamaged) {
    TemporaryConfig config;
    // Creates a folder under the very name of the preferences file. Reading it fails, and it is
    // moved aside as a whole so that a regular file can take its place.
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
    // Both files parse without trouble; their content is wrong only by the application's own rule.
    // That is why the store first loads the file without a notice.
    WriteText(config.File(), StoreWith("Sessions", "not a table"));
    WriteText(config.File().string() + ".bak", StoreWith("Sessions", "also not a table"));
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    ASSERT_EQ(store.LoadedFrom(), PreferencesStore::Source::File);
    EXPECT_TRUE(sink.notices.empty());

    // Recover also applies this test to the backup, which fails it as well, so the store ends up
    // empty. A root without "Sessions" would pass, since a missing value is not a string.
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
    // A plain function pointer, which lambdas without captures convert to. It runs in the parent,
    // before the fork.
    void (*make)(const fs::path& file);
};

class PreferencesStoreNotAFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(PreferencesStoreNotAFile, IsSetAsideWithoutBeingRead) {
    TemporaryConfig config;
    fs::create_directories(config.Folder());
    GetParam().make(config.File());
    WriteText(config.File().string() + ".bak", StoreWith("Generation", "backup"));
    // The child owns the store and its sink; nothing it records reaches the parent's memory. Its
    // findings therefore travel in the exit status.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(30);
        testing_support::RecordingErrorSink sink;
        PreferencesStore store(config.File());
        // Each failed check sets its own bit, so the status tells which ones failed: 12, for
        // example, is 4 + 8, a wrong notice and a file that was not replaced properly.
        int failures = 0;
        if (store.LoadedFrom() != PreferencesStore::Source::Backup) failures |= 1;
        if (store.CopyValue("Generation").ToString() != "backup") failures |= 2;
        if (sink.notices.size() != 1 || sink.notices[0].find("could not be read") == std::string::npos) failures |= 4;
        // symlink_status does not follow links, so a link still standing in the file's place fails
        // here even if it leads to a regular file.
        if (store.SetAsidePath().empty() || !fs::is_regular_file(fs::symlink_status(config.File())) ||
            StoredText(config.File(), "Generation") != "backup") {
            failures |= 8;
        }
        store.SetValue("Generation", "new");
        if (!store.Synchronize() || !fs::is_regular_file(fs::symlink_status(config.File()))) failures |= 16;
        ::_exit(failures);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A read that blocks is ended by the alarm after 30 seconds. The child then counts as
    // signaled, not exited, and the test fails here.
    ASSERT_TRUE(WIFEXITED(status)) << "the store did not open (killed by signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Generation").ToString(), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesStoreNotAFile,
    ::testing::Values(NotAFile{"Fifo", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
                      NotAFile{"LinkToDevZero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }}),
    [](const ::testing::TestParamInfo<NotAFile>& info) { return std::string(info.param.name); });

// Runs `child` in a forked process and returns its exit status.
template <class F>
int InChild(F&& child) {
    // The child leaves with _exit, so the test framework's cleanup, inherited with the parent's
    // memory, does not run twice. A child ended by a signal yields 100, so callers keep their own
    // codes clear of that number.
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
        // The child needs a sink of its own: the outer one exists here merely as a copy, and what
        // it recorded would be lost with the process.
        testing_support::RecordingErrorSink sink;
        PreferencesStore second(config.File());
        int failures = 0;
        // The parent's store is still open and holds the lock, so this one can load the values but
        // may not save them. The refused save returns false instead of throwing.
        if (second.Writable()) failures |= 1;
        if (second.CopyValue("Owner").ToString() != "first") failures |= 2;
        second.SetValue("Owner", "second");
        if (second.Synchronize()) failures |= 4;
        if (sink.notices.size() != 1 || sink.notices[0].find("Another instance") == std::string::npos) failures |= 8;
        return failures;
    });
    EXPECT_EQ(status, 0);
    // The child's "second" must have stayed in its memory; the file still holds the parent's
    // value.
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Owner").ToString(), "first");

    // Saves of the first store still go through.
    first.SetValue("Owner", "first, again");
    EXPECT_TRUE(first.Synchronize());
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Owner").ToString(), "first, again");
}

TEST(PreferencesStoreLock, IsReleasedWithTheStore) {
    TemporaryConfig config;
    { PreferencesStore first(config.File()); }
    // The store in the block above has already ended, so a child that still finds the file locked
    // would show that the lock outlives its store.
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
    // Builds `count` records under the keys first, first + 1 and so on. Every record carries the
    // generation, so a table put together from two saves would give itself away.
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
    // The generation found on disk after the previous round. The next round must not fall behind
    // it, or a finished save would have been lost.
    std::int64_t lastSeen = 0;
    int cutShort = 0;
    for (int round = 0; round < 80; ++round) {
        // The child saves in an endless loop until it is killed, and reports each finished save
        // through `saved`. The result is the number of those reports, or a negative number if the
        // child ended by itself.
        const int finished = testing_support::KillWhileSaving(random, [&](const std::function<void()>& saved) {
            PreferencesStore store(config.File());
            // A killed process must not leave the file locked. If it did, the next child would
            // stop here and the round would fail on the negative result.
            if (!store.Writable()) ::_exit(1);
            // Continues from the number on disk, so generations keep growing across the rounds and
            // can be compared with lastSeen.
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
            // The file's own name is part of the prefix, and rfind with position 0 matches only at
            // the start of a name, so other files in the folder are not counted.
            const std::string prefix = config.File().filename().string() + ".new-";
            for (const auto& entry : fs::directory_iterator(config.File().parent_path())) {
                if (entry.path().filename().string().rfind(prefix, 0) == 0) ++count;
            }
            return count;
        };
        // Counted before a store opens the file again, because opening clears away what a
        // cut-short save left. The check after opening expects none.
        if (temporaries() > 0) ++cutShort;

        testing_support::RecordingErrorSink sink;
        PreferencesStore check(config.File());
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        ASSERT_TRUE(sink.notices.empty()) << "round " << round << ": " << sink.notices.front();
        ASSERT_EQ(temporaries(), 0) << "round " << round << ": a cut-short save's file is left";
        const std::int64_t generation = check.CopyValue("Generation").AsInt64();
        // With lastSeen 40 and 3 reported saves, at least 43 must be on disk. It may be more,
        // since the kill can fall after a file was replaced but before that save was reported.
        ASSERT_GE(generation, lastSeen + finished) << "round " << round;
        // A child killed before its very first save leaves no tables, so there is nothing to
        // compare yet.
        if (generation > 0) {
            for (const auto& [key, count] : {std::pair<const char*, int>{"Groups", 10}, {"Sessions", kSessions}}) {
                const auto table = check.CopyValue(key).AsObject<fw::Dictionary>();
                ASSERT_TRUE(table) << key << ", round " << round;
                ASSERT_EQ(table->Count(), count) << key << ", round " << round;
                for (const auto& entry : *table) {
                    // The number inside each record must equal the one stored at the root, which
                    // ties both tables to a single save.
                    ASSERT_EQ(entry.value.AsObject<fw::Dictionary>()->Value("Generation").ToString(),
                              std::to_string(generation))
                        << key << ", round " << round;
                }
            }
        }
        lastSeen = generation;
    }
    // Without this, a run in which no child ever completed a save would pass with nothing checked.
    EXPECT_GT(lastSeen, 0);
    ::testing::Test::RecordProperty("saves cut short", cutShort);
}

// A value that cannot be read costs only that value: the rest loads, the
// notice names where it was, and the file as it was is kept as a copy.
TEST(PreferencesStore, AValueThatCannotBeReadIsLeftOutAndNamed) {
    TemporaryConfig config;
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds, so "Port" is
    // dropped. "Big" is one less and still fits, although it is beyond the signed range. The date
    // is no date at all.
    const std::string text =
        "<plist><dict><key>Sessions</key><dict><key>1000</key><dict>"
        "<key>Label</key><string>web</string><key>Port</key><integer>18446744073709551616</integer>"
        "<key>Big</key><integer>18446744073709551615</integer></dict></dict>"
        "<key>When</key><date>someday</date><key>Kept</key><true/></dict></plist>";
    WriteText(config.File(), text);
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());

    // The file counts as loaded and not as damaged, so it is not set aside and no backup is
    // consulted.
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::File);
    EXPECT_TRUE(DamagedFiles(config.Folder()).empty());
    EXPECT_TRUE(store.CopyValue("Kept").AsBoolean());
    EXPECT_FALSE(store.HasKey("When"));
    const auto record = store.CopyValue("Sessions").AsObject<fw::Dictionary>()->Value("1000").AsObject<fw::Dictionary>();
    EXPECT_EQ(record->Value("Label").ToString(), "web");
    EXPECT_FALSE(record->HasKey("Port"));
    // Compared as text because the number is larger than INT64_MAX.
    EXPECT_EQ(fw::PropertyListNumberText(record->Value("Big")), "18446744073709551615");

    ASSERT_EQ(sink.notices.size(), 1u);
    const std::string& notice = sink.notices[0];
    // The notice gives the path through the nested dictionaries, so the user can find the value
    // that was left out.
    EXPECT_NE(notice.find("\"Sessions\" / \"1000\" / \"Port\""), std::string::npos) << notice;
    EXPECT_NE(notice.find("\"When\""), std::string::npos) << notice;
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(config.Folder())) {
        if (entry.path().filename().string().find(".unread-") != std::string::npos) copies.push_back(entry.path());
    }
    ASSERT_EQ(copies.size(), 1u);
    // The next save would write the file without the dropped values, so the copy must match the
    // original byte for byte.
    EXPECT_EQ(ReadText(copies[0]), text);
    EXPECT_NE(notice.find(copies[0].string()), std::string::npos) << notice;
}

TEST(PreferencesStore, ABinaryPropertyListIsNamedAsOne) {
    TemporaryConfig config;
    // The length is passed along because the data contains NUL bytes, at which a plain character
    // pointer would end.
    WriteText(config.File(), std::string("bplist00\xD1\x01\x02QaQb\x08\x0B\x0D\0\0\0\0\0\0\x01\x01", 26));
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Nothing);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("binary property list"), std::string::npos) << sink.notices[0];
    EXPECT_NE(sink.notices[0].find("plistutil"), std::string::npos) << sink.notices[0];
    // Such a file would also fail as XML, but that message would tell the user nothing useful, so
    // the format is recognized first.
    EXPECT_EQ(sink.notices[0].find("XML error"), std::string::npos) << sink.notices[0];
    EXPECT_EQ(DamagedFiles(config.Folder()).size(), 1u);
}


// Ended with kill -9 right after recovering from a damaged file: the next
// start finds the recovered values in the file, and the saves after it keep
// them.
TEST(PreferencesStoreCrash, KilledRightAfterARecoveryKeepsTheRecoveredValues) {
    TemporaryConfig config;
    WriteText(config.File(), Truncated());
    WriteText(config.File().string() + ".bak", StoreWith("Generation", "backup"));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        testing_support::RecordingErrorSink quiet;
        // Opening alone performs the recovery. SIGKILL then lets no destructor run, so whatever
        // the next start finds was written by the constructor.
        PreferencesStore store(config.File());
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    testing_support::RecordingErrorSink sink;
    {
        PreferencesStore store(config.File());
        // Loaded from the file and without a notice: the recovery was complete, so this start sees
        // nothing unusual.
        EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::File);
        EXPECT_EQ(store.CopyValue("Generation").ToString(), "backup");
        EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
        // Two saves, because the first one makes the recovered file the backup and the second
        // replaces that backup with the first save's result. Afterwards both files must hold the
        // recovered value.
        for (const char* other : {"first", "second"}) {
            store.SetValue(other, true);
            ASSERT_TRUE(store.Synchronize());
        }
    }
    EXPECT_EQ(StoredText(config.File(), "Generation"), "backup");
    EXPECT_EQ(StoredText(config.File().string() + ".bak", "Generation"), "backup");
}

// The recovered file cannot be written (files are limited to 4 KiB, as a
// full disk would refuse them): the user is told it waits for the next save;
// if none comes, the next start finds the file missing and loads the backup.
TEST(PreferencesStoreCrash, ARecoveryThatCannotBeWrittenLeavesTheBackupForTheNextStart) {
    TemporaryConfig config;
    fw::Dictionary root;
    // 400 entries make the document more than twice the 4,096 bytes a file may have in the child,
    // so writing it must fail partway.
    for (int i = 0; i < 400; ++i) root.Set(Variant("Key" + std::to_string(i)), Variant("value " + std::to_string(i)));
    const std::string backup = fw::WritePropertyList(root);
    ASSERT_GT(backup.size(), 8192u);
    WriteText(config.File(), Truncated());
    WriteText(config.File().string() + ".bak", backup);
    // The limits apply to the child alone. The parent writes without them afterwards and can play
    // the next start.
    const int status = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are the same, so the child cannot raise it again. Writing beyond it
        // fails with an error, since the signal that would end the process is ignored.
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        testing_support::RecordingErrorSink sink;
        PreferencesStore store(config.File());
        int failures = 0;
        // All 400 values are in memory even though the file could not be written.
        if (store.LoadedFrom() != PreferencesStore::Source::Backup || store.Keys().size() != 400) failures |= 1;
        if (sink.notices.size() != 1 || sink.notices[0].find("The preferences could not be saved as " +
                                                            config.File().string() + " yet (") == std::string::npos) {
            failures |= 2;
        }
        // Neither a partial file nor a link may stand here: the next start would take it for the
        // preferences and not turn to the backup.
        if (fs::exists(fs::symlink_status(config.File()))) failures |= 4;
        return failures;  // ends without a save
    });
    EXPECT_EQ(status, 0);
    testing_support::RecordingErrorSink sink;
    // The child has already set the damaged file aside, so this start meets a missing file and not
    // a damaged one, and its notice says so.
    PreferencesStore store(config.File());
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Backup);
    EXPECT_EQ(store.Keys().size(), 400u);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("was not found; its previous copy"), std::string::npos) << sink.notices[0];
    // Without the limit the recovery is written in full, and the file equals the backup byte for
    // byte.
    EXPECT_EQ(ReadText(config.File()), backup);
}

// A save that fails for want of room (files limited to 4 KiB, as a full disk
// refuses them) fails as a save, without ending the program (SIGXFSZ), and
// leaves nothing of its own in the folder: no temporary file of the new
// content, none of the backup, whether the backup is a second name of the
// file or a copy of it (the file on another file system, through a link).
TEST(PreferencesStoreCrash, ASaveThatFailsForWantOfRoomRemovesItsTemporaryFiles) {
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "the file on another file system" : "the file in its folder");
        TemporaryConfig config;
        // Lends its unique name to the folder under /dev/shm, so that runs at the same time do not
        // meet there.
        testing_support::TempFolder other("shm-other");
        fw::Dictionary root;
        for (int i = 0; i < 400; ++i) root.Set(Variant("Key" + std::to_string(i)), Variant("value " + std::to_string(i)));
        const std::string stored = fw::WritePropertyList(root);
        ASSERT_GT(stored.size(), 8192u);
        fs::create_directories(config.Folder());
        if (elsewhere) {
            const fs::path real = fs::path("/dev/shm") / fs::path(other.Path()).filename();
            fs::create_directories(real);
            WriteText(real / "prefs.plist", stored);
            // A hard link cannot cross file systems, so in this case the backup beside the link
            // has to be a real copy, which can run out of room as well.
            fs::create_symlink(real / "prefs.plist", config.File());
        } else {
            WriteText(config.File(), stored);
        }
        const fs::path folder = config.Folder();
        const auto names = [&] {
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
            std::sort(found.begin(), found.end());
            return found;
        };
        // SIGXFSZ is not ignored by the child itself here. If the store did not deal with it, the
        // signal would end the process and InChild would return 100.
        const int status = InChild([&] {
            const rlimit limit{4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
            try {
                // The store lives inside the try block, so its destructor has run before a handler
                // returns. What is left in the folder afterwards is left for good.
                testing_support::RecordingErrorSink sink;
                PreferencesStore store(config.File());
                store.SetValue("Key0", "changed");
                store.Synchronize();
                return 1;  // saved: the limit was not met
            } catch (const fw::IOException&) {
                return 0;
            } catch (...) {
                return 2;
            }
        });
        EXPECT_EQ(status, 0) << "the save did not fail as a save (100: the program was ended)";
        const auto left = names();
        std::vector<std::string> temporary;
        for (const std::string& name : left) {
            // The file, its lock and its backup belong in the folder, and a file with ".unsaved-"
            // in its name is tolerated. Anything else counts as a leftover of the failed save.
            if (name != "prefs.plist" && name != "prefs.plist.lock" && name != "prefs.plist.bak" &&
                name.find(".unsaved-") == std::string::npos) {
                temporary.push_back(name);
            }
        }
        EXPECT_TRUE(temporary.empty()) << "left in the folder: " << temporary.front();
        EXPECT_EQ(ReadText(config.File()), stored) << "the file was changed";
        // This folder lies outside the private configuration home and has to be removed by hand.
        // The checks above do not end the test when they fail, so this line is still reached.
        if (elsewhere) fs::remove_all(fs::path("/dev/shm") / fs::path(other.Path()).filename());
    }
}

// A missing file beside a backup: the backup loads, with a notice, and is
// the file again at once; a backup that does not read is named and left.
TEST(PreferencesStore, AMissingFileLoadsItsBackup) {
    TemporaryConfig config;
    WriteText(config.File().string() + ".bak", StoreWith("Generation", "backup"));
    testing_support::RecordingErrorSink sink;
    // Only the backup exists at this point. An absent file without a backup is an ordinary first
    // start, but with one it means that something was lost, hence the notice.
    PreferencesStore store(config.File());
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Backup);
    EXPECT_EQ(store.CopyValue("Generation").ToString(), "backup");
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("was not found; its previous copy " + store.BackupPath().string() +
                                   " was loaded instead."),
              std::string::npos)
        << sink.notices[0];
    EXPECT_EQ(StoredText(config.File(), "Generation"), "backup");
    EXPECT_TRUE(store.Writable());
}

TEST(PreferencesStore, AMissingFileBesideADamagedBackupStartsEmptyAndSaysSo) {
    TemporaryConfig config;
    const std::string damaged = Truncated();
    WriteText(config.File().string() + ".bak", damaged);
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Nothing);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("could not be read"), std::string::npos) << sink.notices[0];
    EXPECT_NE(sink.notices[0].find("empty preferences"), std::string::npos) << sink.notices[0];
    // The backup is the last remaining trace of the preferences, so it stays where it is with its
    // content untouched.
    EXPECT_EQ(ReadText(store.BackupPath()), damaged);
}

// A valid document made `size` bytes long by white space after it.
void WriteLargeStore(const fs::path& file, std::string_view generation, std::size_t size) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const std::string document = StoreWith("Generation", generation);
    out << document;
    const std::string blanks(1 << 20, ' ');
    // The last piece is cut to fit: for 12,288 bytes and a document of 300, a single write adds
    // 11,988 blanks. The counter then passes the size and the loop ends. A size below the
    // document's length adds nothing.
    for (std::size_t written = document.size(); written < size; written += blanks.size()) {
        out.write(blanks.data(), static_cast<std::streamsize>(std::min(blanks.size(), size - written)));
    }
}

TEST(PreferencesStore, AValidFileOverSixtyFourMebibytesLoads) {
    TemporaryConfig config;
    // 64 * 1,048,576 + 4,096 = 67,112,960 bytes, slightly above the round figure.
    constexpr std::size_t kSize = (std::size_t(64) << 20) + 4096;
    // The bound depends on the memory free at the moment, so a small machine would rightly refuse
    // this file.
    if (PreferencesStore::LargestReadableFile() < kSize) GTEST_SKIP() << "too little memory free for the file";
    WriteLargeStore(config.File(), "large", kSize);
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::File);
    EXPECT_EQ(store.CopyValue("Generation").ToString(), "large");
    EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
    EXPECT_TRUE(DamagedFiles(config.Folder()).empty());
}

// A file (or backup) larger than the store reads is too large, not damaged:
// it stays as it is, the user is told, and nothing is saved over it.
struct TooLarge {
    const char* name;
    bool fileTooLarge;    // else: the backup
    bool fileDamaged;     // when the backup is too large: the file is damaged (else missing)
};

class PreferencesStoreTooLarge : public ::testing::TestWithParam<TooLarge> {};

TEST_P(PreferencesStoreTooLarge, IsLeftAsItIsAndNothingIsSavedOverIt) {
    constexpr std::size_t kLargest = 4096;
    TemporaryConfig config;
    const fs::path backup = config.File().string() + ".bak";
    const TooLarge& c = GetParam();
    // Three times the bound given to the store, 12,288 bytes, and still a valid document: only its
    // size can be the reason for refusing it.
    WriteLargeStore(c.fileTooLarge ? config.File() : backup, "too large", 3 * kLargest);
    // A sound backup is at hand, yet it must not be loaded. Saving from it would replace a file
    // that may be perfectly good.
    if (c.fileTooLarge) WriteText(backup, StoreWith("Generation", "backup"));
    if (!c.fileTooLarge && c.fileDamaged) WriteText(config.File(), Truncated());
    const fs::path large = c.fileTooLarge ? config.File() : backup;
    const std::string before = ReadText(large);

    testing_support::RecordingErrorSink sink;
    {
        // The second argument sets the bound directly, so the result does not depend on the
        // machine's free memory.
        PreferencesStore store(config.File(), kLargest);
        EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Nothing);
        EXPECT_FALSE(store.Writable());
        ASSERT_EQ(sink.notices.size(), 1u);
        const std::string& notice = sink.notices[0];
        EXPECT_NE(notice.find(large.string() + " is too large to be read: it holds 12288 bytes"), std::string::npos)
            << notice;
        // Both figures in the notice are 12288: the file's 3 * 4,096 bytes, and the memory
        // available, which is three times the bound of 4,096.
        EXPECT_NE(notice.find("more than the 12288 bytes available now"), std::string::npos) << notice;
        EXPECT_NE(notice.find("It was left as it is, and this run does not save its preferences"), std::string::npos)
            << notice;
        store.SetValue("Generation", "new");
        // The save is declined with false and not with an exception, as for a store that does not
        // hold the lock.
        EXPECT_FALSE(store.Synchronize());
    }
    EXPECT_EQ(ReadText(large), before);
    // A damaged file is still set aside when its backup is too large; the file that is too large
    // itself is not moved.
    EXPECT_EQ(DamagedFiles(config.Folder()).size(), c.fileDamaged ? 1u : 0u);
    // With the memory for it, it reads.
    EXPECT_EQ(PreferencesStore(large, 4 * kLargest).CopyValue("Generation").ToString(), "too large");
}

INSTANTIATE_TEST_SUITE_P(Table, PreferencesStoreTooLarge,
                         ::testing::Values(TooLarge{"File", true, false},
                                           TooLarge{"BackupOfADamagedFile", false, true},
                                           TooLarge{"BackupOfAMissingFile", false, false}),
                         [](const ::testing::TestParamInfo<TooLarge>& info) { return std::string(info.param.name); });

// The bound follows what the process may take: under an address-space limit
// 192 MiB above what it uses (half of it, 96 MiB, memory it may take: its
// threads reserve address space whole), the store reads files up to about a
// third of that, and a valid file larger than that is refused as too large.
TEST(PreferencesStore, TheLargestReadableFileFollowsTheMemoryTheProcessMayTake) {
    TemporaryConfig config;
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    WriteLargeStore(config.File(), "large", 40 * kMiB);
    const int status = InChild([&] {
        std::size_t pages = 0;
        // The first number in statm is the process's whole address space, counted in pages;
        // multiplied by the page size it gives the bytes in use.
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        // Only the soft limit is replaced; the hard one keeps the value just read. The limit is
        // set in the child, so the parent's memory is not restricted.
        limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + 192 * kMiB;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return 10;
        const std::size_t largest = PreferencesStore::LargestReadableFile();
        // A third of 96 MiB is 32 MiB, the upper end. The lower end of 24 MiB leaves room for what
        // the process takes between the measurement and the question.
        if (largest > 32 * kMiB || largest < 24 * kMiB) return 1;
        testing_support::RecordingErrorSink sink;
        // At 40 MiB the file is above the highest bound accepted before, so it must be refused.
        PreferencesStore store(config.File());
        int failures = 0;
        if (store.Writable() || store.LoadedFrom() != PreferencesStore::Source::Nothing) failures |= 2;
        if (sink.notices.size() != 1 || sink.notices[0].find("is too large to be read") == std::string::npos) {
            failures |= 4;
        }
        return failures;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fs::file_size(config.File()), 40 * kMiB);
}

// Sorted, because the order in which a folder lists its entries is not specified.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// The store's file made a link to a file of the user's own elsewhere (as a
// dotfile manager keeps it), holding "Generation" = "kept in the dotfiles";
// returns the link's target.
fs::path LinkToDotfile(const TemporaryConfig& config) {
    // Under the root but outside the store's folder, so the link leads to a different folder and
    // temporary files can be looked for there separately.
    const fs::path target = config.Root() / "dotfiles" / "prefs.plist";
    WriteText(target, StoreWith("Generation", "kept in the dotfiles"));
    fs::create_directories(config.Folder());
    fs::create_symlink(target, config.File());
    return target;
}

// A preferences file kept as a link to a regular file of the user's own
// (as dotfile managers keep them) is read and saved through: the target
// changes, atomically in its own folder, and the link stays.
TEST(PreferencesStoreLink, SavesIntoTheTargetOfALinkToAFileOfItsOwn) {
    TemporaryConfig config;
    const fs::path target = LinkToDotfile(config);
    testing_support::RecordingErrorSink sink;
    {
        PreferencesStore store(config.File());
        EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::File);
        EXPECT_EQ(store.CopyValue("Generation").ToString(), "kept in the dotfiles");
        store.SetValue("Generation", "saved");
        ASSERT_TRUE(store.Synchronize());
        // Replacing a file by renaming a new one onto the link's path would destroy the link, so
        // the save has to work on the resolved target.
        EXPECT_TRUE(fs::is_symlink(config.File()));
        EXPECT_EQ(fs::read_symlink(config.File()), target);
        EXPECT_EQ(StoredText(target, "Generation"), "saved");
        // The target was created with default permissions; the save is what narrows them to the
        // owner.
        EXPECT_EQ(Permissions(target), 0600u);
        // The previous content is the backup beside the link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(store.BackupPath())));
        EXPECT_EQ(StoredText(store.BackupPath(), "Generation"), "kept in the dotfiles");

        // The writer thread saves the same way.
        store.SetValue("Generation", "saved in the background");
        ASSERT_TRUE(store.SynchronizeInBackground());
        store.WaitForBackgroundSaves();
        EXPECT_TRUE(fs::is_symlink(config.File()));
        EXPECT_EQ(StoredText(target, "Generation"), "saved in the background");
        // The backup has moved on by one save as well, from the dotfile's first content to
        // "saved".
        EXPECT_EQ(StoredText(store.BackupPath(), "Generation"), "saved");
    }
    // Looked at after the store has ended. The target must be alone in its folder, as its backup
    // belongs beside the link.
    EXPECT_EQ(FilesIn(target.parent_path()), std::vector<fs::path>{target}) << "a temporary file is left";
    EXPECT_EQ(PreferencesStore(config.File()).CopyValue("Generation").ToString(), "saved in the background");
    EXPECT_TRUE(fs::is_symlink(config.File()));
    EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
}

// A link to anything else is refused as a damaged file is: the link is set
// aside (kept), the backup loads, and the link's target is left as it was.
struct RefusedLink {
    const char* name;
    // The reason as it must appear, word for word, in the notice.
    std::string why;
    // Makes the link's target under `root`; returns it.
    fs::path (*make)(const fs::path& root);
};

class PreferencesStoreRefusedLink : public ::testing::TestWithParam<RefusedLink> {};

TEST_P(PreferencesStoreRefusedLink, IsSetAsideWithANoticeAndItsTargetLeft) {
    TemporaryConfig config;
    const fs::path target = GetParam().make(config.Root());
    // Sums up the target as its file type and, for a regular file, its content. The overload with
    // an error code keeps a target that does not exist from throwing, so "still missing" can be
    // compared too.
    const auto state = [&] {
        std::error_code error;
        const auto status = fs::symlink_status(target, error);
        return std::to_string(static_cast<int>(status.type())) +
               (fs::is_regular_file(status) ? ReadText(target) : std::string());
    };
    const std::string before = state();
    fs::create_directories(config.Folder());
    // A link can be created whether or not its target exists, which the dangling case needs.
    fs::create_symlink(target, config.File());
    WriteText(config.File().string() + ".bak", StoreWith("Generation", "backup"));
    testing_support::RecordingErrorSink sink;
    {
        PreferencesStore store(config.File());
        EXPECT_EQ(store.LoadedFrom(), PreferencesStore::Source::Backup);
        EXPECT_EQ(store.CopyValue("Generation").ToString(), "backup");
        ASSERT_EQ(sink.notices.size(), 1u);
        EXPECT_NE(sink.notices[0].find("could not be read (it is a symbolic link to " + target.string() + ", " +
                                       GetParam().why + "; Marquell reads and saves through a link only to a "
                                       "regular file of the user's own)"),
                  std::string::npos)
            << sink.notices[0];
        EXPECT_NE(sink.notices[0].find("It was kept as " + store.SetAsidePath().string()), std::string::npos);
        // The link itself was renamed, not what it points to, so the user can put it back later.
        ASSERT_TRUE(fs::is_symlink(store.SetAsidePath()));
        EXPECT_EQ(fs::read_symlink(store.SetAsidePath()), target);
        store.SetValue("Generation", "new");
        EXPECT_TRUE(store.Synchronize());
    }
    // A regular file has taken the link's place, so this save goes into the store's own folder and
    // not through to the target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(config.File())));
    EXPECT_EQ(StoredText(config.File(), "Generation"), "new");
    EXPECT_EQ(state(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesStoreRefusedLink,
    ::testing::Values(RefusedLink{"Dangling", "which does not exist", [](const fs::path& root) { return root / "gone"; }},
                      RefusedLink{"ToAFolder", "which is not a regular file",
                                  [](const fs::path& root) {
                                      fs::create_directories(root / "folder");
                                      return root / "folder";
                                  }},
                      RefusedLink{"ToAFileOfAnotherUser", "a file of another user",
                                  [](const fs::path& root) {
                                      // An ordinary user cannot give files away, but /etc/passwd
                                      // belongs to root and will do. Root would be its owner, so
                                      // root makes a file and hands it to another user id.
                                      if (::geteuid() != 0) return fs::path("/etc/passwd");
                                      const fs::path file = root / "theirs.plist";
                                      WriteText(file, StoreWith("Generation", "theirs"));
                                      EXPECT_EQ(::chown(file.c_str(), 65534, 65534), 0);
                                      return file;
                                  }}),
    [](const ::testing::TestParamInfo<RefusedLink>& info) { return std::string(info.param.name); });

// A link that stops pointing to a file of the user's own while the store is
// open: the save is refused with a notice, the values are kept, and nothing
// is written over the link or its target.
TEST(PreferencesStoreLink, ASaveThroughALinkThatNoLongerLeadsToAFileIsRefused) {
    TemporaryConfig config;
    const fs::path target = LinkToDotfile(config);
    testing_support::RecordingErrorSink sink;
    PreferencesStore store(config.File());
    // Swaps the target for a folder of the same name while the store is open. The link was fine
    // when the store loaded, so the refusal can come only from a check made at the time of saving.
    fs::remove(target);
    fs::create_directories(target);
    store.SetValue("Generation", "waiting");
    // True here means that the save was queued. Its failure turns up later as a notice, delivered
    // while WaitFor runs the event loop.
    ASSERT_TRUE(store.SynchronizeInBackground());
    ASSERT_TRUE(testing_support::WaitFor([&] { return !sink.notices.empty(); }));
    EXPECT_NE(sink.notices[0].find("could not be saved to " + config.File().string() +
                                   " (it is a symbolic link to " + target.string() +
                                   ", which is not a regular file;"),
              std::string::npos)
        << sink.notices[0];
    EXPECT_TRUE(fs::is_symlink(config.File()));
    EXPECT_TRUE(fs::is_empty(target));
    // A direct save has a caller to answer to, so the same refusal arrives as an exception. The
    // value stays in memory either way.
    EXPECT_THROW(store.Synchronize(), fw::IOException);
    EXPECT_EQ(store.CopyValue("Generation").ToString(), "waiting");

    // Once the link leads to a file of the user's own again, the values are saved.
    fs::remove(target);
    WriteText(target, StoreWith("Generation", "put back"));
    // The store recovers without being reopened: the link is examined again and the value kept
    // since the refusal replaces "put back".
    EXPECT_TRUE(store.Synchronize());
    EXPECT_EQ(StoredText(target, "Generation"), "waiting");
}

}  // namespace
