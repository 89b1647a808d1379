// Reading a session export file back into the session table, and the File
// menu's "Import Sessions" in the sessions window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "common/RunningTerminal.h"
#include "common/Testing.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Steps.h"
#include "platform/core/Variant.h"
#include "platform/draw/Graphics.h"
#include "platform/widgets/App.h"
#include "sessions/FreeKeys.h"
#include "sessions/Globals.h"
#include "sessions/Launcher.h"
#include "sessions/Preferences.h"
#include "sessions/StoredTable.h"
#include "sessions/PrefsTesting.h"
#include "windows/MenuBar1.h"
#include "windows/SessionExport.h"
#include "windows/SessionImport.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/SessionTablesTesting.h"
#include "common/Folders.h"

using namespace windows_testing;

namespace {

class SessionImportTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        folder = temp.Path();
        file = folder / "Sessions.mq3";
        Preferences::initprefs();
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = std::make_shared<fw::Dictionary>();
        Globals::groups->Set("0", Record({{"Label", "Servers"}}));
        Globals::sessions->Set("1000", Session("web", {"0", "7"}));
        Globals::sessions->Set("1001", Session("db"));
    }
    void TearDown() override { FrameworkTest::TearDown(); }
    // The sessions list in a new window of its own, open, not yet filled.
    static std::shared_ptr<SessionList> OpenList(std::shared_ptr<fw::Window>& window) {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 330, 400);
        auto list = std::make_shared<SessionList>();
        list->setColumnCount(2);
        list->setHierarchical(true);
        list->Place(window, "SessionListBox", {0, 0, 300, 357});
        window->Open();
        return list;
    }
    // A session table of `count` sessions in `groups`, under keys from 1000
    // with a gap every tenth key (which imported sessions fill first).
    static void PresentSessions(int count, const std::vector<std::string>& groups = {"0"}) {
        Globals::sessions = std::make_shared<fw::Dictionary>();
        for (int n = 0, key = 1000; n < count; ++key) {
            if (key % 10 == 0) continue;
            Globals::sessions->Set(std::to_string(key), Session("present " + std::to_string(n++), groups));
        }
    }
    std::string Label(const std::string& key) {
        return Globals::ReadText(Globals::sessions->Value(fw::Variant(key)).AsObject<fw::Dictionary>(),
                                 Globals::Keys::SessionLabel);
    }

    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    testing_support::TempFolder temp{"import"};
    std::filesystem::path folder, file;
};

TEST_F(SessionImportTest, SessionsComeBackAsNewRecordsUnderNewKeys) {
    ASSERT_TRUE(SessionExport::WriteExportFile(Globals::sessions, file));
    EXPECT_EQ(SessionImport::ReadExportFile(file), 2);
    ASSERT_EQ(Globals::sessions->Count(), 4);
    EXPECT_EQ(Label("1002"), "web");
    EXPECT_EQ(Label("1003"), "db");
    const auto copy = Globals::sessions->Value("1002").AsObject<fw::Dictionary>();
    EXPECT_NE(copy, Globals::sessions->Value("1000").AsObject<fw::Dictionary>());
    // The membership of a group that does not exist is dropped; the original keeps its own.
    const auto groups = copy->Value("Groups").AsObject<fw::Dictionary>();
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->Count(), 1);
    EXPECT_TRUE(groups->HasKey("0"));
    EXPECT_EQ(Globals::sessions->Value("1000").AsObject<fw::Dictionary>()->Value("Groups").AsObject<fw::Dictionary>()->Count(), 2);
}

TEST_F(SessionImportTest, AFileThatIsNotAnExportAddsNothing) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"not XML", "this is not a property list"},
        {"an entry that is no session",
         head + "<key>1000</key><dict><key>SessionLabel</key><string>a</string></dict>\n"
                "<key>1001</key><string>plain text</string>\n</dict>\n</plist>\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_THROW(SessionImport::ReadExportFile(file), fw::RuntimeException);
        EXPECT_EQ(Globals::sessions->Count(), 2);
    }
    EXPECT_THROW(SessionImport::ReadExportFile(folder / "missing.mq3"), fw::IOException);
    EXPECT_EQ(Globals::sessions->Count(), 2);
}

