// Collecting the sessions that the selected rows of the session list stand
// for, and their label order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Testing.h"
#include "grid/GridTesting.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "windows/SessionSelection.h"
#include "windows/SessionTablesTesting.h"

using namespace windows_testing;

namespace {

// Selects rows in a small session grid, runs SessionSelection::Collect on it, and checks the three
// results: the set of sessions, the tabbed flag and the group that supplies window bounds. The
// fixture fills the global session and group tables first, then adds rows that refer to them by
// key, so a test can change either side before collecting. Keys turns a result into plain strings
// in dictionary order, which lets the expectations cover order as well as content. The label order
// test at the end needs no grid and works on a dictionary of its own.
std::vector<std::string> Keys(const fw::Dictionary& dictionary) {
    std::vector<std::string> keys;
    for (const auto& key : dictionary.Keys()) keys.push_back(key.ToString());
    return keys;
}

// Rows 0 to 7 are All Sessions, Servers, web, db, Lab, router, Empty and alpha. The db session
// belongs to both Servers and Lab but has one row of its own, and alpha belongs to no group.
class SessionSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a third argument the group record gets no "Tabbed" entry at all, so Servers also
        // covers the missing value.
        tables.AddGroup("0", "Servers");
        tables.AddGroup("1", "Lab", 1);
        tables.AddGroup("2", "Empty", 1);
        tables.AddSession("1000", Session("web", {"0"}));
        tables.AddSession("1001", Session("db", {"0", "1"}));
        tables.AddSession("1002", Session("Alpha"));
        tables.AddSession("1003", Session("router", {"1"}));
        list = grid_testing::OpenGrid();
        SetUpSessionList(*list);
        all = AddFolderRow(*list, "All Sessions", "All Sessions");
        servers = AddFolderRow(*list, "Servers", "0");
        // AddSessionRow reads the label and record from Globals::sessions, so the sessions must be
        // in the table before their rows are added.
        web = AddSessionRow(*list, "1000");
        db = AddSessionRow(*list, "1001");
        lab = AddFolderRow(*list, "Lab", "1");
        router = AddSessionRow(*list, "1003");
        empty = AddFolderRow(*list, "Empty", "2");
        alpha = AddSessionRow(*list, "1002");
    }
    void Select(std::initializer_list<std::int64_t> rows) {
        for (std::int64_t row : rows) list->setSelected(row, true);
    }
    // Returns the table's own record, not a copy: comparisons with it test identity, and a Set
    // through it is seen by the next Collect.
    fw::DictionaryRef Group(const std::string& key) {
        return Globals::groups->Value(fw::Variant(key)).AsObject<fw::Dictionary>();
    }

    fw::ScopedVirtualScheduler clock;
    testing_support::RecordingErrorSink sink;
    ScopedTables tables;
    std::shared_ptr<grid_testing::TestGrid> list;

public:
    // Public because the case table forms pointers such as &SessionSelectionTest::all inside test
    // bodies, which are derived classes; C++ refuses that for protected members.
    std::int64_t all = 0, servers = 0, web = 0, db = 0, lab = 0, router = 0, empty = 0, alpha = 0;
};

TEST_F(SessionSelectionTest, NothingSelectedGivesNothing) {
    const auto selection = SessionSelection::Collect(*list);
    ASSERT_TRUE(selection.sessions);
    EXPECT_EQ(selection.sessions->Count(), 0);
    EXPECT_FALSE(selection.tabbed);
    EXPECT_FALSE(selection.boundsGroup);
}

