#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/CanvasTesting.h"
#include "common/FrameworkTesting.h"
#include "common/Pictures.h"
#include "common/Testing.h"
#include "common/UnwritableSessions.h"
#include "platform/core/Dictionary.h"
#include "platform/core/DisplayLabel.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/CheckBox.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/Menu.h"
#include "sessions/CommandLines.h"
#include "sessions/Globals.h"
#include "sessions/PrefsTesting.h"
#include "windows/SessionListBox.h"

namespace {

fw::DictionaryRef Group(const std::string& label, std::optional<bool> expanded = std::nullopt) {
    auto record = std::make_shared<fw::Dictionary>();
    record->Set(std::string(Globals::Keys::Label), label);
    if (expanded) record->Set(std::string(Globals::Keys::Expanded), *expanded ? "True" : "False");
    return record;
}

fw::DictionaryRef Session(const std::string& label, const std::vector<std::string>& groups) {
    auto record = std::make_shared<fw::Dictionary>();
    record->Set(std::string(Globals::Keys::SessionLabel), label);
    record->Set(std::string(Globals::Keys::Protocol), "SSH");
    record->Set(std::string(Globals::Keys::Address), label + ".example.org");
    auto memberships = std::make_shared<fw::Dictionary>();
    for (const auto& g : groups) memberships->Set(g, "True");
    record->Set(std::string(Globals::Keys::Groups), memberships);
    return record;
}

class SessionListBoxTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = std::make_shared<fw::Dictionary>();
        Globals::AllSessionsExpanded = false;
        SessionListServices::UpdateStatusMenu = [this] { ++statusMenuUpdates; };
        SessionListServices::PreferencesWindow = nullptr;
    }
    void TearDown() override {
        SessionListServices::UpdateStatusMenu = nullptr;
        SessionListServices::PreferencesWindow = nullptr;
        if (list) list->CloseEvent = nullptr;
        list.reset();
        FrameworkTest::TearDown();
    }

    void OpenList() { list = NewList(window); }

    // A list as the sessions window has it, in a window of its own.
    static std::shared_ptr<SessionList> NewList(std::shared_ptr<fw::Window>& window) {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 330, 400);
        auto list = std::make_shared<SessionList>();
        list->setNativeHost(canvas_testing::TransientHost());
        list->setColumnCount(2);
        list->setColumnWidths("100%,0");
        list->setHierarchical(true);
        list->setSelectionType(1);
        list->setCellSelectionMode(false);
        list->setHasHeading(false);
        list->setChildrenPersist(false);
        list->Place(window, "SessionListBox", {0, 0, 300, 357});
        window->Open();
        if (!list->IsOpen()) list->handle_openEvent();
        return list;
    }

    // Each row as "<depth><text>|<key>|<tag>", with "+" after an open
    // folder and "*" after a selected row; then the selected index and the
    // scroll position.
    static std::vector<std::string> State(SessionList& shown) {
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < shown.ListCount(); ++r) {
            out.push_back(std::string(static_cast<std::size_t>(shown.RowDepth(r)), ' ') + shown.Cell(r, 0) + "|" +
                          shown.Cell(r, 1) + "|" + shown.RowTag(r).ToString() +
                          (shown.IsFolderRow(r) && shown.Expanded(r) ? "+" : "") + (shown.Selected(r) ? "*" : ""));
        }
        out.push_back("index " + std::to_string(shown.ListIndex()));
        out.push_back("scroll " + std::to_string(shown.ScrollPosition()) + " at " +
                      std::to_string(shown.ScrollPositionY()));
        return out;
    }

    // Each row as "<depth><text>|<key>|<tag>".
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < list->ListCount(); ++r) {
            out.push_back(std::string(static_cast<std::size_t>(list->RowDepth(r)), ' ') + list->Cell(r, 0) + "|" +
                          list->Cell(r, 1) + "|" + list->RowTag(r).ToString());
        }
        return out;
    }
    std::int64_t RowOf(const std::string& text) {
        for (std::int64_t r = 0; r < list->ListCount(); ++r) {
            if (list->Cell(r, 0) == text) return r;
        }
        return -1;
    }

    fw::ScopedVirtualScheduler clock;
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<SessionList> list;
    int statusMenuUpdates = 0;
};

TEST_F(SessionListBoxTest, EmptyTablesGiveTheOneAllSessionsFolder) {
    OpenList();
    list->Load();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"All Sessions|All Sessions|Group"}));
    EXPECT_EQ(statusMenuUpdates, 1);
    list->setExpanded(0, true);
    EXPECT_EQ(list->ListCount(), 1);
    EXPECT_TRUE(Globals::AllSessionsExpanded);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionListBoxTest, LoadSortsFoldersAndSessionsAndRestoresOpenFolders) {
    Globals::groups->Set("0", Group("Servers", true));
    Globals::groups->Set("1", Group("Lab"));
    Globals::groups->Set("2", Group("Admin", true));
    Globals::sessions->Set("1000", Session("web", {"0"}));
    Globals::sessions->Set("1001", Session("db", {"0", "2"}));
    Globals::sessions->Set("1002", Session("printer", {"1"}));
    Globals::AllSessionsExpanded = true;
    OpenList();
    list->Load();
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Admin|2|Group", " db|1001|Session",
                          "All Sessions|All Sessions|Group", " db|1001|Session", " printer|1002|Session",
                          " web|1000|Session",
                          "Lab|1|Group",
                          "Servers|0|Group", " db|1001|Session", " web|1000|Session"}));
    // Every row of a session carries the table's own record.
    const fw::DictionaryRef db = Globals::sessions->Lookup("1001").AsObject<fw::Dictionary>();
    for (std::int64_t r : {1, 3, 8}) EXPECT_EQ(list->CellTag(r, 1).AsObject<fw::Dictionary>(), db) << r;
    EXPECT_TRUE(sink.reports.empty());
}

// A folder of more sessions than the list puts into the grid at once opens
// with every session's row in its sorted place, each under the folder
// carrying its record, the rows at the blocks' seams included; a session
// added afterwards, between two blocks, goes to its place; closing and
// opening again gives the same rows.
TEST_F(SessionListBoxTest, AFolderOfManySessionsOpensWithEveryRowInItsPlace) {
    constexpr int kSessions = 9000;
    const auto label = [](int i) {
        std::string digits = std::to_string(i);
        return "host " + std::string(5 - digits.size(), '0') + digits;
    };
    Globals::groups->Set("0", Group("Servers", true));
    // Put in the table in an order other than the labels'.
    for (int k = 0; k < kSessions; ++k) {
        const int i = (k * 7919) % kSessions;
        Globals::sessions->Set(std::to_string(100000 + i), Session(label(i), i % 2 == 0 ? std::vector<std::string>{"0"}
                                                                                        : std::vector<std::string>{}));
    }
    Globals::AllSessionsExpanded = true;
    OpenList();
    list->Load();
    std::vector<std::string> expected{"All Sessions|All Sessions|Group"};
    for (int i = 0; i < kSessions; ++i) expected.push_back(" " + label(i) + "|" + std::to_string(100000 + i) + "|Session");
    expected.push_back("Servers|0|Group");
    for (int i = 0; i < kSessions; i += 2) expected.push_back(" " + label(i) + "|" + std::to_string(100000 + i) + "|Session");
    ASSERT_EQ(Rows(), expected);
    const std::int64_t servers = kSessions + 1;
    for (const std::int64_t row : {std::int64_t{1}, std::int64_t{4096}, std::int64_t{4097}, std::int64_t{8192},
                                   std::int64_t{8193}, std::int64_t{kSessions}}) {
        SCOPED_TRACE(row);
        const auto record = Globals::sessions->Lookup(list->Cell(row, 1)).AsObject<fw::Dictionary>();
        EXPECT_EQ(list->CellTag(row, 1).AsObject<fw::Dictionary>(), record);
    }
    EXPECT_EQ(list->CellTag(servers + 4097, 1).AsObject<fw::Dictionary>(),
              Globals::sessions->Lookup(std::to_string(100000 + 2 * 4096)).AsObject<fw::Dictionary>());

    Globals::sessions->Set("999999", Session(label(4095) + "a", {}));
    list->Load();
    expected.insert(expected.begin() + 4097, " " + label(4095) + "a|999999|Session");
    EXPECT_EQ(Rows(), expected);
    list->setExpanded(0, false);
    list->setExpanded(0, true);
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(sink.reports.empty());
}

