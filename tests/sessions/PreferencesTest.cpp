#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <random>
#include <set>
#include <string>

#include "PrefsTesting.h"
#include "common/EventLoop.h"
#include "common/KillWhileSaving.h"
#include "common/Testing.h"
#include "platform/core/Pair.h"
#include "platform/core/PropertyList.h"
#include "sessions/FileTypes1.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "sessions/HeapBudget.h"

namespace {

namespace fs = std::filesystem;
using fw::Dictionary;
using fw::DictionaryRef;
using fw::Variant;
using sessions_testing::FreshPreferences;

DictionaryRef Rec(std::initializer_list<std::pair<Variant, Variant>> entries) {
    return std::make_shared<Dictionary>(entries);
}

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

std::string Document(std::string_view body) { return std::string(kHead) + std::string(body) + "</plist>\n"; }

void WriteText(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

DictionaryRef Session(const std::string& key) { return Globals::sessions->Value(Variant(key)).AsObject<Dictionary>(); }

TEST(Preferences, FirstStartGivesEmptyTablesAndSavesThem) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    ASSERT_TRUE(Globals::sessions && Globals::groups);
    EXPECT_EQ(Globals::sessions->Count(), 0);
    EXPECT_EQ(Globals::groups->Count(), 0);
    EXPECT_FALSE(Globals::AllSessionsExpanded);
    EXPECT_EQ(Preferences::appname, "org.marquell.Marquell");

    Globals::SavePrefs();
    EXPECT_EQ(fw::ReadWholeFile(prefs.File()), Document("<dict>\n"
                                                        "\t<key>AllSessionsExpanded</key>\n"
                                                        "\t<false/>\n"
                                                        "\t<key>Groups</key>\n"
                                                        "\t<dict/>\n"
                                                        "\t<key>Sessions</key>\n"
                                                        "\t<dict/>\n"
                                                        "</dict>\n"));
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

TEST(Preferences, SaveAndLoadTurnEveryLeafIntoText) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    Globals::AllSessionsExpanded = true;
    Globals::groups->Set("0", Variant(Rec({{"Label", "web"}, {"Expanded", true}, {"Tabbed", 1}})));
    Globals::sessions->Set("1000", Variant(Rec({{"SessionLabel", "joe@server1"},
                                                {"Protocol", "SSH"},
                                                {"Port", ""},
                                                {"AutoPassword", true},
                                                {"ToFront", false},
                                                {"XPosition", 40},
                                                {"Forwarding", "L\tlocalhost\t8080\tinner\t80\rR\t\t9000\t\t22"},
                                                {"Groups", Variant(Rec({{"0", "1"}}))}})));
    Globals::sessions->Set("1001", Variant(Rec({{"SessionLabel", "alone"},
                                                {"Groups", Variant(std::make_shared<Dictionary>())},
                                                {"Nested", Variant(Rec({{"Deeper", Variant(Rec({{"x", 1}}))}}))}})));
    Globals::SavePrefs();

    FreshPreferences::Reset();  // as at the next start
    Globals::LoadPrefs();
    EXPECT_TRUE(Globals::AllSessionsExpanded);
    const DictionaryRef first = Session("1000");
    ASSERT_TRUE(first);
    EXPECT_TRUE(Variant::StrictEquals(first->Value("AutoPassword"), Variant("True")));
    EXPECT_TRUE(Variant::StrictEquals(first->Value("ToFront"), Variant("False")));
    EXPECT_TRUE(Variant::StrictEquals(first->Value("XPosition"), Variant("40")));
    EXPECT_FALSE(first->HasKey("Port"));
    EXPECT_EQ(first->Value("Forwarding").ToString(), "L\tlocalhost\t8080\tinner\t80\rR\t\t9000\t\t22");
    EXPECT_TRUE(Globals::ReadFlag(first, "AutoPassword"));
    EXPECT_FALSE(Globals::ReadFlag(first, "ToFront"));
    EXPECT_EQ(Globals::ReadInteger(first, "XPosition"), 40);
    const auto memberships = first->Value("Groups").AsObject<Dictionary>();
    ASSERT_TRUE(memberships);
    EXPECT_TRUE(Variant::StrictEquals(memberships->Value("0"), Variant("1")));

    const DictionaryRef second = Session("1001");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Value("Groups").AsObject<Dictionary>()->Count(), 0);
    const auto deeper = second->Value("Nested").AsObject<Dictionary>()->Value("Deeper").AsObject<Dictionary>();
    ASSERT_TRUE(deeper);
    EXPECT_TRUE(Variant::StrictEquals(deeper->Value("x"), Variant("1")));

    const auto group = Globals::groups->Value("0").AsObject<Dictionary>();
    ASSERT_TRUE(group);
    EXPECT_TRUE(Variant::StrictEquals(group->Value("Tabbed"), Variant("1")));
    EXPECT_TRUE(Variant::StrictEquals(group->Value("Expanded"), Variant("True")));
    EXPECT_EQ(Globals::sessions->Keys(), (std::vector<Variant>{"1000", "1001"}));
    EXPECT_TRUE(sink.reports.empty());
}

TEST(Preferences, ExportWritesThePropertyListOfTheChosenSessions) {
    FreshPreferences prefs;
    const DictionaryRef table = Rec(
        {{"1000", Variant(Rec({{"SessionLabel", "joe & co"},
                               {"Protocol", "SSH"},
                               {"Address", "server1"},
                               {"Port", 2222},
                               {"Login", "joe"},
                               {"AutoPassword", true},
                               {"CustomCommand", ""},
                               {"Groups", Variant(Rec({{"0", "1"}}))}}))},
         {"1003", Variant(Rec({{"SessionLabel", "<empty>"}, {"Groups", Variant(std::make_shared<Dictionary>())}}))}});
    const fs::path file = prefs.Path("Untitled.mq3");
    Globals::ExportSessions(table, file);
    EXPECT_EQ(fw::ReadWholeFile(file), Document("<dict>\n"
                                                "\t<key>1000</key>\n"
                                                "\t<dict>\n"
                                                "\t\t<key>SessionLabel</key>\n"
                                                "\t\t<string>joe &amp; co</string>\n"
                                                "\t\t<key>Protocol</key>\n"
                                                "\t\t<string>SSH</string>\n"
                                                "\t\t<key>Address</key>\n"
                                                "\t\t<string>server1</string>\n"
                                                "\t\t<key>Port</key>\n"
                                                "\t\t<string>2222</string>\n"
                                                "\t\t<key>Login</key>\n"
                                                "\t\t<string>joe</string>\n"
                                                "\t\t<key>AutoPassword</key>\n"
                                                "\t\t<string>True</string>\n"
                                                "\t\t<key>Groups</key>\n"
                                                "\t\t<dict>\n"
                                                "\t\t\t<key>0</key>\n"
                                                "\t\t\t<string>1</string>\n"
                                                "\t\t</dict>\n"
                                                "\t</dict>\n"
                                                "\t<key>1003</key>\n"
                                                "\t<dict>\n"
                                                "\t\t<key>SessionLabel</key>\n"
                                                "\t\t<string>&lt;empty&gt;</string>\n"
                                                "\t\t<key>Groups</key>\n"
                                                "\t\t<dict/>\n"
                                                "\t</dict>\n"
                                                "</dict>\n"));
    EXPECT_EQ(fw::ReadPropertyListFile(file)->Count(), 2);
}