TEST_F(SessionImportTest, TheImportItemAddsTheFilesSessionsToTheListAndSavesThem) {
    ASSERT_TRUE(SessionExport::WriteExportFile(Globals::sessions, file));
    Globals::AllSessionsExpanded = true;
    auto window = ShortcutListWindow::OpenNew();
    auto& list = *window->SessionListBox();
    const std::int64_t rows = list.ListCount();
    fw::ScriptedDialogs dialogs;

    dialogs.AnswerOpen({});  // cancelled
    EXPECT_TRUE(fw::App::DispatchMenuItem(window->MenuItemNamed("FileImport")));
    EXPECT_EQ(Globals::sessions->Count(), 2);

    dialogs.AnswerOpen({file.string()});
    EXPECT_TRUE(fw::App::DispatchMenuItem(window->MenuItemNamed("FileImport")));
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    ASSERT_EQ(dialogs.Requests()[1].open.filters.size(), 1u);
    EXPECT_EQ(dialogs.Requests()[1].open.filters[0].patterns, (std::vector<std::string>{"*.mq3"}));
    EXPECT_EQ(Globals::sessions->Count(), 4);
    EXPECT_EQ(list.ListCount(), rows + 2);  // "All Sessions" lists the two new ones
    EXPECT_TRUE(testing_support::WaitFor([&] { return prefs.KeysOnDisk("Sessions").size() == 4; }, 10000)) << "the file holds the import";

    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
    window->Close();
}

TEST_F(SessionImportTest, ARefusedFileIsANoticeThatSaysWhyAndAddsNothing) {
    Globals::AllSessionsExpanded = true;
    auto window = ShortcutListWindow::OpenNew();
    auto& list = *window->SessionListBox();
    const std::int64_t rows = list.ListCount();
    const std::string before = fw::WritePropertyList(fw::Variant(Globals::sessions));
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    struct Case {
        const char* name;
        std::string content;
        const char* why;  // part of the reason the notice gives
    };
    const Case cases[] = {
        {"not XML", "damaged", "XML error at line 1"},
        {"empty", "", "the file is empty"},
        {"an entry that is no session",
         head + "<key>1000</key><dict><key>SessionLabel</key><string>a</string></dict>\n"
                "<key>&lt;b&gt;x&lt;/b&gt;</key><string>plain text</string>\n</dict>\n</plist>\n",
         "The entry \"<b>x</b>\""},
        {"cut short", head + "<key>1000</key><dict><key>SessionLabel</key>", "XML error"},
    };
    fw::ScriptedDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        sink.notices.clear();
        dialogs.AnswerOpen({file.string()});
        EXPECT_TRUE(fw::App::DispatchMenuItem(window->MenuItemNamed("FileImport")));
        EXPECT_TRUE(sink.reports.empty());
        ASSERT_EQ(sink.notices.size(), 1u);
        EXPECT_EQ(sink.notices[0].rfind("No sessions were imported from \"Sessions.mq3\": ", 0), 0u) << sink.notices[0];
        EXPECT_NE(sink.notices[0].find(c.why), std::string::npos) << sink.notices[0];
        EXPECT_EQ(fw::WritePropertyList(fw::Variant(Globals::sessions)), before);
        EXPECT_EQ(list.ListCount(), rows);
    }
    // A file that is gone and a folder in its place: the same.
    for (const std::filesystem::path& gone : {folder / "missing.mq3", folder}) {
        SCOPED_TRACE(gone.string());
        sink.notices.clear();
        dialogs.AnswerOpen({gone.string()});
        EXPECT_TRUE(fw::App::DispatchMenuItem(window->MenuItemNamed("FileImport")));
        EXPECT_TRUE(sink.reports.empty());
        ASSERT_EQ(sink.notices.size(), 1u);
        EXPECT_NE(sink.notices[0].find(gone.string()), std::string::npos) << sink.notices[0];
        EXPECT_EQ(Globals::sessions->Count(), 2);
    }
    // The application goes on: the next good file imports.
    ASSERT_TRUE(SessionExport::WriteExportFile(Globals::sessions, file));
    sink.notices.clear();
    dialogs.AnswerOpen({file.string()});
    EXPECT_TRUE(fw::App::DispatchMenuItem(window->MenuItemNamed("FileImport")));
    EXPECT_EQ(Globals::sessions->Count(), 4);
    EXPECT_EQ(list.ListCount(), rows + 2);
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());
    window->Close();
}