// A folder's rows are handed to the grid without their texts: the grid
// reads a row's label and key from the list when it first needs them, so
// the rows never shown keep none, and every reader of a row's text still
// gets the right one: Copy, the accessible face, the key lookups, a sort,
// and a row whose session changed before it was ever shown.
TEST_F(SessionListBoxTest, ARowNeverShownGivesItsTextsToEveryReaderAndFollowsItsSession) {
    constexpr int kSessions = 3000;
    const auto label = [](int i) {
        std::string digits = std::to_string(i);
        return "host " + std::string(5 - digits.size(), '0') + digits;
    };
    for (int i = 0; i < kSessions; ++i) Globals::sessions->Set(std::to_string(100000 + i), Session(label(i), {}));
    Globals::AllSessionsExpanded = true;
    OpenList();
    list->Load();
    clock.AdvanceMs(100);
    ASSERT_EQ(list->ListCount(), kSessions + 1);
    const auto store = list->DataSource();
    // Only the rows shown (some tens) have read their texts.
    EXPECT_GT(store->UnreadTextCount(), static_cast<std::size_t>(2 * kSessions - 200));

    // Copy of a row never shown.
    list->setListIndex(2501);
    fw::Clipboard::setText("");
    EXPECT_TRUE(list->HandleMenuCommand("EditCopy"));
    EXPECT_EQ(fw::Clipboard::Text(), label(2500) + "\t" + std::to_string(102500));
    // The accessible face of a row never shown.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(list->NativeWidget());
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->tableInterface(), nullptr);
    QAccessibleInterface* cell = grid->tableInterface()->cellAt(2801, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), label(2800));
    // The list's own lookup by key.
    EXPECT_EQ(list->SessionRow(0, std::to_string(102900)), 2901);

    // Sessions relabelled and removed before their rows were ever read.
    const auto record = [](int i) { return Globals::sessions->Lookup(std::to_string(100000 + i)).AsObject<fw::Dictionary>(); };
    record(2700)->Set(std::string(Globals::Keys::SessionLabel), "HOST 02700");  // the same place
    record(2600)->Set(std::string(Globals::Keys::SessionLabel), "zz last");      // to the end
    Globals::sessions->Remove(fw::Variant(std::to_string(102650)));
    list->Load();
    std::vector<std::string> expected{"All Sessions|All Sessions|Group"};
    for (int i = 0; i < kSessions; ++i) {
        if (i == 2600 || i == 2650) continue;
        expected.push_back(" " + (i == 2700 ? std::string("HOST 02700") : label(i)) + "|" + std::to_string(100000 + i) +
                           "|Session");
    }
    expected.push_back(" zz last|102600|Session");
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(store->UnreadTextCount(), 0u);

    // Rows read afresh after a close and an open, and after a full rebuild.
    list->setExpanded(0, false);
    list->setExpanded(0, true);
    EXPECT_GT(store->UnreadTextCount(), static_cast<std::size_t>(2 * kSessions - 200));
    EXPECT_EQ(Rows(), expected);
    Globals::groups->Set("0", Group("Servers", false));
    list->Load();
    expected.insert(expected.end(), "Servers|0|Group");
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(sink.reports.empty());
}

// Opening a folder touches none of its sessions' records: a row's tag and
// its key's cell tag (the session's record) are the list's, read when asked;
// closing it lets go of none either.
TEST_F(SessionListBoxTest, AFolderOpensWithoutTakingItsSessionsRecords) {
    constexpr int kSessions = 5000;
    for (int i = 0; i < kSessions; ++i) Globals::sessions->Set(std::to_string(100000 + i), Session("host " + std::to_string(i), {}));
    const auto record = [](int i) { return Globals::sessions->Lookup(std::to_string(100000 + i)).AsObject<fw::Dictionary>(); };
    OpenList();
    list->Load();
    ASSERT_EQ(list->ListCount(), 1);
    const long before = record(4321).use_count();  // the table's and the list's
    list->setExpanded(0, true);
    ASSERT_EQ(list->ListCount(), kSessions + 1);
    const auto store = list->DataSource();
    EXPECT_EQ(store->SourceCellTagCount(), static_cast<std::size_t>(kSessions));
    EXPECT_EQ(store->SourceRowTagCount(), static_cast<std::size_t>(kSessions));
    EXPECT_EQ(record(4321).use_count(), before);
    const std::int64_t row = list->SessionRow(0, "104321");
    ASSERT_GT(row, 0);
    EXPECT_EQ(list->CellTag(row, 1).AsObject<fw::Dictionary>(), record(4321));
    EXPECT_EQ(list->RowTag(row).ToString(), SessionList::kSessionTag);
    EXPECT_TRUE(list->CellTag(row, 0).IsNil());
    EXPECT_EQ(record(4321).use_count(), before);
    list->setExpanded(0, false);
    EXPECT_EQ(store->SourceCellTagCount(), 0u);
    EXPECT_EQ(record(4321).use_count(), before);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionListBoxTest, OpeningAndClosingKeepTheStateInTheTables) {
    Globals::groups->Set("0", Group("Servers"));
    Globals::groups->Set("1", Group("Lab", false));
    Globals::sessions->Set("1000", Session("web", {"0"}));
    OpenList();
    list->Load();
    list->setExpanded(RowOf("Servers"), true);
    EXPECT_EQ(Globals::groups->Lookup("0").AsObject<fw::Dictionary>()->Lookup("Expanded").AsBoolean(), true);
    EXPECT_FALSE(Globals::AllSessionsExpanded);

    list->setExpanded(RowOf("All Sessions"), true);
    EXPECT_TRUE(Globals::AllSessionsExpanded);
    list->Load();
    EXPECT_EQ(list->ListCount(), 5);

    list->Collapse(RowOf("Servers"));
    EXPECT_EQ(Globals::ReadBoolean(Globals::groups->Lookup("0").AsObject<fw::Dictionary>()->Lookup("Expanded")), false);
    list->Collapse(RowOf("All Sessions"));
    EXPECT_FALSE(Globals::AllSessionsExpanded);
    // A group without the entry is left without it.
    Globals::groups->Set("2", Group("Misc"));
    list->Load();
    list->HandleCollapseRow(RowOf("Misc"));
    EXPECT_FALSE(Globals::groups->Lookup("2").AsObject<fw::Dictionary>()->HasKey("Expanded"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"All Sessions|All Sessions|Group", "Lab|1|Group", "Misc|2|Group",
                                                "Servers|0|Group"}));
}