TEST(Preferences, DictToCFDictLeavesOutEmptyTextsAndRefusesObjects) {
    testing_support::RecordingErrorSink sink;
    const DictionaryRef stored = Globals::dictToCFDict(Rec({{"a", ""}, {"b", 0}, {"c", Variant(Rec({}))}}));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Keys(), (std::vector<Variant>{"b", "c"}));
    EXPECT_TRUE(Variant::StrictEquals(stored->Value("b"), Variant("0")));

    EXPECT_FALSE(Globals::dictToCFDict(Rec({{"pair", Variant(std::make_shared<fw::Pair>())}})));
    EXPECT_FALSE(Globals::dictToCFDict(nullptr));
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports[0].location, "Globals.dictToCFDict");
}

TEST(Preferences, AFailedConversionLeavesTheStoredTableAlone) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    Globals::sessions->Set("1000", Variant(Rec({{"SessionLabel", "kept"}})));
    Globals::SavePrefs();
    Globals::sessions->Set("1001", Variant(Rec({{"Bad", Variant(std::make_shared<fw::Pair>())}})));
    Globals::SavePrefs();
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "Globals.dictToCFDict");

    FreshPreferences::Reset();
    Globals::LoadPrefs();
    EXPECT_EQ(Globals::sessions->Keys(), (std::vector<Variant>{"1000"}));
}

TEST(Preferences, ABurstOfChangesReachesTheFileInOneSaveWithEveryChange) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    // Each change asks for a save, as the windows do; none is written at once.
    for (int i = 0; i < 20; ++i) {
        Globals::sessions->Set(std::to_string(1000 + i), Variant(Rec({{"SessionLabel", "s" + std::to_string(i)}})));
        if (i % 2 == 1) Globals::sessions->Remove(std::to_string(1000 + i - 1));
        Globals::SavePrefsSoon();
        EXPECT_TRUE(Globals::SavePrefsPending());
    }
    Globals::sessions->Value("1019").AsObject<fw::Dictionary>()->Set("SessionLabel", "last");
    Globals::SavePrefsSoon();
    EXPECT_FALSE(std::filesystem::exists(prefs.File())) << "the save waits for the end of the burst";

    std::vector<std::string> expected;
    for (int i = 1; i < 20; i += 2) expected.push_back(std::to_string(1000 + i));
    EXPECT_TRUE(testing_support::WaitFor([&] { return !Globals::SavePrefsPending(); }, 10000));
    EXPECT_EQ(prefs.KeysOnDisk("Sessions"), expected);
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1017", "SessionLabel"), "s17");
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1019", "SessionLabel"), "last");
    EXPECT_FALSE(std::filesystem::exists(prefs.File().string() + ".bak")) << "one save, so no earlier file kept";

    // A save of its own answers a pending one: nothing is written after it.
    Globals::sessions->Remove("1019");
    Globals::SavePrefsSoon();
    Globals::SavePrefs();
    EXPECT_FALSE(Globals::SavePrefsPending());
    EXPECT_EQ(prefs.KeysOnDisk("Sessions").size(), expected.size() - 1);
    Globals::FlushPrefs();  // nothing pending: nothing written
    EXPECT_TRUE(sink.reports.empty());
}

// A stored table of the wrong kind: the file is set aside and the backup (or
// nothing) loaded, with one notice.
struct WrongKind {
    const char* name;
    std::string key;
};

class PreferencesWrongKind : public ::testing::TestWithParam<WrongKind> {};

std::string StoredTables(const DictionaryRef& sessions, const Variant& groups) {
    Dictionary root;
    root.Set("AllSessionsExpanded", true);
    root.Set("Groups", groups);
    root.Set("Sessions", Variant(sessions));
    return fw::WritePropertyList(root);
}

TEST_P(PreferencesWrongKind, FallsBackToTheBackup) {
    FreshPreferences prefs;
    Dictionary bad;
    bad.Set(Variant(GetParam().key), "not a table");
    WriteText(prefs.File(), fw::WritePropertyList(bad));
    WriteText(prefs.File().string() + ".bak",
              StoredTables(Rec({{"1000", Variant(Rec({{"SessionLabel", "from the backup"}}))}}),
                           Variant(std::make_shared<Dictionary>())));
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    EXPECT_TRUE(sink.reports.empty());
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("\"" + GetParam().key + "\" is not a dictionary"), std::string::npos);
    EXPECT_EQ(Globals::ReadText(Session("1000"), "SessionLabel"), "from the backup");
    EXPECT_TRUE(Globals::AllSessionsExpanded);
    // The backup's tables are the file again at once.
    EXPECT_EQ(prefs.KeysOnDisk("Sessions"), std::vector<std::string>{"1000"});
}

TEST_P(PreferencesWrongKind, StartsEmptyWithoutABackup) {
    FreshPreferences prefs;
    Dictionary bad;
    bad.Set(Variant(GetParam().key), Variant(std::make_shared<fw::PropertyListArray>()));
    bad.Set("nowarn", true);
    WriteText(prefs.File(), fw::WritePropertyList(bad));
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_EQ(sink.notices.size(), 1u);
    ASSERT_TRUE(Globals::sessions && Globals::groups);
    EXPECT_EQ(Globals::sessions->Count() + Globals::groups->Count(), 0);
    EXPECT_FALSE(Preferences::prefgetbooleanvalue("nowarn", false));  // the whole file was given up

    // The next save works and the file loads cleanly afterwards.
    Globals::sessions->Set("1000", Variant(Rec({{"SessionLabel", "new"}})));
    Globals::SavePrefs();
    FreshPreferences::Reset();
    Globals::LoadPrefs();
    EXPECT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(Globals::ReadText(Session("1000"), "SessionLabel"), "new");
}