TEST_F(SessionSelectionTest, EachSessionOnceAndTheTablesOwnRecords) {
    // db is reached through its own row, "Servers" and "Lab".
    Select({servers, db, lab, alpha});
    const auto selection = SessionSelection::Collect(*list);
    // Servers gives 1000 and 1001, the db row repeats 1001, Lab adds 1003 and alpha adds 1002. The
    // order is that of first appearance, not of the keys.
    EXPECT_EQ(Keys(*selection.sessions), (std::vector<std::string>{"1000", "1001", "1003", "1002"}));
    for (const auto& key : selection.sessions->Keys()) {
        EXPECT_EQ(selection.sessions->Value(key).AsObjectRef(), Globals::sessions->Value(key).AsObjectRef());
    }
    EXPECT_TRUE(selection.tabbed);
    // Servers and Lab are both selected; the later folder row wins.
    EXPECT_EQ(selection.boundsGroup, Group("1"));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionSelectionTest, FolderRowsDecideTabsAndBounds) {
    struct Case {
        const char* name;
        std::vector<std::int64_t SessionSelectionTest::*> rows;
        std::vector<std::string> keys;
        bool tabbed;
        const char* boundsGroup;  // nullptr: none
    };
    // In the second case Lab gives 1001 and 1003, router repeats 1003, and Empty adds no session
    // yet still supplies the bounds group as the last folder row.
    const std::vector<Case> cases = {
        {"all sessions alone", {&SessionSelectionTest::all}, {"1000", "1001", "1002", "1003"}, false, nullptr},
        {"tabbed then untabbed group keeps tabs, bounds from the last",
         {&SessionSelectionTest::lab, &SessionSelectionTest::router, &SessionSelectionTest::empty},
         {"1001", "1003"}, true, "2"},
        {"an untabbed group", {&SessionSelectionTest::servers}, {"1000", "1001"}, false, "0"},
        {"an empty tabbed group with a session row", {&SessionSelectionTest::empty, &SessionSelectionTest::alpha},
         {"1002"}, true, "2"},
        {"session rows alone", {&SessionSelectionTest::web, &SessionSelectionTest::alpha}, {"1000", "1002"}, false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one grid and setSelected adds to the selection, so rows left from the
        // previous case must be cleared first.
        for (std::int64_t row = 0; row < list->ListCount(); ++row) list->setSelected(row, false);
        for (auto member : c.rows) list->setSelected(this->*member, true);
        const auto selection = SessionSelection::Collect(*list);
        EXPECT_EQ(Keys(*selection.sessions), c.keys);
        EXPECT_EQ(selection.tabbed, c.tabbed);
        EXPECT_EQ(selection.boundsGroup, c.boundsGroup ? Group(c.boundsGroup) : nullptr);
    }
}

TEST_F(SessionSelectionTest, AllSessionsAfterAGroupClearsTheBoundsGroupButNotTabs) {
    // Display order decides: put "All Sessions" last.
    const std::int64_t lastAll = AddFolderRow(*list, "All Sessions", "All Sessions");
    Select({lab, lastAll});
    const auto selection = SessionSelection::Collect(*list);
    // Lab contributes 1001 and 1003, then All Sessions adds only 1000 and 1002, which makes four.
    EXPECT_EQ(selection.sessions->Count(), 4);
    EXPECT_TRUE(selection.tabbed);
    EXPECT_FALSE(selection.boundsGroup);
}

TEST_F(SessionSelectionTest, TabbedValuesReadAsIntegers) {
    struct Case {
        fw::Variant value;
        bool tabbed;
    };
    // Text is read as a number and true counts as set, while zero, a negative number, unreadable
    // text and an object all leave the group untabbed.
    const std::vector<Case> cases = {{fw::Variant("2"), true},  {fw::Variant("0"), false},
                                     {fw::Variant("abc"), false}, {fw::Variant(-1), false},
                                     {fw::Variant(true), true},    {fw::Variant(Record({{"x", 1}})), false}};
    Select({servers});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.IsObject() ? "object" : c.value.ToString());
        Group("0")->Set(fw::Variant("Tabbed"), c.value);
        EXPECT_EQ(SessionSelection::Collect(*list).tabbed, c.tabbed);
    }
}

TEST_F(SessionSelectionTest, ASessionRowWhoseKeyIsGoneIsAClearFailure) {
    Select({web, alpha});
    // The row still holds key 1002 and its record as a cell tag, so the expected exception shows
    // that Collect looks the key up in the table.
    Globals::sessions->Remove(fw::Variant("1002"));
    try {
        SessionSelection::Collect(*list);
        FAIL() << "no exception";
    } catch (const fw::KeyNotFoundException& e) {
        EXPECT_NE(std::string(e.what()).find("1002"), std::string::npos) << e.what();
    }
}

TEST_F(SessionSelectionTest, TheRowCountIsReadBeforeEveryRow) {
    // A selected row added at the end is reached, whatever the count was at the start.
    const std::int64_t added = AddSessionRow(*list, "1003");
    Select({added});
    EXPECT_EQ(Keys(*SessionSelection::Collect(*list).sessions), (std::vector<std::string>{"1003"}));
}

TEST(SessionLabelOrder, SortsByLabelIgnoringCaseAndKeepsTiesInOrder) {
    fw::Dictionary set;
    set.Set(fw::Variant("1000"), fw::Variant(Session("web")));
    set.Set(fw::Variant("1001"), fw::Variant(Session("Alpha")));
    set.Set(fw::Variant("1002"), fw::Variant(Record({{"Protocol", "SSH"}})));  // no label
    set.Set(fw::Variant("1003"), fw::Variant(Session("beta")));
    set.Set(fw::Variant("1004"), fw::Variant(Session("WEB")));
    set.Set(fw::Variant("1005"), fw::Variant(Session("alpha")));
    // The record without a label comes first. "Alpha" and "alpha" tie, as do "web" and "WEB", so
    // 1001 stays ahead of 1005 and 1000 ahead of 1004, as they were inserted.
    EXPECT_EQ(SessionSelection::KeysInLabelOrder(set),
              (std::vector<std::string>{"1002", "1001", "1005", "1003", "1000", "1004"}));
    EXPECT_TRUE(SessionSelection::KeysInLabelOrder(fw::Dictionary()).empty());
}

}  // namespace