TEST_F(SessionListBoxTest, AGroupLabelledAllSessionsListsEverySessionAndKeepsItsOwnState) {
    Globals::groups->Set("0", Group("all sessions"));
    Globals::sessions->Set("1000", Session("web", {}));
    auto loose = std::make_shared<fw::Dictionary>();
    loose->Set(std::string(Globals::Keys::SessionLabel), "loose");
    loose->Set(std::string(Globals::Keys::Groups), "not a dictionary");
    Globals::sessions->Set("1001", loose);
    OpenList();
    list->Load();
    std::int64_t group = -1;
    for (std::int64_t r = 0; r < list->ListCount(); ++r) {
        if (list->Cell(r, 1) == "0") group = r;
    }
    ASSERT_GE(group, 0);
    list->setExpanded(group, true);
    EXPECT_EQ(list->ListCount(), 4);
    EXPECT_FALSE(Globals::AllSessionsExpanded);
    EXPECT_TRUE(Globals::ReadFlag(Globals::groups->Lookup("0").AsObject<fw::Dictionary>(), "Expanded"));
}

TEST_F(SessionListBoxTest, SessionsOutsideEveryGroupStandOnlyUnderAllSessions) {
    Globals::groups->Set("0", Group("Servers", true));
    Globals::sessions->Set("1000", Session("web", {}));
    auto loose = std::make_shared<fw::Dictionary>();
    loose->Set(std::string(Globals::Keys::SessionLabel), "loose");
    Globals::sessions->Set("1001", loose);
    Globals::AllSessionsExpanded = true;
    OpenList();
    list->Load();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"All Sessions|All Sessions|Group", " loose|1001|Session",
                                                " web|1000|Session", "Servers|0|Group"}));
}

// A change of the tables, as an action of the sessions window makes it.
struct TableChange {
    std::string name;
    std::function<void()> apply;
};

TEST_F(SessionListBoxTest, EachChangeLeavesTheListAsAFullReloadGivesIt) {
    // Labels that repeat (equal when folded too), so that rows with equal
    // labels stand together in every folder.
    const std::vector<std::string> labels = {"alpha", "Beta", "ALPHA", "gamma", "beta", "alpha", "delta", "Gamma"};
    const auto fill = [&] {
        Globals::groups = std::make_shared<fw::Dictionary>();
        Globals::groups->Set("0", Group("Servers", true));
        Globals::groups->Set("1", Group("Lab", false));
        Globals::groups->Set("2", Group("Admin", true));
        Globals::sessions = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < 60; ++i) {
            std::vector<std::string> groups{std::to_string(i % 3)};
            if (i % 7 == 0) groups.push_back("0");
            Globals::sessions->Set(std::to_string(1000 + i), Session(labels[i % labels.size()], groups));
        }
        // A session as one read from the preferences file is: a lazy deep
        // copy of the stored record, whose nested records are copied when
        // first handed out.
        Globals::sessions->Set("1011", Session("beta", {"2"})->LazyDeepCopy());
        Globals::AllSessionsExpanded = true;
    };
    const auto record = [](const std::string& key) { return Globals::sessions->Value(key).AsObject<fw::Dictionary>(); };
    const auto memberships = [&](const std::string& key) {
        return record(key)->Value(std::string(Globals::Keys::Groups)).AsObject<fw::Dictionary>();
    };
    const std::vector<TableChange> changes = {
        {"New", [] { Globals::sessions->Set("2000", Session("Untitled", {})); }},
        {"New with a label shown already", [] { Globals::sessions->Set("2000", Session("alpha", {})); }},
        {"Clone", [&] { Globals::sessions->Set("2000", fw::DeepCopy(*record("1005"))); }},
        {"Delete",
         [] {
             Globals::sessions->Remove("1003");
             Globals::sessions->Remove("1021");
         }},
        {"rename to an equal label", [&] { record("1001")->Set(std::string(Globals::Keys::SessionLabel), "Alpha"); }},
        {"rename of the last session to an equal label",
         [&] { record("1059")->Set(std::string(Globals::Keys::SessionLabel), "beta"); }},
        {"group toggled on", [&] { memberships("1004")->Set("0", "True"); }},
        {"group toggled off", [&] { memberships("1014")->Remove("0"); }},
        {"import",
         [] {
             for (int i = 0; i < 10; ++i) {
                 const std::string group = std::to_string(i % 3);
                 Globals::sessions->Set(std::to_string(3000 + i), Session(i % 2 == 0 ? "gamma" : "imported", {group}));
             }
         }},
        {"a session replaced by another record under its key", [] { Globals::sessions->Set("1002", Session("ALPHA", {"2"})); }},
        {"New in an open group", [] { Globals::sessions->Set("2000", Session("beta", {"0"})); }},
        {"New in every group", [] { Globals::sessions->Set("2000", Session("Gamma", {"0", "1", "2"})); }},
        {"rename moving the row", [&] { record("1003")->Set(std::string(Globals::Keys::SessionLabel), "zeta"); }},
        {"rename of a session in two groups moving its rows",
         [&] { record("1007")->Set(std::string(Globals::Keys::SessionLabel), "Aardvark"); }},
        {"rename changing only the letters' case",
         [&] { record("1000")->Set(std::string(Globals::Keys::SessionLabel), "ALPHA"); }},
        {"labels equal only when folded",
         [] {
             Globals::sessions->Set("2000", Session("Éclair", {"2"}));
             Globals::sessions->Set("2001", Session("éclair", {"0"}));
             Globals::sessions->Set("2002", Session("straße", {}));
             Globals::sessions->Set("2003", Session("STRASSE", {}));
         }},
        {"import of many",
         [] {
             for (int i = 0; i < 150; ++i) {
                 Globals::sessions->Set(std::to_string(4000 + i), Session(i % 3 == 0 ? "alpha" : "imported", {std::to_string(i % 3)}));
             }
         }},
        {"delete of many",
         [] {
             // Every other session, those that further steps change excepted.
             for (int i = 0; i < 60; i += 2) {
                 if (i != 6) Globals::sessions->Remove(std::to_string(1000 + i));
             }
         }},
        {"a session put in two more groups",
         [&] {
             memberships("1008")->Set("0", "True");
             memberships("1008")->Set("1", "True");
         }},
        {"a session's record moved to another key", [&] {
             const auto moved = record("1004");
             Globals::sessions->Remove("1004");
             Globals::sessions->Set("2000", moved);
         }},
        {"two sessions' records exchanged", [&] {
             const auto first = record("1001");
             const auto second = record("1009");
             Globals::sessions->Set("1001", second);
             Globals::sessions->Set("1009", first);
         }},
        {"a session removed and its key added again", [] {
             Globals::sessions->Remove("1005");
             Globals::sessions->Set("1005", Session("alpha", {"0"}));
         }},
        {"a group toggled on a session read from the file", [&] { memberships("1011")->Set("0", "True"); }},
        {"a group toggled off a session read from the file", [&] { memberships("1011")->Remove("2"); }},
        {"a session's groups replaced by a record changed afterwards", [&] {
             auto groups = std::make_shared<fw::Dictionary>();
             record("1012")->Set(std::string(Globals::Keys::Groups), groups);
             groups->Set("1", "True");
             groups->Set("0", "True");
         }},
        {"a record held by an editor relabelled after it moved to another key", [&] {
             const auto held = record("1013");
             Globals::sessions->Remove("1013");
             Globals::sessions->Set("2000", held);
             held->Set(std::string(Globals::Keys::SessionLabel), "zulu");
         }},
        {"memberships shared by two sessions changed", [&] {
             const auto shared = memberships("1016");
             record("1017")->Set(std::string(Globals::Keys::Groups), shared);
             shared->Set("0", "True");
         }},
        {"a closed group opened",
         [] { Globals::groups->Value("1").AsObject<fw::Dictionary>()->Set(std::string(Globals::Keys::Expanded), "True"); }},
        {"an open group closed, a session added to it",
         [] {
             Globals::groups->Value("0").AsObject<fw::Dictionary>()->Set(std::string(Globals::Keys::Expanded), "False");
             Globals::sessions->Set("2000", Session("alpha", {"0"}));
         }},
    };
    // A session of an open group, shown twice, relabelled and labelled back;
    // a fill with nothing changed.
    const TableChange relabelShownTwice{"a session shown in two folders relabelled",
                                        [&] { record("1006")->Set(std::string(Globals::Keys::SessionLabel), "Beta"); }};
    const TableChange labelBack{"and labelled back",
                                [&] { record("1006")->Set(std::string(Globals::Keys::SessionLabel), "delta"); }};
    const TableChange nothing{"nothing changed", [] {}};
    // Folders closed and opened again after a change, sessions changed
    // while a folder is closed.
    const auto openGroup = [](const std::string& key, bool open) {
        Globals::groups->Value(key).AsObject<fw::Dictionary>()->Set(std::string(Globals::Keys::Expanded),
                                                                     open ? "True" : "False");
    };
    const TableChange closeServers{"Servers closed", [&] { openGroup("0", false); }};
    const TableChange addedWhileClosed{"sessions added and relabelled while Servers is closed", [&] {
                                           Globals::sessions->Set("2100", Session("delta", {"0"}));
                                           record("1015")->Set(std::string(Globals::Keys::SessionLabel), "omega");
                                       }};
    const TableChange openServers{"Servers opened again", [&] { openGroup("0", true); }};
    const TableChange closeAll{"All Sessions closed", [] { Globals::AllSessionsExpanded = false; }};
    const TableChange openAll{"All Sessions opened again", [] { Globals::AllSessionsExpanded = true; }};
    for (const TableChange& change : changes) {
        for (const std::int64_t selected : {std::int64_t{9}, std::int64_t{40}}) {
            SCOPED_TRACE(change.name + ", row " + std::to_string(selected) + " selected");
            fill();
            OpenList();
            list->Load();
            clock.AdvanceMs(100);  // laid out
            list->setScrollPosition(5);
            clock.AdvanceMs(1000);  // the scroll ran
            list->setListIndex(selected);
            const std::int64_t scroll = list->ScrollPosition();
            ASSERT_EQ(list->ListIndex(), selected);
            ASSERT_GT(scroll, 0);
            // The change, then further changes of the list it left.
            const std::vector<TableChange> steps = {change,   relabelShownTwice, labelBack,  closeServers, addedWhileClosed,
                                                    openServers, closeAll,       openAll,    nothing};
            for (const TableChange& step : steps) {
                SCOPED_TRACE(step.name);
                const double scrolledY = list->ScrollPositionY();
                const std::int64_t index = list->ListIndex();
                step.apply();
                list->Load();
                std::vector<std::string> atOnce = State(*list);
                atOnce.pop_back();  // the scroll position follows the layout
                clock.AdvanceMs(1000);
                // The same tables in a new list: every row added afresh, then
                // the same scroll position and the row at the same index selected.
                std::shared_ptr<fw::Window> otherWindow;
                const auto reloaded = NewList(otherWindow);
                reloaded->Load();
                clock.AdvanceMs(100);
                reloaded->setScrollPositionY(scrolledY);
                clock.AdvanceMs(1000);
                reloaded->setListIndex(index < reloaded->ListCount() ? index : -1);
                clock.AdvanceMs(1000);
                const std::vector<std::string> expected = State(*reloaded);
                const std::vector<std::string> settled = State(*list);
                EXPECT_EQ(settled.back(), expected.back());  // the scroll position
                EXPECT_EQ(settled, expected);
                EXPECT_EQ(atOnce, std::vector<std::string>(expected.begin(), expected.end() - 1));
                otherWindow->Close();
            }
            EXPECT_EQ(list->Counts().rebuilds, 1);  // the first fill alone
            window->Close();
        }
    }
    EXPECT_TRUE(sink.reports.empty());
}