INSTANTIATE_TEST_SUITE_P(Table, PreferencesWrongKind,
                         ::testing::Values(WrongKind{"Sessions", "Sessions"}, WrongKind{"Groups", "Groups"}),
                         [](const ::testing::TestParamInfo<WrongKind>& info) { return std::string(info.param.name); });

TEST(Preferences, ADamagedFileWithAWrongBackupStartsEmpty) {
    FreshPreferences prefs;
    WriteText(prefs.File(), "<plist><dict><key>Sessions</key><dict>");
    Dictionary wrong;
    wrong.Set("Sessions", "not a table");
    WriteText(prefs.File().string() + ".bak", fw::WritePropertyList(wrong));
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_EQ(sink.notices.size(), 2u);  // the file, then its backup
    EXPECT_EQ(Globals::sessions->Count() + Globals::groups->Count(), 0);
}

TEST(Preferences, EntriesThatAreNotRecordsAreLeftOut) {
    FreshPreferences prefs;
    WriteText(prefs.File(), StoredTables(Rec({{"1000", Variant(Rec({{"SessionLabel", "good"}}))}, {"1001", "bad"}}),
                                         Variant(Rec({{"0", 5}}))));
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    EXPECT_EQ(Globals::sessions->Keys(), (std::vector<Variant>{"1000"}));
    EXPECT_EQ(Globals::groups->Count(), 0);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("2 stored sessions or groups"), std::string::npos) << sink.notices[0];
}

TEST(Preferences, AllSessionsExpandedReadsBooleansAndTheirTexts) {
    const std::pair<Variant, bool> cases[] = {
        {true, true}, {false, false}, {"True", true}, {"maybe", false}, {7, false}};
    for (const auto& [stored, expected] : cases) {
        FreshPreferences prefs;
        Dictionary root;
        root.Set("AllSessionsExpanded", stored);
        WriteText(prefs.File(), fw::WritePropertyList(root));
        testing_support::RecordingErrorSink sink;
        Globals::LoadPrefs();
        EXPECT_EQ(Globals::AllSessionsExpanded, expected) << stored.ToString();
        EXPECT_TRUE(sink.reports.empty());
    }
}

TEST(Preferences, TypedValuesOfTheDomain) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Preferences::initprefs();
    EXPECT_FALSE(Preferences::prefgetbooleanvalue("nowarn", false));
    EXPECT_TRUE(Preferences::prefgetvalue("ShortcutListWindowX").IsNil());
    Preferences::prefaddbooleanvalue("nowarn", true);
    Preferences::prefaddvalue("ShortcutListWindowX", 310);
    Preferences::prefaddvalue("ShortcutListWindowX", Variant());  // an absent value changes nothing

    FreshPreferences::Reset();
    Preferences::initprefs();
    EXPECT_TRUE(Preferences::prefgetbooleanvalue("nowarn", false));
    EXPECT_EQ(Preferences::prefgetvalue("ShortcutListWindowX").AsInt64(), 310);
    EXPECT_TRUE(sink.notices.empty());

    Preferences::prefaddvalue("nowarn", "perhaps");
    EXPECT_TRUE(Preferences::prefgetbooleanvalue("nowarn", true));
    EXPECT_EQ(sink.notices.size(), 1u);
    EXPECT_TRUE(sink.reports.empty());
}

TEST(Preferences, OperationsBeforeInitprefsAreReported) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    EXPECT_TRUE(Preferences::prefgetvalue("nowarn").IsNil());
    Preferences::prefaddvalue("nowarn", true);
    EXPECT_FALSE(Preferences::prefgetbooleanvalue("nowarn", true));
    Preferences::prefaddbooleanvalue("nowarn", true);
    std::vector<std::string> locations;
    for (const fw::ErrorReport& report : sink.reports) locations.push_back(report.location);
    EXPECT_EQ(locations,
              (std::vector<std::string>{"Preferences.prefgetvalue", "Preferences.prefaddvalue",
                                        "Preferences.prefgetbooleanvalue", "Preferences.prefaddbooleanvalue"}));
    EXPECT_FALSE(fs::exists(prefs.File()));
}

TEST(Preferences, AValueWithoutAPropertyListFormIsReported) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Preferences::initprefs();
    Preferences::prefaddvalue("Colour", fw::Color::RGB(1, 2, 3));
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "Preferences.prefaddvalue");
    EXPECT_TRUE(Preferences::prefgetvalue("Colour").IsNil());
}

// A save can be killed at any moment: the file then holds the groups, the
// sessions and the folder flag of one save, the last that finished or the one
// cut short, never new groups with old sessions.
TEST(PreferencesCrash, KilledWhileSavingLeavesTheOldOrTheNewTablesTogether) {
    FreshPreferences prefs;
    constexpr int kGroups = 20;
    constexpr int kSessions = 300;
    const auto table = [](int count, int first, std::int64_t generation) {
        auto table = std::make_shared<Dictionary>();
        for (int i = 0; i < count; ++i) {
            table->Set(Variant(std::to_string(first + i)),
                       Variant(Rec({{"Label", "entry " + std::to_string(i)},
                                    {"Generation", generation},
                                    {"Groups", Variant(Rec({{std::to_string(i % kGroups), "1"}}))}})));
        }
        return table;
    };
    const auto generationOf = [](const DictionaryRef& table) {
        std::set<std::string> seen;
        for (const auto& entry : *table) {
            seen.insert(Globals::ReadText(entry.value.AsObject<Dictionary>(), "Generation"));
        }
        return seen;
    };
    std::mt19937 random(20240301);
    std::int64_t lastSeen = 0;
    for (int round = 0; round < 30; ++round) {
        FreshPreferences::Reset();  // the child takes the lock
        const int finished = testing_support::KillWhileSaving(random, [&](const std::function<void()>& saved) {
            testing_support::RecordingErrorSink quiet;
            Globals::LoadPrefs();
            if (!Preferences::MyPref->Writable()) ::_exit(1);
            std::int64_t generation = 0;
            if (Globals::groups->Count() > 0) {
                generation =
                    Globals::ReadInteger(Globals::groups->ValueAt(0).AsObject<Dictionary>(), "Generation").value_or(0);
            }
            for (;;) {
                ++generation;
                Globals::groups = table(kGroups, 0, generation);
                Globals::sessions = table(kSessions, 1000, generation);
                Globals::AllSessionsExpanded = generation % 2 == 1;
                Globals::SavePrefs();
                saved();
            }
        });
        ASSERT_GE(finished, 0) << "the child ended by itself in round " << round;

        testing_support::RecordingErrorSink sink;
        Globals::LoadPrefs();
        ASSERT_TRUE(sink.notices.empty() && sink.reports.empty()) << "round " << round;
        ASSERT_EQ(Globals::groups->Count(), kGroups) << "round " << round;
        ASSERT_EQ(Globals::sessions->Count(), kSessions) << "round " << round;
        const std::set<std::string> groupGenerations = generationOf(Globals::groups);
        ASSERT_EQ(groupGenerations.size(), 1u) << "round " << round;
        ASSERT_EQ(generationOf(Globals::sessions), groupGenerations) << "round " << round;
        const std::int64_t generation = std::stoll(*groupGenerations.begin());
        ASSERT_EQ(Globals::AllSessionsExpanded, generation % 2 == 1) << "round " << round;
        ASSERT_GE(generation, lastSeen + finished) << "round " << round;
        lastSeen = generation;
    }
}