// An export file written elsewhere whose stored commands hold control
// characters (in the file's byte escape, U+10FE00 + byte): SOH, ESC and BEL,
// which the tab's line editor would take as keys. The import keeps them as
// they were read; the list shows both sessions as not launchable and a launch
// of each opens nothing and says which field holds which character.
TEST_F(SessionImportTest, StoredCommandsHoldingControlCharactersAreImportedAsNotLaunchable) {
    const std::string keys = "a\xF4\x8F\xB8\x81" "b\xF4\x8F\xB8\x9B[2J\xF4\x8F\xB8\x87" "c";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
           "<key>1000</key><dict><key>SessionLabel</key><string>custom with controls</string>"
           "<key>Protocol</key><string>Custom Command</string>"
           "<key>CustomCommand</key><string>echo " + keys + "; exit</string></dict>"
           "<key>1001</key><dict><key>SessionLabel</key><string>file drop with controls</string>"
           "<key>Protocol</key><string>File Drop</string>"
           "<key>FileDropCommand</key><string>ls " + keys + "</string></dict>"
           "</dict></plist>\n";
    Globals::AllSessionsExpanded = true;
    auto window = ShortcutListWindow::OpenNew();
    auto& list = *window->SessionListBox();
    fw::ScriptedDialogs dialogs;
    dialogs.AnswerOpen({file.string()});
    EXPECT_TRUE(fw::App::DispatchMenuItem(window->MenuItemNamed("FileImport")));
    ASSERT_EQ(Globals::sessions->Count(), 4);
    const auto custom = Globals::sessions->Value("1002").AsObject<fw::Dictionary>();
    const auto drop = Globals::sessions->Value("1003").AsObject<fw::Dictionary>();
    ASSERT_NE(custom, nullptr);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(Globals::ReadText(custom, Globals::Keys::CustomCommand), "echo a\x01" "b\x1b[2J\x07" "c; exit");
    EXPECT_EQ(Globals::ReadText(drop, Globals::Keys::FileDropCommand), "ls a\x01" "b\x1b[2J\x07" "c");

    for (const char* label : {"custom with controls", "file drop with controls"}) {
        SCOPED_TRACE(label);
        std::int64_t row = -1;
        for (std::int64_t r = 0; r < list.ListCount(); ++r) {
            if (list.Cell(r, 0) == label) row = r;
        }
        ASSERT_GE(row, 0);
        fw::RecordingGraphics g(600, 20);
        EXPECT_TRUE(list.HandleCellTextPaint(g, row, 0, 20, 14));
        const auto draws = g.Lines("DrawString");
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_NE(draws[1].find(SessionList::kNotLaunchable), std::string::npos) << draws[1];
    }

    // No Terminal is reached: a launch that got through would find none.
    fw::TerminalClientOptions nowhere;
    nowhere.socketPath = (folder / "no-terminal.sock").string();
    nowhere.startIfNotRunning = false;
    const testing_support::ScopedScriptOptions options(nowhere);
    Globals::myTermInfos.clear();
    const std::pair<fw::DictionaryRef, std::string> launches[] = {
        {custom, "\"custom with controls\" was not opened: The Custom Command holds a control character (U+0001)"},
        {drop, "\"file drop with controls\" was not opened: The File Drop Command holds a control character (U+0001)"}};
    for (const auto& [record, notice] : launches) {
        sink.notices.clear();
        dialogs.AnswerOpen({(folder / "chosen.txt").string()});  // a file drop asks for its file after the command
        TerminalAccess::LaunchSession(record, -1, nullptr);
        ASSERT_EQ(sink.notices.size(), 1u);
        EXPECT_EQ(sink.notices[0].rfind(notice, 0), 0u) << sink.notices[0];
        EXPECT_TRUE(Globals::myTermInfos.empty());
    }
    EXPECT_EQ(dialogs.Requests().size(), 1u) << "no file was asked for";
    EXPECT_TRUE(sink.reports.empty());
    window->Close();
}

// A file written elsewhere may hold values of any property-list kind: they
// come in as a stored session loads (texts; arrays and data, which have no
// text form, left out), so the import saves like any other change.
TEST_F(SessionImportTest, ValuesOfOtherKindsComeInAsTextsAndTheImportSaves) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>5</key><dict>"
           "<key>SessionLabel</key><string>odd</string><key>Port</key><integer>22</integer>"
           "<key>AutoPassword</key><true/><key>Blob</key><data>AAEC</data>"
           "<key>List</key><array><string>a</string></array>"
           "<key>Groups</key><dict><key>0</key><true/><key>5</key><string>True</string></dict>"
           "</dict></dict></plist>\n";
    EXPECT_EQ(SessionImport::ReadExportFile(file), 1);
    const auto record = Globals::sessions->Value("1002").AsObject<fw::Dictionary>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(fw::WritePropertyList(*record),
              fw::WritePropertyList(*Record({{"SessionLabel", "odd"}, {"Port", "22"}, {"AutoPassword", "True"},
                                             {"Groups", fw::Variant(Record({{"0", "True"}}))}})));
    Globals::SavePrefs();
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front().message;
    EXPECT_EQ(prefs.KeysOnDisk("Sessions").size(), 3u);
}