// A value of the session table that is no record (a damaged file's) is
// listed under "All Sessions" without a label, as a full reload lists it,
// and the list goes on following the changes around it; the row of a
// session is found under its open folder.
TEST_F(SessionListBoxTest, AValueThatIsNoRecordIsListedAndTheRowsStillFollowTheTables) {
    Globals::groups->Set("0", Group("Servers", true));
    Globals::sessions->Set("1000", Session("web", {"0"}));
    Globals::sessions->Set("1001", fw::Variant("not a record"));
    Globals::sessions->Set("1002", Session("db", {"0"}));
    Globals::AllSessionsExpanded = true;
    OpenList();
    list->Load();
    const std::vector<std::string> listed{"All Sessions|All Sessions|Group", " |1001|Session", " db|1002|Session",
                                          " web|1000|Session", "Servers|0|Group", " db|1002|Session",
                                          " web|1000|Session"};
    EXPECT_EQ(Rows(), listed);
    EXPECT_EQ(list->SessionRow(0, "1002"), 2);
    EXPECT_EQ(list->SessionRow(4, "1000"), 6);
    EXPECT_EQ(list->SessionRow(4, "1001"), -1);
    EXPECT_EQ(list->SessionRow(1, "1000"), -1) << "not a folder";
    Globals::sessions->Set("1003", Session("mail", {}));
    Globals::sessions->Remove("1000");
    list->Load();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"All Sessions|All Sessions|Group", " |1001|Session", " db|1002|Session",
                                                " mail|1003|Session", "Servers|0|Group", " db|1002|Session"}));
    Globals::sessions->Remove("1001");
    list->Load();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"All Sessions|All Sessions|Group", " db|1002|Session",
                                                " mail|1003|Session", "Servers|0|Group", " db|1002|Session"}));
    EXPECT_EQ(list->SessionRow(list->AllSessionsRow(), "1003"), 2);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionListBoxTest, TheSelectionIsRestoredByPosition) {
    Globals::groups->Set("0", Group("B"));
    Globals::groups->Set("1", Group("C"));
    Globals::groups->Set("2", Group("D"));
    OpenList();
    list->Load();
    list->setListIndex(2);
    Globals::groups->Set("3", Group("A"));
    list->Load();
    EXPECT_EQ(list->ListIndex(), 2);
    EXPECT_EQ(list->Cell(2, 0), "B");

    list->setListIndex(4);
    Globals::groups->Remove("3");
    Globals::groups->Remove("2");
    list->Load();
    EXPECT_EQ(list->ListIndex(), -1);
}