// The application's load recovers a damaged file from its backup and the
// process is killed (kill -9) right after, before any save of its own: the
// next start finds every session and group, and so do the starts after the
// saves that follow (each of which keeps the file before it as the backup).
TEST(PreferencesCrash, KilledRightAfterARecoveryFindsEverySessionAtTheNextStart) {
    FreshPreferences prefs;
    constexpr int kSessions = 500;
    auto sessions = std::make_shared<Dictionary>();
    for (int i = 0; i < kSessions; ++i) {
        sessions->Set(Variant(std::to_string(1000 + i)),
                      Variant(Rec({{"SessionLabel", "session " + std::to_string(i)},
                                   {"Protocol", "SSH"},
                                   {"Groups", Variant(Rec({{std::to_string(i % 5), "1"}}))}})));
    }
    auto groups = std::make_shared<Dictionary>();
    for (int i = 0; i < 5; ++i) groups->Set(Variant(std::to_string(i)), Variant(Rec({{"GroupLabel", "group"}})));
    const std::string tables = StoredTables(sessions, Variant(groups));
    WriteText(prefs.File(), tables.substr(0, tables.size() / 3));  // cut short
    WriteText(prefs.File().string() + ".bak", tables);
    const auto everyTableLoads = [&](const std::string& when) {
        ASSERT_TRUE(Globals::sessions && Globals::groups) << when;
        EXPECT_EQ(Globals::sessions->Count(), kSessions) << when;
        EXPECT_EQ(Globals::groups->Count(), 5) << when;
        for (int i = 0; i < kSessions; i += 97) {
            EXPECT_EQ(Globals::ReadText(Session(std::to_string(1000 + i)), "SessionLabel"),
                      "session " + std::to_string(i))
                << when;
        }
    };

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        testing_support::RecordingErrorSink quiet;
        Globals::LoadPrefs();
        const bool recovered = Globals::sessions->Count() == kSessions && quiet.notices.size() == 1 &&
                               quiet.notices[0].find("was loaded instead") != std::string::npos;
        if (!recovered) ::_exit(1);
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child did not recover (exit " << WEXITSTATUS(status) << ")";

    testing_support::RecordingErrorSink sink;
    FreshPreferences::Reset();
    Globals::LoadPrefs();
    EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
    everyTableLoads("at the start after the kill");
    for (const char* run : {"after one more save", "after two more saves"}) {
        Globals::SavePrefs();
        FreshPreferences::Reset();
        Globals::LoadPrefs();
        everyTableLoads(run);
    }
    FreshPreferences::Reset();
    fs::remove(prefs.File());  // the backup holds them too
    Globals::LoadPrefs();
    everyTableLoads("from the backup");
    EXPECT_TRUE(sink.reports.empty());
}

// A file (found by fuzzing the reader) whose two top-level keys differ only
// in one byte, \xFF in the first and the control character \x16 in the
// second, among stray bytes and carriage returns.
const std::string kKeysDifferingInBytesXmlCannotCarry =
    "<plist><dict><key>n\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x0D\x0D\x0D\xFF\xFF\xFF"
    "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D"
    "\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\xF8\xF2\xF2\xF2\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D"
    "\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0Dups</key><dict>\x09</dict>\x0A\x09<key>n\xFF\xFF\xFF\xFF"
    "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x0D\x0D\x0D\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x16\xFF\xFF\x0D\x0D"
    "\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D"
    "\xF8\xF2\xF2\xF2\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D"
    "ups</key><dict></dict></dict></plist>";

TEST(Preferences, KeysThatDifferOnlyInBytesXmlCannotCarryStayApartThroughSaves) {
    FreshPreferences prefs;
    WriteText(prefs.File(), kKeysDifferingInBytesXmlCannotCarry);
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    std::vector<std::string> expected = Preferences::MyPref->Keys();
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_NE(expected[0], expected[1]);
    expected.insert(expected.end(), {"AllSessionsExpanded", "Groups", "Sessions"});
    for (int save = 0; save < 2; ++save) {
        Globals::SavePrefs();
        FreshPreferences::Reset();
        Globals::LoadPrefs();
        EXPECT_EQ(Preferences::MyPref->Keys(), expected) << "after save " << save + 1;
    }
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());
}

// Keys that the tables cannot keep apart (they differ only in letter case):
// every entry is loaded, the later ones under free keys, the user is told
// once, and saving keeps them all.
TEST(Preferences, KeysThatDifferOnlyInLetterCaseAreAllKeptAndTold) {
    FreshPreferences prefs;
    WriteText(prefs.File(),
              Document("<dict>\n"
                       "<key>Groups</key><dict>"
                       "<key>g</key><dict><key>Label</key><string>lower</string></dict>"
                       "<key>G</key><dict><key>Label</key><string>upper</string></dict></dict>\n"
                       "<key>Sessions</key><dict>"
                       "<key>s1</key><dict><key>SessionLabel</key><string>first</string></dict>"
                       "<key>S1</key><dict><key>SessionLabel</key><string>second</string>"
                       "<key>sessionlabel</key><string>third</string></dict></dict>\n"
                       "</dict>\n"));
    testing_support::RecordingErrorSink sink;
    for (int load = 0; load < 2; ++load) {
        if (load > 0) {
            Globals::SavePrefs();
            FreshPreferences::Reset();
        }
        Globals::LoadPrefs();
        EXPECT_EQ(Globals::groups->Keys(), (std::vector<Variant>{"g", "G (2)"}));
        EXPECT_EQ(Globals::ReadText(Globals::groups->Value("G (2)").AsObject<Dictionary>(), "Label"), "upper");
        EXPECT_EQ(Globals::sessions->Keys(), (std::vector<Variant>{"s1", "S1 (2)"}));
        const DictionaryRef second = Session("S1 (2)");
        ASSERT_TRUE(second);
        EXPECT_EQ(second->Keys(), (std::vector<Variant>{"SessionLabel", "sessionlabel (2)"}));
        EXPECT_EQ(Globals::ReadText(second, "sessionlabel (2)"), "third");
    }
    ASSERT_EQ(sink.notices.size(), 1u);
    for (const char* told : {"3 keys", "\"G\" as \"G (2)\"", "\"S1\" as \"S1 (2)\"", "\"sessionlabel (2)\""}) {
        EXPECT_NE(sink.notices[0].find(told), std::string::npos) << told << " in " << sink.notices[0];
    }
    EXPECT_TRUE(sink.reports.empty());
}