TEST_F(SessionImportTest, ManySessionsTakeTheFreeKeysInFileOrder) {
    // Keys taken here and there: the imported records fill the gaps in order.
    Globals::sessions->RemoveAll();
    for (const char* key : {"1001", "1002", "1004", "1100"}) Globals::sessions->Set(key, Session(key));
    auto exported = std::make_shared<fw::Dictionary>();
    for (int i = 0; i < 200; ++i) exported->Set(std::to_string(5000 + i), Session("s" + std::to_string(i)));
    ASSERT_TRUE(SessionExport::WriteExportFile(exported, file));
    EXPECT_EQ(SessionImport::ReadExportFile(file), 200);
    ASSERT_EQ(Globals::sessions->Count(), 204);
    std::vector<std::string> expected;
    for (std::int64_t key = 1000; expected.size() < 200; ++key) {
        if (key == 1001 || key == 1002 || key == 1004 || key == 1100) continue;
        expected.push_back(std::to_string(key));
    }
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Label(expected[i]), "s" + std::to_string(i));
}

// The work of an import with its save, and of the list brought up to date,
// grows in proportion to the sessions: ten times as many, into a table ten
// times as large, take about ten times the steps (fw::Steps), not a hundred
// (as a scan of the table, or of the sessions adopted, for each record would).
TEST_F(SessionImportTest, AnImportWithItsSaveAndTheListTakesStepsInProportionToTheSessions) {
    std::vector<double> steps;
    for (const int count : {2'000, 20'000}) {
        SCOPED_TRACE(count);
        PresentSessions(count);
        auto exported = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < count; ++i) exported->Set(std::to_string(50'000 + i), Session("imported " + std::to_string(i), {"0", "9"}));
        ASSERT_TRUE(SessionExport::WriteExportFile(exported, file));
        Globals::AllSessionsExpanded = true;
        std::shared_ptr<fw::Window> window;
        const auto list = OpenList(window);
        list->Load();
        Globals::SavePrefs();
        ASSERT_EQ(list->ListCount(), 2 + count);

        const std::uint64_t before = fw::Steps::Total();
        EXPECT_EQ(SessionImport::ReadExportFile(file), count);
        list->Load();
        Globals::SavePrefs();
        steps.push_back(static_cast<double>(fw::Steps::Total() - before));

        EXPECT_EQ(list->ListCount(), 2 + 2 * count);
        EXPECT_EQ(prefs.KeysOnDisk("Sessions").size(), static_cast<std::size_t>(2 * count));
        window->Close();
    }
    EXPECT_LT(steps[1], 15 * steps[0]) << steps[0] << " steps for 2,000, " << steps[1] << " for 20,000";
    EXPECT_TRUE(sink.reports.empty());
}

// An import costs what it imports, whatever the table it goes into: the
// same import into a table of 2,000 sessions and into one of 20,000 (the
// list open on the group the imported sessions join, the save following the
// table, its file written by the writer thread) takes within 1.5 times the
// steps (fw::Steps) and the main thread's processor time of each other. Each
// size's time is the least of three rounds, the sizes taken in turn, so that
// what else the machine runs lengthens neither alone; the list inserts the
// imported rows and fills no folder afresh.
TEST_F(SessionImportTest, TheSameImportCostsTheSameIntoATableTenTimesAsLarge) {
    constexpr int kImported = 1'500;
    auto exported = std::make_shared<fw::Dictionary>();
    for (int i = 0; i < kImported; ++i) {
        exported->Set(std::to_string(50'000 + i), Session("imported " + std::to_string(i), {"0", "9"}));
    }
    ASSERT_TRUE(SessionExport::WriteExportFile(exported, file));
    const auto threadMs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    const std::vector<int> sizes{2'000, 20'000};
    std::vector<double> steps(sizes.size(), 0), leastMs(sizes.size(), 1e300);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t s = 0; s < sizes.size(); ++s) {
            SCOPED_TRACE(sizes[s]);
            PresentSessions(sizes[s], {});
            Globals::AllSessionsExpanded = false;
            Globals::groups->Value("0").AsObject<fw::Dictionary>()->Set("Expanded", "True");
            std::shared_ptr<fw::Window> window;
            const auto list = OpenList(window);
            list->Load();
            Globals::SavePrefs();
            // The table's keys known, as after a first New or Clone.
            Globals::SmallestFreeKey(*Globals::sessions, Globals::kFirstSessionKey);
            const SessionList::ChangeCounts counts = list->Counts();

            const std::uint64_t before = fw::Steps::Total();
            const double startMs = threadMs();
            EXPECT_EQ(SessionImport::ReadExportFile(file), kImported);
            list->Load();
            Globals::SavePrefsInBackground();
            leastMs[s] = std::min(leastMs[s], threadMs() - startMs);
            steps[s] = static_cast<double>(fw::Steps::Total() - before);
            Preferences::MyPref->WaitForBackgroundSaves();

            EXPECT_EQ(list->Counts().rebuilds, counts.rebuilds);
            EXPECT_EQ(list->Counts().foldersRefilled, counts.foldersRefilled);
            EXPECT_EQ(list->Counts().rowsAdded - counts.rowsAdded, kImported);
            EXPECT_EQ(list->ListCount(), 2 + kImported);
            EXPECT_EQ(prefs.KeysOnDisk("Sessions").size(), static_cast<std::size_t>(sizes[s] + kImported));
            window->Close();
        }
    }
    EXPECT_LT(steps[1], 1.5 * steps[0]) << steps[0] << " steps into 2,000, " << steps[1] << " into 20,000";
    EXPECT_LT(leastMs[1], 1.5 * leastMs[0]) << leastMs[0] << " ms into 2,000, " << leastMs[1] << " into 20,000";
    EXPECT_LT(leastMs[0], 1.5 * leastMs[1]) << leastMs[0] << " ms into 2,000, " << leastMs[1] << " into 20,000";
    EXPECT_TRUE(sink.reports.empty());
}

// An import of more sessions than the window held makes the list and the
// save read the whole table (fw::TableChanges::ManyAdditions), where a
// smaller one is followed as additions; both give the rows a list filled
// afresh gives and the file a full conversion writes, an edit made before
// the import among them.
TEST_F(SessionImportTest, ALargeImportAndASmallOneGiveTheListAndTheFileAFullReadGives) {
    const auto rows = [](SessionList& list) {
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < list.ListCount(); ++r) {
            out.push_back(std::to_string(list.RowDepth(r)) + " " + list.Cell(r, 0) + " " + list.Cell(r, 1) +
                          (list.IsFolderRow(r) && list.Expanded(r) ? " open" : ""));
        }
        return out;
    };
    constexpr int kPresent = 2000;
    for (const int imported : {10, 3000}) {
        SCOPED_TRACE(imported);
        Globals::sessions = std::make_shared<fw::Dictionary>();
        for (int n = 0; n < kPresent; ++n) {
            Globals::sessions->Set(std::to_string(1000 + 2 * n), Session("present " + std::to_string(n % 700), {"0"}));
        }
        auto exported = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < imported; ++i) {
            exported->Set(std::to_string(50'000 + i), Session("imported " + std::to_string(i % 900), {"0", "9"}));
        }
        ASSERT_TRUE(SessionExport::WriteExportFile(exported, file));
        Globals::AllSessionsExpanded = true;
        Globals::groups->Value("0").AsObject<fw::Dictionary>()->Set("Expanded", "True");
        std::shared_ptr<fw::Window> window;
        const auto list = OpenList(window);
        list->Load();
        Globals::SavePrefs();
        const std::int64_t rebuilds = list->Counts().rebuilds;

        Globals::sessions->Value("1010").AsObject<fw::Dictionary>()->Set("SessionLabel", "aaa edited");
        EXPECT_EQ(SessionImport::ReadExportFile(file), imported);
        list->Load();
        Globals::SavePrefs();

        EXPECT_EQ(list->Counts().rebuilds - rebuilds, imported > kPresent ? 1 : 0);
        ASSERT_EQ(list->ListCount(), 2 + 2 * (kPresent + imported));
        std::shared_ptr<fw::Window> otherWindow;
        const auto afresh = OpenList(otherWindow);
        afresh->Load();
        EXPECT_EQ(rows(*list), rows(*afresh));
        EXPECT_EQ(list->Cell(1, 0), "aaa edited");
        EXPECT_EQ(fw::WritePropertyList(*prefs.OnDisk("Sessions")),
                  fw::WritePropertyList(*Globals::StoredForm(*Globals::sessions)));
        otherWindow->Close();
        window->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