TEST_F(SessionListBoxTest, EditingCommandsCopyAndSelectAllButNeverCutOrPaste) {
    Globals::groups->Set("0", Group("Servers", true));
    Globals::sessions->Set("1000", Session("web", {"0"}));
    OpenList();
    list->Load();
    list->setListIndex(RowOf("web"));
    const auto before = Rows();

    fw::Clipboard::setText("A row\t1001");
    EXPECT_TRUE(list->HandleMenuCommand("EditPaste"));
    EXPECT_TRUE(list->HandleMenuCommand("EditCut"));
    EXPECT_EQ(Rows(), before);

    fw::Clipboard::setText("");
    EXPECT_TRUE(list->HandleMenuCommand("EditCopy"));
    EXPECT_EQ(fw::Clipboard::Text(), "web\t1000");
    EXPECT_TRUE(list->HandleMenuCommand("EditSelectAll"));
    EXPECT_EQ(list->SelCount(), list->ListCount());

    auto bar = fw::MenuBar::Create();
    auto edit = bar->AddItem("Edit");
    for (const char* name : {"EditCut", "EditCopy", "EditPaste", "EditSelectAll"}) {
        auto item = edit->AddItem(name);
        item->setName(name);
    }
    list->EnableStandardMenuItems(*bar);
    EXPECT_FALSE(bar->Find("EditCut")->Enabled());
    EXPECT_FALSE(bar->Find("EditPaste")->Enabled());
    EXPECT_TRUE(bar->Find("EditCopy")->Enabled());
    EXPECT_TRUE(bar->Find("EditSelectAll")->Enabled());
}

TEST_F(SessionListBoxTest, TheGridsDoubleClickBecomesTheListsOwn) {
    OpenList();
    int heard = 0;
    list->DoubleClickEvent = [&] { ++heard; };
    EXPECT_FALSE(list->DoubleClick(3, 4));
    EXPECT_EQ(heard, 1);
}

// ---- the wheel ----

// One notch of a line-based wheel scrolls the desktop's lines of rows, three
// as Qt's item views do, whatever the length of the list; a touchpad's pixel
// delta scrolls its pixels.
TEST_F(SessionListBoxTest, AWheelNotchScrollsThreeRowsInAListOfAnyLength) {
    ASSERT_EQ(QApplication::wheelScrollLines(), 3);
    for (const int sessions : {30, 300, 50000}) {
        SCOPED_TRACE(sessions);
        Globals::sessions = std::make_shared<fw::Dictionary>();
        for (int i = 0; i < sessions; ++i) Globals::sessions->Set(std::to_string(1000 + i), Session("s" + std::to_string(i), {}));
        Globals::AllSessionsExpanded = true;
        OpenList();
        list->Load();
        ASSERT_EQ(list->ListCount(), sessions + 1);
        QApplication::processEvents();
        const double row = static_cast<double>(list->RowHeight(1));
        ASSERT_GT(row, 0);
        QWidget* view = list->NativeWidget();
        const auto wheel = [&](QPoint pixels, QPoint angle) {
            const QPointF at(50, 50);
            QWheelEvent e(at, view->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
            QApplication::sendEvent(view, &e);
            for (int i = 0; i < 10; ++i) clock.AdvanceMs(100);
        };
        wheel(QPoint(), QPoint(0, -120));
        EXPECT_DOUBLE_EQ(list->ScrollPositionY(), 3 * row);
        wheel(QPoint(), QPoint(0, -240));
        EXPECT_DOUBLE_EQ(list->ScrollPositionY(), 9 * row);
        wheel(QPoint(), QPoint(0, 120));
        EXPECT_DOUBLE_EQ(list->ScrollPositionY(), 6 * row);
        wheel(QPoint(0, -7), QPoint(0, -56));
        EXPECT_DOUBLE_EQ(list->ScrollPositionY(), 6 * row + 7);
        list->CloseEvent = nullptr;
        window->Close();
        list.reset();
        window.reset();
    }
    EXPECT_TRUE(sink.reports.empty());
}

// ---- painting ----

class SessionListPaintTest : public SessionListBoxTest {
protected:
    void Stripes(bool on) {
        prefsWindow = std::make_shared<fw::Window>(fw::Window::Frame::Document, 200, 100);
        auto box = fw::Add<fw::CheckBox>(prefsWindow, "StripeListBackground", {10, 10, 150, 20}, "Stripes");
        box->setValue(on);
        SessionListServices::PreferencesWindow = [this] { return prefsWindow; };
    }
    std::shared_ptr<fw::Window> prefsWindow;
};

TEST_F(SessionListPaintTest, SystemColoursLeaveTheBackgroundToTheGrid) {
    OpenList();
    list->Load();
    list->setUsesSystemColors(true);
    fw::RecordingGraphics g(300, 20);
    EXPECT_FALSE(list->HandleCellBackgroundPaint(g, 0, 0));
    EXPECT_TRUE(g.Calls().empty());
}

TEST_F(SessionListPaintTest, StripesFollowTheDisplayIndex) {
    Stripes(true);
    Globals::groups->Set("0", Group("Servers"));
    OpenList();
    list->Load();
    list->setUsesSystemColors(false);
    list->setListIndex(-1);
    for (std::int64_t row : {0, 1}) {
        fw::RecordingGraphics g(300, 20);
        EXPECT_TRUE(list->HandleCellBackgroundPaint(g, row, 0));
        std::vector<std::string> lines;
        for (const auto& call : g.Calls()) {
            if (call.name == "FillRect" || call.name == "DrawLine") lines.push_back(call.ToStringWithColor());
        }
        if (row == 0) {
            EXPECT_EQ(lines, (std::vector<std::string>{"FillRect 0 0 300 20 &h00FFFFFF", "FillRect 0 0 300 20 &h00F2F4F7",
                                                       "DrawLine 0 0 300 0 &h00F7F9FC",
                                                       "DrawLine 0 19 300 19 &h00E8EAED"}));
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{"FillRect 0 0 300 20 &h00FFFFFF", "FillRect 0 0 300 20 &h00FAFAFA",
                                                       "DrawLine 0 0 300 0 &h00FEFEFE",
                                                       "DrawLine 0 19 300 19 &h00EDEDED"}));
        }
    }
    Stripes(false);
    fw::RecordingGraphics plain(300, 20);
    EXPECT_TRUE(list->HandleCellBackgroundPaint(plain, 0, 0));
    EXPECT_EQ(plain.Lines("FillRect").size(), 1u);
    // A selected row is the grid's.
    list->setListIndex(0);
    fw::RecordingGraphics selected(300, 20);
    EXPECT_FALSE(list->HandleCellBackgroundPaint(selected, 0, 0));
}

// The stripes read their setting as the tray's menu reads its own: a mixed
// box is on, as a checked one is.
TEST_F(SessionListPaintTest, StripesReadTheirSettingAsTheTrayMenuDoes) {
    prefsWindow = std::make_shared<fw::Window>(fw::Window::Frame::Document, 200, 100);
    auto stripes = fw::Add<fw::CheckBox>(prefsWindow, "StripeListBackground", {10, 10, 150, 20}, "Stripes");
    auto tray = fw::Add<fw::CheckBox>(prefsWindow, "ShowStatusMenu", {10, 40, 150, 20}, "Show");
    SessionListServices::PreferencesWindow = [this] { return prefsWindow; };
    for (const std::int64_t state : {fw::CheckBox::Unchecked, fw::CheckBox::Checked, fw::CheckBox::Indeterminate}) {
        SCOPED_TRACE(state);
        stripes->setState(state);
        tray->setState(state);
        EXPECT_EQ(SessionListServices::StripeListBackground(), state != fw::CheckBox::Unchecked);
        EXPECT_EQ(SessionListServices::SettingOn("ShowStatusMenu"), state != fw::CheckBox::Unchecked);
    }
    EXPECT_FALSE(SessionListServices::SettingOn("UseCustomWindowColors")) << "no such control";
}