// Saving from the event loop: the stored form is made on the main thread, the
// document and the file on the preferences store's writer thread.
constexpr int kLargeTable = 5000;

std::string StoredLabel(const std::string& key) {
    const fw::Variant* stored = Preferences::MyPref->Find("Sessions");
    if (stored == nullptr) return {};
    return Globals::ReadText(stored->AsObject<Dictionary>()->Lookup(Variant(key)).AsObject<Dictionary>(),
                             "SessionLabel");
}

TEST(PreferencesBackgroundSave, TheEventLoopKeepsTurningWhileALargeSaveIsWritten) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    sessions_testing::FillSessions(kLargeTable);
    sessions_testing::Relabel("1000", "edited");
    // Firings of a timer after the save has begun (the store holds the
    // tables) and before the file is there.
    int ticksDuringTheSave = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (Preferences::MyPref->Find("Sessions") != nullptr && !fs::exists(prefs.File())) ++ticksDuringTheSave;
    });
    ticker.start(0);
    Globals::SavePrefsSoon();
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Globals::SavePrefsPending(); }));
    ticker.stop();
    EXPECT_GT(ticksDuringTheSave, 0) << "the event loop stood still while the file was written";
    EXPECT_EQ(prefs.KeysOnDisk("Sessions").size(), static_cast<std::size_t>(kLargeTable));
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1000", "SessionLabel"), "edited");
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

TEST(PreferencesBackgroundSave, QuickSavesReachTheFileInOrderAndTheStoreAtOnce) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    sessions_testing::FillSessions(kLargeTable);
    // The first is being written while the next ones are handed over; each
    // replaces the one still waiting.
    for (int i = 0; i < 5; ++i) {
        sessions_testing::Relabel("1000", "edit " + std::to_string(i));
        Globals::SavePrefsInBackground();
        EXPECT_EQ(StoredLabel("1000"), "edit " + std::to_string(i)) << "the store holds the save at once";
    }
    EXPECT_TRUE(Globals::SavePrefsPending());
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Globals::SavePrefsPending(); }));
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1000", "SessionLabel"), "edit 4");
    EXPECT_EQ(prefs.KeysOnDisk("Sessions").size(), static_cast<std::size_t>(kLargeTable));
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

// Saves that each follow a removal, asked for while the save before is still
// being written: the writer thread reads the stored table of that save while
// the next one is made from it, which must leave it as it is (the
// ThreadSanitizer run, scripts/tsan.sh, holds it to that). The table is
// large enough that the first write is still under way.
TEST(PreferencesBackgroundSave, ASaveAfterARemovalLeavesTheTableBeingWrittenAlone) {
    constexpr int kSessions = 50'000;
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    sessions_testing::FillSessions(kSessions);
    Globals::SavePrefs();
    for (int i = 0; i < 2; ++i) {
        Globals::sessions->Remove(Variant(std::to_string(1000 + kSessions / 2 + i)));
        sessions_testing::Relabel(std::to_string(1000 + i), "after removal " + std::to_string(i));
        if (i > 0) {
            EXPECT_TRUE(Preferences::MyPref->BackgroundSavePending()) << "the save before is written already";
        }
        Globals::SavePrefsInBackground();
    }
    Preferences::MyPref->WaitForBackgroundSaves();
    const DictionaryRef onDisk = prefs.OnDisk("Sessions");
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->Count(), kSessions - 2);
    EXPECT_EQ(fw::WritePropertyList(*onDisk), fw::WritePropertyList(*Globals::dictToCFDict(Globals::sessions)));
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

// Runs `work` in a child process (a heap of its own to limit); its exit code,
// -1 when it did not end by itself.
int InChild(const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            ::_exit(work());
        } catch (...) {
            ::_exit(99);
        }
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Saves a file of `sessions` sessions and leaves the preferences unloaded;
// the file's size.
std::int64_t SavedFile(int sessions, const FreshPreferences& prefs) {
    Globals::LoadPrefs();
    sessions_testing::FillSessions(sessions);
    Globals::SavePrefs();
    FreshPreferences::Reset();
    return static_cast<std::int64_t>(fs::file_size(prefs.File()));
}