// Without stripes or system colours the rows are drawn in the palette's
// base and text colours, so a dark palette gives dark rows with light text.
TEST_F(SessionListPaintTest, PlainRowsTakeThePalettesBaseAndText) {
    Stripes(false);
    Globals::AllSessionsExpanded = true;
    Globals::sessions->Set("1000", Session("web", {}));
    OpenList();
    list->Load();
    list->setUsesSystemColors(false);
    list->setListIndex(-1);
    const QPalette previous = QApplication::palette();
    for (const QPalette& palette : {fw::SystemColors::LightPalette(), fw::SystemColors::DarkPalette()}) {
        QApplication::setPalette(palette);
        fw::RecordingGraphics background(300, 20);
        EXPECT_TRUE(list->HandleCellBackgroundPaint(background, 1, 0));
        ASSERT_FALSE(background.Calls().empty());
        EXPECT_EQ(background.Calls().back().foreColor, fw::Color::FromQColor(palette.color(QPalette::Base)));
        fw::RecordingGraphics text(300, 20);
        EXPECT_TRUE(list->HandleCellTextPaint(text, 1, 0, 20, 14));
        for (const auto& call : text.Calls()) {
            if (call.name == "DrawString") {
                EXPECT_EQ(call.foreColor, fw::Color::FromQColor(palette.color(QPalette::Text))) << call.text;
            }
        }
    }
    QApplication::setPalette(previous);
}

TEST_F(SessionListPaintTest, ASessionRowShowsItsLabelAndItsCommandLineAtTheRight) {
    Globals::AllSessionsExpanded = true;
    Globals::sessions->Set("1000", Session("web", {}));
    OpenList();
    list->Load();
    ASSERT_EQ(list->ListCount(), 2);
    const std::string cmd = TerminalAccess::DictToCommand(Globals::sessions->Lookup("1000").AsObject<fw::Dictionary>());
    ASSERT_FALSE(cmd.empty());

    fw::RecordingGraphics g(300, 20);
    EXPECT_TRUE(list->HandleCellTextPaint(g, 1, 0, 20, 14));
    const auto texts = g.Lines("DrawString");
    ASSERT_EQ(g.Calls().size() >= 2, true);
    std::vector<fw::GraphicsCall> draws;
    for (const auto& call : g.Calls()) {
        if (call.name == "DrawString") draws.push_back(call);
    }
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].text, "web");
    EXPECT_EQ(draws[0].textSize, 13);
    EXPECT_EQ(draws[0].numbers[0], 20);
    EXPECT_EQ(draws[0].numbers[1], 13);
    EXPECT_EQ(draws[1].text, cmd);
    EXPECT_EQ(draws[1].textSize, 9);
    fw::RecordingGraphics m(300, 20);
    m.SetTextUnit(fw::TextUnit::Pixel);
    m.SetTextSize(9);
    EXPECT_EQ(draws[1].numbers[0], std::trunc(300 - (m.StringWidth(cmd) + 12)));

    // At 2 pixels a point (the grid hands the cell's graphics in pixels,
    // scaled by 2) the command still stands at the cell's right, in points.
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        fw::RecordingGraphics scaled(300 * scale, 20 * scale);
        scaled.SetScaleX(scale);
        scaled.SetScaleY(scale);
        EXPECT_TRUE(list->HandleCellTextPaint(scaled, 1, 0, 20, 14));
        std::vector<fw::GraphicsCall> shown;
        for (const auto& call : scaled.Calls()) {
            if (call.name == "DrawString") shown.push_back(call);
        }
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].text, cmd);
        EXPECT_EQ(shown[1].numbers[0], draws[1].numbers[0]) << "the command leaves the cell";
        EXPECT_EQ(shown[1].numbers[1], draws[1].numbers[1]);
    }

    // A folder row draws its own text; column 1 is the grid's.
    fw::RecordingGraphics folder(300, 20);
    EXPECT_TRUE(list->HandleCellTextPaint(folder, 0, 0, 20, 14));
    ASSERT_EQ(folder.Lines("DrawString").size(), 1u);
    EXPECT_FALSE(list->HandleCellTextPaint(folder, 0, 1, 20, 14));
    // A session that is gone from the table is drawn by the grid.
    Globals::sessions->Remove("1000");
    fw::RecordingGraphics gone(300, 20);
    EXPECT_FALSE(list->HandleCellTextPaint(gone, 1, 0, 20, 14));
}

// The command line drawn for a session follows its record: changed in place
// or replaced, the row shows the new command line at its next paint.
TEST_F(SessionListPaintTest, TheCommandLineDrawnFollowsChangesOfTheRecord) {
    Globals::AllSessionsExpanded = true;
    Globals::sessions->Set("1000", Session("web", {}));
    OpenList();
    list->Load();
    const auto drawnCommand = [&] {
        fw::RecordingGraphics g(600, 20);
        EXPECT_TRUE(list->HandleCellTextPaint(g, 1, 0, 20, 14));
        const auto calls = g.Calls();
        std::vector<std::string> drawn;
        for (const auto& call : calls) {
            if (call.name == "DrawString") drawn.push_back(call.text);
        }
        return drawn.size() == 2 ? drawn[1] : std::string();
    };
    const auto expected = [] {
        return TerminalAccess::DictToCommand(Globals::sessions->Lookup("1000").AsObject<fw::Dictionary>());
    };
    EXPECT_EQ(drawnCommand(), expected());
    EXPECT_EQ(drawnCommand(), expected());
    auto record = Globals::sessions->Lookup("1000").AsObject<fw::Dictionary>();
    record->Set(std::string(Globals::Keys::Address), "db.example.org");
    EXPECT_NE(drawnCommand().find("db.example.org"), std::string::npos) << drawnCommand();
    EXPECT_EQ(drawnCommand(), expected());
    Globals::sessions->Set("1000", Session("mail", {}));
    EXPECT_NE(drawnCommand().find("mail.example.org"), std::string::npos) << drawnCommand();
    record->Set(std::string(Globals::Keys::Address), std::string("\x01") + "bad");
    Globals::sessions->Set("1000", record);
    EXPECT_EQ(drawnCommand(), SessionList::kNotLaunchable);
}

// Labels with line breaks, control characters and a right-to-left override,
// of a group and of a session: each is drawn on one line (a line break would
// start a second line over the next row), control characters visible, the
// label isolated so that its override cannot reach the command line.
TEST_F(SessionListPaintTest, LabelsAreDrawnOnOneLineWithTheirControlsShownAndIsolated) {
    testing_support::RecordingErrorSink sink;
    const std::vector<std::string> labels = {"first line\nsecond line", "cr\rlf\r\nend", "a\x01" "b\x1b[31m\a",
                                             "\u202Egpj.exe", "para\u2029graph\u2028line"};
    Globals::AllSessionsExpanded = true;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        Globals::groups->Set(std::to_string(i), Group(labels[i]));
        Globals::sessions->Set(std::to_string(1000 + i), Session(labels[i], {}));
    }
    OpenList();
    list->Load();
    std::size_t drawn = 0;
    for (std::int64_t row = 0; row < list->ListCount(); ++row) {
        const std::string text = list->Cell(row, 0);
        if (std::find(labels.begin(), labels.end(), text) == labels.end()) continue;
        SCOPED_TRACE(text);
        fw::RecordingGraphics g(300, 20);
        EXPECT_TRUE(list->HandleCellTextPaint(g, row, 0, 20, 14));
        std::vector<fw::GraphicsCall> draws;
        for (const auto& call : g.Calls()) {
            if (call.name == "DrawString") draws.push_back(call);
        }
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws[0].text, fw::DisplayLabel(text));
        EXPECT_EQ(draws[0].text.find_first_of("\r\n\x01\x1b\a"), std::string::npos);
        EXPECT_EQ(draws[0].text.rfind("\u2068", 0), 0u) << "not isolated";
        ++drawn;
    }
    EXPECT_EQ(drawn, 2 * labels.size());  // each group row and each session row
    // Drawn for real, a group's label with a line break leaves the rows
    // below it alone: its ink stays within its own line. (A session row's
    // command line is placed by the cell's height, so the group row, which
    // draws its label alone, is the one measured.)
    for (std::int64_t row = 0; row < list->ListCount(); ++row) {
        if (list->Cell(row, 0) != labels[0] || !list->IsFolderRow(row)) continue;
        SCOPED_TRACE(row);
        fw::RecordingGraphics g(300, 60, true);
        ASSERT_TRUE(list->HandleCellTextPaint(g, row, 0, 20, 14));
        int inkBelow = 0;
        for (int y = 20; y < 60; ++y) {
            for (int x = 0; x < 300; ++x) inkBelow += g.Picture()->Pixel(x, y).Alpha() != 255 ? 1 : 0;
        }
        EXPECT_EQ(inkBelow, 0);
    }
    EXPECT_TRUE(sink.reports.empty());
}