// A file that loads is a file that saves: the save writes the document as it
// makes it, so it takes a small part of the file's size in memory besides
// the tables; under a limit of a quarter of the file (which a save making the
// whole document first cannot keep to) the save succeeds and nothing is
// reported. With hardly any memory the save fails, yet ends nothing: the
// user is told, no error window.
TEST(PreferencesMemory, AFileThatLoadsSavesWithinAQuarterOfItsSize) {
    FreshPreferences prefs;
    const std::int64_t fileSize = SavedFile(20'000, prefs);
    const int code = InChild([&] {
        testing_support::RecordingErrorSink sink;
        Globals::LoadPrefs();
        sessions_testing::Relabel("1000", "saved under a limit");
        std::int64_t peak = 0;
        {
            const sessions_testing::HeapBudget limit(fileSize / 4);
            Globals::SavePrefs();
            peak = limit.Peak();
        }
        if (!sink.reports.empty() || !sink.notices.empty()) return 2;
        if (peak >= fileSize / 4) return 3;
        sessions_testing::Relabel("1001", "not saved");
        {
            // Room for a notice, not for a save.
            const sessions_testing::HeapBudget little(64 * 1024);
            Globals::SavePrefs();
        }
        if (!sink.reports.empty()) return 4;
        if (sink.notices.size() != 1 || sink.notices[0].find("could not be saved") == std::string::npos) return 5;
        return 0;
    });
    EXPECT_EQ(code, 0) << "2: the save under the limit failed; 3: it took more; 4: a failed save was reported as an "
                          "error; 5: it was not told; 99: a failure escaped";
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1000", "SessionLabel"), "saved under a limit");
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1001", "SessionLabel"), "Session 1");
}

// A file the memory cannot hold after all (the bound let it in) is left as
// it is with a notice, and the run saves nothing: no failure escapes the start.
TEST(PreferencesMemory, AFileThatDoesNotFitInMemoryLeavesTheStartWithANotice) {
    FreshPreferences prefs;
    const std::int64_t fileSize = SavedFile(5'000, prefs);
    const std::string before = fw::ReadWholeFile(prefs.File());
    const int code = InChild([&] {
        testing_support::RecordingErrorSink sink;
        {
            const sessions_testing::HeapBudget limit(fileSize / 2);
            Globals::LoadPrefs();
        }
        if (!sink.reports.empty()) return 2;
        if (sink.notices.size() != 1 || sink.notices[0].find("not enough memory") == std::string::npos) return 3;
        if (Preferences::MyPref->Writable() || Globals::sessions == nullptr || Globals::sessions->Count() != 0) return 4;
        Globals::SavePrefs();
        return 0;
    });
    EXPECT_EQ(code, 0) << "2: reported as an error; 3: not told; 4: the run would save over the file";
    EXPECT_EQ(fw::ReadWholeFile(prefs.File()), before);
}

// A save whose file cannot be written (here a folder stands in its place)
// keeps the changes beside it, says where, and ends nothing; the next start
// loads them, tells the user, and saves them as the file (the file as it was
// becoming the backup); the start after that loads the file.
TEST(PreferencesMemory, ASaveThatCannotBeWrittenKeepsItsChangesForTheNextStart) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    sessions_testing::FillSessions(3);
    Globals::SavePrefs();
    const std::string before = fw::ReadWholeFile(prefs.File());
    const fs::path displaced = prefs.File().string() + ".displaced";
    fs::rename(prefs.File(), displaced);
    fs::create_directory(prefs.File());
    sessions_testing::Relabel("1001", "kept for the next start");
    Globals::SavePrefs();  // as at quit
    EXPECT_TRUE(sink.reports.empty()) << "a failed save is no error to end on";
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(prefs.Folder())) {
        if (entry.path().filename().string().find(".unsaved-") != std::string::npos) kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find(kept[0].string()), std::string::npos) << sink.notices[0];
    EXPECT_NE(sink.notices[0].find("next start"), std::string::npos) << sink.notices[0];
    fs::remove(prefs.File());
    fs::rename(displaced, prefs.File());
    EXPECT_EQ(fw::ReadWholeFile(prefs.File()), before);

    FreshPreferences::Reset();
    sink.notices.clear();
    Globals::LoadPrefs();
    EXPECT_EQ(Globals::ReadText(Session("1001"), "SessionLabel"), "kept for the next start");
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find(kept[0].string()), std::string::npos) << sink.notices[0];
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1001", "SessionLabel"), "kept for the next start");
    EXPECT_EQ(fw::ReadWholeFile(Preferences::MyPref->BackupPath()), before);

    FreshPreferences::Reset();
    sink.notices.clear();
    Globals::LoadPrefs();
    EXPECT_EQ(Globals::ReadText(Session("1001"), "SessionLabel"), "kept for the next start");
    EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
    EXPECT_TRUE(sink.reports.empty());
}

// The copy kept by a save that could not be written, then a preferences file
// put in place after it (a plain copy, newer than the copy kept): a file that
// holds what the copy holds removes the copy without a word; a file that
// holds other values loads, and the user is told of the copy by name, which
// stays. A copy that was loaded is removed once the file holds it, and so
// are the older copies it stands for.
TEST(PreferencesMemory, ACopyKeptByAFailedSaveOlderThanTheFileIsToldOfUnlessTheFileHoldsIt) {
    struct Case {
        const char* name;
        bool fileHoldsTheCopy;  // the file put back holds what the copy holds
    };
    for (const Case& c : {Case{"the file put back holds other values", false},
                          Case{"the file put back holds the copy's values", true}}) {
        SCOPED_TRACE(c.name);
        FreshPreferences prefs;
        testing_support::RecordingErrorSink sink;
        Globals::LoadPrefs();
        sessions_testing::FillSessions(3);
        Globals::SavePrefs();
        const fs::path displaced = prefs.File().string() + ".displaced";
        fs::copy_file(prefs.File(), displaced);
        // An older copy of an earlier failure, which the newer one stands for.
        const fs::path older = prefs.File().string() + ".unsaved-19990101-000000";
        fs::copy_file(prefs.File(), older);
        fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(24));
        fs::remove(prefs.File());
        fs::create_directory(prefs.File());
        sessions_testing::Relabel("1001", "kept for the next start");
        Globals::SavePrefs();  // as at quit: the copy is kept
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(prefs.Folder())) {
            if (entry.path().filename().string().find(".unsaved-") != std::string::npos && entry.path() != older)
                kept.push_back(entry.path());
        }
        ASSERT_EQ(kept.size(), 1u);
        fs::remove(prefs.File());
        // Put back by a plain copy: newer than the copy kept.
        fs::copy_file(c.fileHoldsTheCopy ? kept[0] : displaced, prefs.File());
        fs::last_write_time(prefs.File(), fs::last_write_time(kept[0]) + std::chrono::seconds(5));
        const std::string putBack = fw::ReadWholeFile(prefs.File());

        FreshPreferences::Reset();
        sink.notices.clear();
        Globals::LoadPrefs();
        EXPECT_EQ(Globals::ReadText(Session("1001"), "SessionLabel"),
                  c.fileHoldsTheCopy ? "kept for the next start" : "Session 1")
            << "the file put back is what loads";
        if (c.fileHoldsTheCopy) {
            EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
            EXPECT_FALSE(fs::exists(kept[0])) << "the copy the file holds stays";
            EXPECT_FALSE(fs::exists(older)) << "the older copy stays";
        } else {
            ASSERT_EQ(sink.notices.size(), 1u);
            EXPECT_NE(sink.notices[0].find(kept[0].string()), std::string::npos) << sink.notices[0];
            EXPECT_NE(sink.notices[0].find("did not load it"), std::string::npos) << sink.notices[0];
            EXPECT_TRUE(fs::exists(kept[0])) << "the copy not loaded is gone";
            EXPECT_EQ(fw::ReadWholeFile(kept[0]).find("kept for the next start") != std::string::npos, true);
        }
        EXPECT_EQ(fw::ReadWholeFile(prefs.File()), putBack) << "the file was written over";

        // The copy put in place of the file by hand, newer: it loads as at
        // any start, and once the file holds it no copy is left.
        if (!c.fileHoldsTheCopy) {
            FreshPreferences::Reset();
            fs::last_write_time(prefs.File(), fs::last_write_time(kept[0]) - std::chrono::seconds(5));
            sink.notices.clear();
            Globals::LoadPrefs();
            EXPECT_EQ(Globals::ReadText(Session("1001"), "SessionLabel"), "kept for the next start");
            ASSERT_EQ(sink.notices.size(), 1u);
            EXPECT_NE(sink.notices[0].find("is loaded now"), std::string::npos) << sink.notices[0];
            EXPECT_FALSE(fs::exists(kept[0])) << "the copy loaded stays";
            EXPECT_FALSE(fs::exists(older)) << "the older copy stays";
            FreshPreferences::Reset();
            sink.notices.clear();
            Globals::LoadPrefs();
            EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
        }
        EXPECT_TRUE(sink.reports.empty());
        FreshPreferences::Reset();
    }
}

// The stored record the store holds for session `key` (null when none).
const fw::Object* StoredRecord(const std::string& key) {
    const fw::Variant* stored = Preferences::MyPref->Find("Sessions");
    return stored != nullptr ? stored->AsObject<Dictionary>()->Lookup(Variant(key)).RawObject() : nullptr;
}

DictionaryRef GroupsOf(const std::string& key) {
    return Globals::sessions->Value(Variant(key)).AsObject<Dictionary>()->Value("Groups").AsObject<Dictionary>();
}

TEST(PreferencesBackgroundSave, ASaveConvertsOnlyTheRecordsChangedSinceTheLast) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    sessions_testing::FillSessions(4);
    for (const char* key : {"1000", "1001", "1002", "1003"}) {
        Globals::sessions->Value(key).AsObject<Dictionary>()->Set("Groups", Variant(Rec({{"7", "1"}})));
    }
    Globals::SavePrefs();
    FreshPreferences::Reset();
    Globals::LoadPrefs();  // the tables made from the stored form
    const fw::Object* const unchanged = StoredRecord("1003");
    const fw::Object* const relabelled = StoredRecord("1000");
    const fw::Object* const regrouped = StoredRecord("1001");
    const fw::Object* const readOnly = StoredRecord("1002");
    const fw::Object* const table = Preferences::MyPref->Find("Sessions")->RawObject();
    ASSERT_NE(unchanged, nullptr);

    sessions_testing::Relabel("1000", "edited");
    GroupsOf("1001")->Set("8", "1");  // a nested table changed in place
    GroupsOf("1002")->Value("7");     // read only
    EXPECT_EQ(StoredLabel("1000"), "Session 0") << "an edit leaves the stored record alone";
    Globals::SavePrefsInBackground();
    EXPECT_NE(StoredRecord("1000"), relabelled);
    EXPECT_NE(StoredRecord("1001"), regrouped);
    EXPECT_EQ(StoredRecord("1002"), readOnly) << "a record only read is not converted again";
    EXPECT_EQ(StoredRecord("1003"), unchanged) << "an unchanged record is not converted again";
    EXPECT_EQ(StoredLabel("1000"), "edited");
    EXPECT_NE(Preferences::MyPref->Find("Sessions")->RawObject(), table);

    // Nothing changed since: the stored table itself is kept.
    const fw::Object* const saved = Preferences::MyPref->Find("Sessions")->RawObject();
    Globals::SavePrefsInBackground();
    EXPECT_EQ(Preferences::MyPref->Find("Sessions")->RawObject(), saved);
    // A session added and one removed.
    Globals::sessions->Remove("1002");
    sessions_testing::Relabel("1003", "after a removal");
    Globals::sessions->Set("1004", Variant(Rec({{"SessionLabel", "new"}, {"Port", 22}, {"Login", ""}})));
    Globals::SavePrefsInBackground();
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Globals::SavePrefsPending(); }));

    EXPECT_EQ(prefs.KeysOnDisk("Sessions"), (std::vector<std::string>{"1000", "1001", "1003", "1004"}));
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1000", "SessionLabel"), "edited");
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1003", "SessionLabel"), "after a removal");
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1004", "Port"), "22");
    const DictionaryRef groupsOnDisk =
        prefs.OnDisk("Sessions")->Value("1001").AsObject<Dictionary>()->Value("Groups").AsObject<Dictionary>();
    ASSERT_TRUE(groupsOnDisk);
    EXPECT_TRUE(groupsOnDisk->HasKey("8"));
    EXPECT_FALSE(prefs.OnDisk("Sessions")->Value("1004").AsObject<Dictionary>()->HasKey("Login"));
    FreshPreferences::Reset();
    Globals::LoadPrefs();
    EXPECT_EQ(Globals::ReadText(Globals::sessions->Value("1000").AsObject<Dictionary>(), "SessionLabel"), "edited");
    EXPECT_TRUE(GroupsOf("1001")->HasKey("8"));
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

// A record adopted from a file (an import) is stored as it was read while it
// is unchanged, never changed itself, and every change of its copy in the
// table, before or after a save, reaches the file; one not in stored form
// is converted.
TEST(PreferencesBackgroundSave, AnAdoptedRecordIsStoredAsReadUntilItChanges) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    const auto read = [](const char* label) {
        return Rec({{"SessionLabel", Variant(label)}, {"Groups", Variant(Rec({{"7", "True"}}))}});
    };
    const DictionaryRef kept = read("kept");
    const DictionaryRef edited = read("edited");
    const DictionaryRef regrouped = read("regrouped");
    const DictionaryRef numeric = Rec({{"SessionLabel", "numeric"}, {"Port", 22}});
    const std::pair<const char*, DictionaryRef> adopted[] = {
        {"1000", kept}, {"1001", edited}, {"1002", regrouped}, {"1003", numeric}};
    for (const auto& [key, record] : adopted) {
        Globals::sessions->Set(key, Variant(Globals::AdoptSession(record)));
        EXPECT_NE(Session(key), record) << "the table holds a record of its own";
    }
    Session("1001")->Set("SessionLabel", "changed before the save");
    Globals::SavePrefs();
    EXPECT_EQ(StoredRecord("1000"), kept.get()) << "stored as read, not converted";
    EXPECT_EQ(StoredRecord("1002"), regrouped.get());
    EXPECT_NE(StoredRecord("1001"), edited.get());
    EXPECT_NE(StoredRecord("1003"), numeric.get());
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1001", "SessionLabel"), "changed before the save");
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1003", "Port"), "22");

    GroupsOf("1002")->Set("8", "True");  // a nested table, after the save
    Globals::SavePrefs();
    const DictionaryRef groupsOnDisk =
        prefs.OnDisk("Sessions")->Value("1002").AsObject<Dictionary>()->Value("Groups").AsObject<Dictionary>();
    ASSERT_TRUE(groupsOnDisk);
    EXPECT_EQ(groupsOnDisk->Keys(), (std::vector<Variant>{"7", "8"}));
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1000", "SessionLabel"), "kept");
    EXPECT_EQ(edited->Value("SessionLabel"), Variant("edited")) << "the record read is never changed";
    EXPECT_EQ(regrouped->Value("Groups").AsObject<Dictionary>()->Count(), 1);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