// A label of ten megabytes, of a group and of a session (whose command line
// is as long), is drawn by its beginning shortened with "…" to the cell,
// and what drawing it costs follows what the cell shows: the text laid out
// and the lines drawn are those of the label's first few kilobytes.
TEST_F(SessionListPaintTest, ATenMegabyteLabelIsDrawnByItsBeginningShortenedToTheCell) {
    std::string huge;
    while (huge.size() < 10'000'000) huge += "Production database ";
    const std::string beginning = huge.substr(0, 16'000);
    Globals::AllSessionsExpanded = true;
    const auto drawRows = [&](const std::string& label) {
        Globals::groups->Set("0", Group(label, true));
        Globals::sessions->Set("1000", Session(label, {"0"}));
        if (!list) OpenList();
        list->Load();
        std::vector<std::pair<std::int64_t, std::vector<std::string>>> rows;
        for (std::int64_t row = 0; row < list->ListCount(); ++row) {
            if (list->Cell(row, 0) != label) continue;
            fw::RecordingGraphics g(300, 20);
            EXPECT_TRUE(list->HandleCellTextPaint(g, row, 0, 20, 14));
            std::vector<std::string> drawn;
            for (const auto& call : g.Calls()) {
                if (call.name == "DrawString") drawn.push_back(call.text);
            }
            rows.emplace_back(g.MeasuredCharacters(), drawn);
        }
        return rows;
    };
    const auto hugeRows = drawRows(huge);
    const auto beginningRows = drawRows(beginning);
    ASSERT_EQ(hugeRows.size(), 3u);  // the group's row, and its session under it and under All Sessions
    EXPECT_EQ(hugeRows, beginningRows);
    fw::RecordingGraphics m(300, 20);
    m.SetTextUnit(fw::TextUnit::Pixel);
    m.SetTextSize(13);
    for (const auto& [measured, drawn] : hugeRows) {
        EXPECT_LT(measured, 10'000) << "more than what a cell shows was laid out";
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].rfind("Production database", 0), 0u) << drawn[0];
        EXPECT_GE(drawn[0].size(), 3u);
        EXPECT_EQ(drawn[0].substr(drawn[0].size() - 3), "…") << drawn[0];
        EXPECT_LE(m.StringWidth(drawn[0]), 300 - 20) << "the label runs past the cell";
        EXPECT_EQ(drawn.size(), 1u) << "no room is left for the command line";
    }

    // The list drawn for real: the rows of the ten-megabyte label are those
    // of its beginning, pixel for pixel, hold a line of text (not a smear of
    // glyphs over the whole row) and leave the rows below them alone.
    const auto picture = [&](const std::string& label) {
        drawRows(label);
        QApplication::processEvents();
        return list->NativeWidget()->grab().toImage();
    };
    const QImage hugeImage = picture(huge);
    ASSERT_FALSE(hugeImage.isNull());
    EXPECT_TRUE(testing_support::SavePicture(hugeImage, "session-list-ten-megabyte-label.png"));
    EXPECT_EQ(hugeImage, picture(beginning));
    const int rowHeight = static_cast<int>(list->RowHeight(0));
    ASSERT_GT(rowHeight, 0);
    const int labelRows = static_cast<int>(list->ListCount());  // All Sessions and the rows of the label
    const int dark = testing_support::DarkPixels(hugeImage, QRect(0, 0, hugeImage.width(), rowHeight * labelRows));
    EXPECT_GT(dark, 50) << "the labels are not drawn";
    EXPECT_LT(dark, hugeImage.width() * rowHeight * labelRows / 4) << "the rows are smeared";
    EXPECT_EQ(testing_support::DarkPixels(hugeImage, QRect(0, rowHeight * labelRows, hugeImage.width(),
                                                           hugeImage.height() - rowHeight * labelRows)),
              0)
        << "the labels reach past their rows";
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front().location << ": " << sink.reports.front().message;
}

// A right-to-left override in one value of the command line (a forwarding
// cell) reverses nothing: it ends where it stands, inside the value's
// isolate, and the words after it (the login and the address) are drawn
// outside that isolate, also when the line is shortened, whose ellipsis
// stands after the last isolate.
TEST_F(SessionListPaintTest, AnOverrideInAValueReversesNothingOfTheCommandAfterIt) {
    Globals::AllSessionsExpanded = true;
    auto record = Session("tunnel", {});
    record->Set(std::string(Globals::Keys::Address), "127.0.0.1");
    record->Set(std::string(Globals::Keys::Login), "user");
    record->Set(std::string(Globals::Keys::Forwarding), "L\t80\u202Egpj.exe\t8080\tlocalhost\t80");
    Globals::sessions->Set("1000", record);
    OpenList();
    list->Load();
    ASSERT_EQ(list->ListCount(), 2);
    const std::string line = TerminalAccess::DictToCommand(record);
    ASSERT_NE(line.find("\u202E"), std::string::npos) << line;
    // Each override or isolate opened lies inside one isolate closed before
    // the text that follows it.
    const auto checkIsolated = [](const std::string& shown) {
        const QString text = QString::fromStdString(shown);
        int depth = 0;
        for (const QChar c : text) {
            if (c == QChar(0x2068)) ++depth;
            if (c == QChar(0x2069)) --depth;
            if (c == QChar(0x202E)) {
                EXPECT_GT(depth, 0) << shown;
            }
            if (c == QChar(0x202C)) {
                EXPECT_GT(depth, 0) << shown;
            }
            EXPECT_GE(depth, 0) << shown;
        }
        EXPECT_EQ(depth, 0) << shown;
    };
    for (const double width : {900.0, 150.0}) {
        SCOPED_TRACE(width);
        fw::RecordingGraphics g(width, 20);
        EXPECT_TRUE(list->HandleCellTextPaint(g, 1, 0, 20, 14));
        std::vector<std::string> draws;
        for (const auto& call : g.Calls()) {
            if (call.name == "DrawString") draws.push_back(call.text);
        }
        ASSERT_EQ(draws.size(), 2u);
        const std::string& shown = draws[1];
        checkIsolated(shown);
        if (width > 500) {
            EXPECT_EQ(shown, fw::DisplayCommandLine(line));
            // The override is shown, not followed: nothing of the value after it is reversed.
            EXPECT_NE(shown.find("\uFFFDgpj.exe'\u2069:8080:localhost:80 user@127.0.0.1"), std::string::npos)
                << shown;
            EXPECT_EQ(shown.find("\u202E"), std::string::npos) << shown;
        } else {
            EXPECT_TRUE(shown.ends_with("\u2069\u2026")) << shown;
        }
    }
    EXPECT_TRUE(sink.reports.empty());
}

namespace {

// `text` drawn on one line in a font of fixed width, left to right as the
// list draws: two texts drawn alike are drawn in the same visual order.
QImage DrawnLine(const std::string& text) {
    QImage image(1200, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 11));
    painter.setPen(Qt::black);
    painter.drawText(QPointF(2, 17), QString::fromStdString(text));
    return image;
}

}  // namespace

// What a row draws reads in the order that runs: the label and the command
// line as the list draws them, drawn, against the visual order expected,
// written out left to right. Marks in a command turn no value right to left;
// an override in a label reverses the label's own text after it and nothing
// beyond the label; an override or a zero-width character inside an address
// or a login shows.
TEST_F(SessionListPaintTest, WhatARowDrawsReadsInTheOrderThatRuns) {
    struct Case {
        const char* name;
        std::string label;
        std::vector<std::pair<std::string, std::string>> values;  // record entries besides the label
        std::string labelDrawn;                                     // the label's visual order, then " after"
        std::string commandDrawn;                                   // the command's visual order
    };
    const std::string r = "\uFFFD";
    const std::vector<Case> cases = {
        {"marks in a custom command", "marks",
         {{"Protocol", "Custom Command"}, {"CustomCommand", "echo \u200Fone \u061Ctwo; exit"}}, "marks after",
         "echo " + r + "one " + r + "two; exit"},
        {"an override in a label", "bidi label a\u202Eb c", {{"Protocol", "SSH"}, {"Address", "host"}},
         "bidi label ac b after", "ssh host"},
        {"an override inside an address", "spoof", {{"Protocol", "SSH"}, {"Address", "ho\u202Est.example"}},
         "spoof after", "ssh 'ho" + r + "st.example'"},
        {"an override and a zero-width space inside a login", "login",
         {{"Protocol", "SSH"}, {"Login", "ro\u202Eo\u200Bt"}, {"Address", "host"}}, "login after",
         "ssh 'ro" + r + "o" + r + "t'@host"},
        {"an isolate opened in a forwarding cell", "tunnel",
         {{"Protocol", "SSH"}, {"Forwarding", "L\t\u2067a\t8080\tb\t80"}, {"Address", "host"}}, "tunnel after",
         "ssh -L '" + r + "a':8080:b:80 host"},
    };
    Globals::AllSessionsExpanded = true;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto record = std::make_shared<fw::Dictionary>();
        record->Set(std::string(Globals::Keys::SessionLabel), cases[i].label);
        for (const auto& [key, value] : cases[i].values) record->Set(key, value);
        Globals::sessions->Set(std::to_string(1000 + i), record);
    }
    OpenList();
    list->Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t row = -1;
        for (std::int64_t r2 = 0; r2 < list->ListCount(); ++r2) {
            if (list->Cell(r2, 0) == c.label) row = r2;
        }
        ASSERT_GE(row, 0);
        fw::RecordingGraphics g(1200, 20);
        ASSERT_TRUE(list->HandleCellTextPaint(g, row, 0, 20, 14));
        std::vector<std::string> draws;
        for (const auto& call : g.Calls()) {
            if (call.name == "DrawString") draws.push_back(call.text);
        }
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_TRUE(DrawnLine(draws[0] + " after") == DrawnLine(c.labelDrawn)) << draws[0];
        EXPECT_TRUE(DrawnLine(draws[1]) == DrawnLine(c.commandDrawn)) << draws[1];
        // What is shown of the command (its formatting characters seen) stays
        // inside a narrow cell: it is placed and shortened as it is drawn.
        for (const double width : {230.0, 150.0}) {
            fw::RecordingGraphics narrow(width, 20);
            ASSERT_TRUE(list->HandleCellTextPaint(narrow, row, 0, 20, 14));
            for (const auto& call : narrow.Calls()) {
                if (call.name != "DrawString" || call.textSize >= 13) continue;
                fw::RecordingGraphics measure(width, 20);
                measure.SetTextUnit(fw::TextUnit::Pixel);
                measure.SetTextSize(call.textSize);
                // (The room is counted from 8 points right of the label, the
                // command placed 10 points right of it.)
                EXPECT_LE(call.numbers[0] + measure.StringWidth(call.text), width + 2) << call.text;
            }
        }
    }
    EXPECT_TRUE(sink.reports.empty());
}

// A stored session whose values make no command line (a control character
// in any field that goes into one) is listed with its label and "cannot be
// launched" where its command would be; painting it reports nothing, so the
// application goes on.
TEST_F(SessionListPaintTest, ASessionWhoseCommandCannotBeMadeIsListedAsNotLaunchable) {
    testing_support::RecordingErrorSink sink;
    Globals::AllSessionsExpanded = true;
    const auto sessions = testing_support::UnwritableSessions();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        Globals::sessions->Set(std::to_string(1000 + i), sessions[i].record);
    }
    OpenList();
    list->Load();
    ASSERT_EQ(list->ListCount(), static_cast<std::int64_t>(sessions.size()) + 1);
    for (std::int64_t row = 1; row < list->ListCount(); ++row) {
        SCOPED_TRACE(list->Cell(row, 0));
        fw::RecordingGraphics g(600, 20);
        EXPECT_TRUE(list->HandleCellTextPaint(g, row, 0, 20, 14));
        const auto draws = g.Lines("DrawString");
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_NE(draws[1].find(SessionList::kNotLaunchable), std::string::npos) << draws[1];
    }
    // The whole window's paint, as at start.
    window->setWidth(600);
    QApplication::processEvents();
    EXPECT_FALSE(list->NativeWidget()->grab().isNull());
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front().location << ": " << sink.reports.front().message;
}

// A session whose forwarding row lacks what ssh needs to forward is listed
// as not launchable too, beside a sound one.
TEST_F(SessionListPaintTest, ASessionWithAnIncompleteForwardingRowIsListedAsNotLaunchable) {
    testing_support::RecordingErrorSink sink;
    Globals::AllSessionsExpanded = true;
    const auto ssh = [](const char* label, const char* forwarding) {
        auto record = std::make_shared<fw::Dictionary>();
        record->Set(std::string(Globals::Keys::SessionLabel), label);
        record->Set(std::string(Globals::Keys::Protocol), "SSH");
        record->Set(std::string(Globals::Keys::Address), "host");
        record->Set(std::string(Globals::Keys::Login), "operator");
        record->Set(std::string(Globals::Keys::Forwarding), forwarding);
        return record;
    };
    Globals::sessions->Set("1000", ssh("A tunnel", "L\tlocalhost\t8080\tserver1\t80"));
    Globals::sessions->Set("1001", ssh("B type only", "L"));
    OpenList();
    list->Load();
    ASSERT_EQ(list->ListCount(), 3);
    const std::vector<std::string> shown = {"ssh -L localhost:8080:server1:80 operator@host", SessionList::kNotLaunchable};
    for (std::int64_t row = 1; row <= 2; ++row) {
        SCOPED_TRACE(list->Cell(row, 0));
        fw::RecordingGraphics g(600, 20);
        EXPECT_TRUE(list->HandleCellTextPaint(g, row, 0, 20, 14));
        const auto draws = g.Lines("DrawString");
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_NE(draws[1].find(shown[static_cast<std::size_t>(row - 1)]), std::string::npos) << draws[1];
    }
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