TEST(PreferencesBackgroundSave, AValueAddedIsWrittenOffTheMainThreadAfterTheSavesBefore) {
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    sessions_testing::FillSessions(kLargeTable);
    Globals::SavePrefs();
    sessions_testing::Relabel("1000", "edited");
    Globals::SavePrefsInBackground();
    Preferences::prefaddvalue("ShortcutListWindowX", 310);
    Preferences::prefaddbooleanvalue("nowarn", true);
    EXPECT_TRUE(Preferences::MyPref->BackgroundSavePending()) << "the file is written on the writer thread";
    EXPECT_EQ(Preferences::prefgetvalue("ShortcutListWindowX").AsInt64(), 310) << "a read right after sees it";
    EXPECT_TRUE(Preferences::prefgetbooleanvalue("nowarn", false));
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Globals::SavePrefsPending(); }));
    const auto onDisk = [&](const char* key) { return fw::ReadPropertyListFile(prefs.File())->Lookup(Variant(key)); };
    EXPECT_EQ(onDisk("ShortcutListWindowX").AsInt64(), 310);
    EXPECT_TRUE(onDisk("nowarn").AsBoolean());
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1000", "SessionLabel"), "edited");

    // A save on the calling thread (as at quit) takes the one still waiting.
    Preferences::prefaddvalue("ShortcutListWindowX", 320);
    Globals::SavePrefs();
    EXPECT_FALSE(Preferences::MyPref->BackgroundSavePending());
    EXPECT_EQ(onDisk("ShortcutListWindowX").AsInt64(), 320);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

// Ways the preferences file cannot be written, and how they are mended.
struct UnwritableFile {
    const char* name;
    bool needsPermissions;  // root writes into any folder
    std::function<void(const FreshPreferences&)> prevent;
    std::function<void(const FreshPreferences&)> mend;
    std::string told;  // the system's reason, in the notice
};

void PrintTo(const UnwritableFile& unwritable, std::ostream* out) { *out << unwritable.name; }

class PreferencesFailedBackgroundSave : public ::testing::TestWithParam<UnwritableFile> {};

TEST_P(PreferencesFailedBackgroundSave, IsToldOnceAndLosesNothing) {
    if (GetParam().needsPermissions && ::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    Globals::LoadPrefs();
    sessions_testing::FillSessions(3);
    Globals::SavePrefs();
    const std::string before = fw::ReadWholeFile(prefs.File());
    GetParam().prevent(prefs);
    // Two changes, each saved from the event loop as the windows do; both writes fail.
    sessions_testing::Relabel("1001", "unsaved");
    Globals::SavePrefsSoon();
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Globals::SavePrefsPending() && !sink.notices.empty(); }));
    sessions_testing::Relabel("1002", "unsaved too");
    Globals::SavePrefsSoon();
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Globals::SavePrefsPending(); }));
    QCoreApplication::processEvents();  // what the writer tells the main thread of the second write

    ASSERT_EQ(sink.notices.size(), 1u) << "told once";
    for (const std::string& told : {prefs.File().string(), GetParam().told}) {
        EXPECT_NE(sink.notices[0].find(told), std::string::npos) << told << " in " << sink.notices[0];
    }
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_EQ(Globals::ReadText(Session("1001"), "SessionLabel"), "unsaved");
    EXPECT_EQ(StoredLabel("1002"), "unsaved too");

    // Once the file can be written again, the store writes what it holds at
    // its next save, with no new change.
    GetParam().mend(prefs);
    EXPECT_EQ(fw::ReadWholeFile(prefs.File()), before) << "the file as it was";
    EXPECT_TRUE(Preferences::MyPref->Synchronize());
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1001", "SessionLabel"), "unsaved");
    EXPECT_EQ(prefs.TextOnDisk("Sessions", "1002", "SessionLabel"), "unsaved too");
    EXPECT_EQ(sink.notices.size(), 1u);
}

// A folder in the file's place, holding the file: the new file cannot be renamed over it.
fs::path Displaced(const FreshPreferences& prefs) { return prefs.File().string() + ".displaced"; }

INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesFailedBackgroundSave,
    ::testing::Values(
        UnwritableFile{"ReadOnlyFolder", true,
                       [](const FreshPreferences& prefs) {
                           fs::permissions(prefs.Folder(), fs::perms::owner_read | fs::perms::owner_exec);
                       },
                       [](const FreshPreferences& prefs) { fs::permissions(prefs.Folder(), fs::perms::owner_all); },
                       "Permission denied"},
        UnwritableFile{"FolderInPlaceOfTheFile", false,
                       [](const FreshPreferences& prefs) {
                           fs::rename(prefs.File(), Displaced(prefs));
                           fs::create_directory(prefs.File());
                           fs::rename(Displaced(prefs), prefs.File() / "kept");
                       },
                       [](const FreshPreferences& prefs) {
                           fs::rename(prefs.File() / "kept", Displaced(prefs));
                           fs::remove(prefs.File());
                           fs::rename(Displaced(prefs), prefs.File());
                       },
                       "Is a directory"}),
    [](const ::testing::TestParamInfo<UnwritableFile>& info) { return std::string(info.param.name); });

TEST(FileTypes1, DeclaresTheExportAndTheCatchAllType) {
    EXPECT_EQ(FileTypes1::All(), "SessionFile;special/any;");
    EXPECT_EQ(FileTypes1::SessionFile().Name, "SessionFile");
    EXPECT_EQ(FileTypes1::SessionFile().Extensions, (std::vector<std::string>{".mq3"}));
    EXPECT_EQ(FileTypes1::Any().MacType, "????");
    EXPECT_EQ(FileTypes1::Any().MacCreator, "????");
    EXPECT_TRUE(FileTypes1::SessionFile().Matches("Untitled.MQ3"));
    EXPECT_FALSE(FileTypes1::SessionFile().Matches("notes.txt"));
    EXPECT_TRUE(FileTypes1::Any().Matches("notes.txt"));
    EXPECT_EQ(FileTypes1::SessionFile().DialogFilter(), "SessionFile (*.mq3)");
}

}  // namespace
