// The groups menu of the status-bar item: its shape from the tables, and the
// launches its items make in the real Terminal program.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "app/GroupsMenu.h"
#include "common/FrameworkTesting.h"
#include "common/RunningTerminal.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/LaunchTesting.h"
#include "sessions/Launcher.h"
#include "windows/WindowServices.h"

namespace {

using fw::TerminalSpecifier;

// Each call makes a new dictionary, so records built here are never shared between table entries.
fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// Builds a membership table in which the group's key is the entry's key and the value is just "1":
// Member({"0", "2"}) holds "0" and "2". An empty list gives an empty table, not a null one.
fw::DictionaryRef Member(std::initializer_list<const char*> groups) {
    auto record = std::make_shared<fw::Dictionary>();
    for (const char* key : groups) record->Set(fw::Variant(key), fw::Variant("1"));
    return record;
}

// The Custom Command protocol makes a launch run the given command itself, so the tests need no
// host to connect to. The groups are keys of the group table, not labels.
fw::DictionaryRef Session(const std::string& label, const std::string& command,
                          std::initializer_list<const char*> groups) {
    auto record = Rec({{"Protocol", "Custom Command"}, {"CustomCommand", command}, {"SessionLabel", label}});
    record->Set(fw::Variant("Groups"), fw::Variant(Member(groups)));
    return record;
}

// The menu's items as text lines, a submenu's items indented under their item.
std::vector<std::string> Shape(const fw::MenuItem& menu, const std::string& indent = "") {
    std::vector<std::string> lines;
    for (std::int64_t i = 0; i < menu.Count(); ++i) {
        const auto item = menu.Item(i);
        lines.push_back(indent + item->Text());
        // Depth first: an item's own line comes before those of its submenu, and each level adds
        // two spaces. An item whose Count is 0 adds no lines, which ends the recursion.
        for (const std::string& line : Shape(*item, indent + "  ")) lines.push_back(line);
    }
    return lines;
}

// The session and group tables are global, so each test starts with empty ones and leaves null
// behind. Whatever a test reports as an error lands in the sink and fails the test at the end,
// even when its own checks pass.
class GroupsMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = std::make_shared<fw::Dictionary>();
    }
    void TearDown() override {
        Globals::sessions = nullptr;
        Globals::groups = nullptr;
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(sink.reports.empty()) << sink.reports.front().location << ": " << sink.reports.front().message;
    }
    // As a member, the sink exists before SetUp and outlives TearDown, so it also records what
    // those two cause.
    testing_support::RecordingErrorSink sink;
};

TEST_F(GroupsMenuTest, GroupsWithSessionsAreTheTablesGroupsThatASessionNamesWhateverTheCase) {
    struct Case {
        std::string name;
        std::vector<std::vector<const char*>> sessions;  // each session's memberships
        // Keys in lower case, whatever their case in the group table: a membership "a" of the
        // group "A" is expected as "a".
        std::unordered_set<std::string> expected;
    };
    // In the second case the first two sessions already name all three groups, so the last two can
    // add nothing. In the third, "zz" matches no group and no session names "C", which leaves "a"
    // and "b".
    const std::vector<Case> cases = {
        {"no session", {}, {}},
        {"every group found by the first sessions", {{"a"}, {"B", "c"}, {"a"}, {"b"}}, {"a", "b", "c"}},
        {"a group no session names", {{"A"}, {"zz"}, {"a"}, {"B"}}, {"a", "b"}},
        {"a membership of a group that does not exist", {{"7"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case needs its own tables or it would see
        // the sessions of the case before.
        Globals::groups = std::make_shared<fw::Dictionary>();
        for (const char* key : {"A", "b", "C"}) Globals::groups->Set(key, Rec({{"Label", key}}));
        Globals::sessions = std::make_shared<fw::Dictionary>();
        int key = 1000;
        for (const auto& memberships : c.sessions) {
            auto record = Rec({{"SessionLabel", "s"}});
            auto groups = std::make_shared<fw::Dictionary>();
            for (const char* group : memberships) groups->Set(fw::Variant(group), fw::Variant("1"));
            record->Set(fw::Variant("Groups"), fw::Variant(groups));
            Globals::sessions->Set(fw::Variant(std::to_string(key++)), fw::Variant(record));
        }
        // An entry that is no dictionary must be passed over without an error and without changing
        // the result. In the first case it is the whole table.
        Globals::sessions->Set("2000", "not a record");
        EXPECT_EQ(GroupsWithSessions(), c.expected);
    }
}

// A loaded record is a lazy deep copy of its stored form: the pass reads its
// memberships where they are kept, handing out no copy of them.
TEST_F(GroupsMenuTest, GroupsWithSessionsCopiesNoLoadedRecordsMemberships) {
    Globals::groups->Set("A", Rec({{"Label", "A"}}));
    Globals::groups->Set("b", Rec({{"Label", "b"}}));
    std::vector<fw::DictionaryRef> records;
    for (const char* group : {"a", "B"}) {
        records.push_back(Session("s", "true", {group})->LazyDeepCopy());
        // The size is read after the push, so the keys are 1001 and 1002. The table and the vector
        // share the same record objects, which lets the loop below inspect what the call left in
        // them.
        Globals::sessions->Set(fw::Variant(std::to_string(1000 + records.size())), fw::Variant(records.back()));
    }
    EXPECT_EQ(GroupsWithSessions(), (std::unordered_set<std::string>{"a", "b"}));
    for (const fw::DictionaryRef& record : records) {
        std::vector<const fw::Dictionary*> nested;
        record->NestedDictionaries(nested);
        EXPECT_TRUE(nested.empty());
    }
}

TEST_F(GroupsMenuTest, EmptyTablesGiveTheFourFixedEntries) {
    const auto menu = GroupsMenu::Create();
    EXPECT_EQ(Shape(*menu), (std::vector<std::string>{"Show Sessions Window", "Show Groups Window", "-",
                                                      "All Sessions"}));
    // The fixed entries take indexes 0 to 3, so the first group is item 4, the index used by the
    // tests below.
    EXPECT_EQ(menu->myItems.size(), 4u);
}

TEST_F(GroupsMenuTest, GroupsListTheirSessionsByLabelWithALaunchItem) {
    Globals::groups->Set("0", Rec({{"Label", "Servers"}}));
    // A group without sessions still gets its title, but neither a launch item nor a separator.
    Globals::groups->Set("1", Rec({{"Label", "Nobody"}}));
    Globals::groups->Set("2", Rec({{"Tabbed", "1"}}));  // no label: an empty title
    Globals::sessions->Set("1000", Session("web", "true", {"0"}));
    Globals::sessions->Set("1001", Session("db", "true", {"0", "2"}));
    // The capital letter shows that sorting ignores case: "Mail" is expected between "db" and
    // "web", while byte order would put it first.
    Globals::sessions->Set("1002", Session("Mail", "true", {"0"}));
    Globals::sessions->Set("1003", Session("alone", "true", {"7"}));  // a group that does not exist
    const auto menu = GroupsMenu::Create();
    EXPECT_EQ(Shape(*menu), (std::vector<std::string>{
                                "Show Sessions Window", "Show Groups Window", "-",
                                "All Sessions", "  alone", "  db", "  Mail", "  web",
                                "Servers", "  Launch Group", "  -", "  db", "  Mail", "  web",
                                "Nobody",
                                "", "  Launch Group", "  -", "  db"}));
    // The items hold the table's own records, and the launch item its group.
    const auto servers = std::dynamic_pointer_cast<GroupMenuItem>(menu->myItems[4]);
    ASSERT_NE(servers, nullptr);
    // Five items: the launch item, the separator and three sessions. The first session is
    // therefore at index 2.
    ASSERT_EQ(servers->Submenu()->myItems.size(), 5u);
    const auto launch = std::dynamic_pointer_cast<LaunchGroupMenuItem>(servers->Submenu()->myItems[0]);
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->myID, "0");
    EXPECT_FALSE(launch->tabbed);
    const auto db = std::dynamic_pointer_cast<SessionMenuItem>(servers->Submenu()->myItems[2]);
    ASSERT_NE(db, nullptr);
    // Compares pointers, not contents. Sharing the record is what lets a later edit of the session
    // reach the menu item.
    EXPECT_EQ(db->myDict, Globals::sessions->Value("1001").AsObject<fw::Dictionary>());
    const auto unnamed = std::dynamic_pointer_cast<GroupMenuItem>(menu->myItems[6]);
    // Groups "0", "1" and "2" are items 4, 5 and 6. "Tabbed" set to "1" reads as true here, while
    // its absence in "Servers" reads as false above.
    EXPECT_TRUE(std::dynamic_pointer_cast<LaunchGroupMenuItem>(unnamed->Submenu()->myItems[0])->tabbed);
}

TEST_F(GroupsMenuTest, ShowItemsOpenTheirWindows) {
    int groupEditors = 0;
    const auto saved = WindowServices::ShowGroupEditor;
    // The global hook is swapped for a counter so that no real window opens. The lambda refers to
    // a local variable, so the saved function must be back in place before the test returns; the
    // checks in between are non-fatal for that reason to hold.
    WindowServices::ShowGroupEditor = [&] { ++groupEditors; };
    const auto menu = GroupsMenu::Create();
    EXPECT_TRUE(fw::App::DispatchMenuItem(menu->myItems[1]));
    EXPECT_EQ(groupEditors, 1);
    WindowServices::ShowGroupEditor = saved;
}

// Adds a running Terminal to the menu fixture. The list of terminal infos is global too, so it is
// cleared on both sides of a test.
class GroupsMenuLaunch : public GroupsMenuTest {
protected:
    void SetUp() override {
        GroupsMenuTest::SetUp();
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(terminal.Ok()) << "the Terminal did not start";
        Globals::myTermInfos.clear();
    }
    void TearDown() override {
        Globals::myTermInfos.clear();
        EXPECT_TRUE(terminal.Quit());
        GroupsMenuTest::TearDown();
    }
    // The item at the index must be a group item: 3 is "All Sessions", 4 the first group. An index
    // past the end throws.
    std::shared_ptr<GroupMenu> Submenu(const GroupsMenu& menu, std::size_t index) {
        return std::dynamic_pointer_cast<GroupMenuItem>(menu.myItems.at(index))->Submenu();
    }
    // Must be declared before the options, which are initialized from it and destroyed before it.
    testing_support::RunningTerminal terminal;
    testing_support::ScopedScriptOptions options{terminal.ClientOptions()};
};

TEST_F(GroupsMenuLaunch, ATabbedGroupOpensItsSessionsAsTabsInLabelOrder) {
    Globals::groups->Set("0", Rec({{"Label", "Pair"}, {"Tabbed", "1"}}));
    // The shell does the sum, so "BEE2" can come only from running the command, not from the
    // command line being echoed. The label "b" has the lower key, so finding "a" in the first tab
    // proves order by label, not by key.
    Globals::sessions->Set("1000", Session("b", "echo BEE$((1+1))", {"0"}));
    Globals::sessions->Set("1001", Session("a", "echo AYE$((0+1))", {"0"}));
    const auto menu = GroupsMenu::Create();
    const auto before = terminal.Client().Windows().size();
    EXPECT_TRUE(fw::App::DispatchMenuItem(Submenu(*menu, 4)->myItems[0]));
    // Waits for the launches to finish; the window and its tabs can be examined only after this.
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    const std::string id = TerminalAccess::TabbedWindowID();
    // Fatal, because stoll throws on an empty string.
    ASSERT_NE(id, "");
    const auto window = TerminalSpecifier::WindowId(std::stoll(id));
    ASSERT_EQ(terminal.Client().Count(TerminalSpecifier::TabsOf(window)), 2);
    EXPECT_EQ(terminal.Client().CustomTitle(TerminalSpecifier::Tab(1, window)), "a");
    EXPECT_EQ(terminal.Client().CustomTitle(TerminalSpecifier::Tab(2, window)), "b");
    EXPECT_NE(terminal.WaitForText(TerminalSpecifier::Tab(1, window), "AYE1").find("AYE1"), std::string::npos);
    EXPECT_NE(terminal.WaitForText(TerminalSpecifier::Tab(2, window), "BEE2").find("BEE2"), std::string::npos);
    // Both tabs together account for a single new window.
    EXPECT_EQ(terminal.Client().Windows().size(), before + 1);
}

TEST_F(GroupsMenuLaunch, AnUntabbedGroupAndASessionItemOpenAWindowEach) {
    Globals::groups->Set("0", Rec({{"Label", "Loose"}}));
    Globals::sessions->Set("1000", Session("one", "echo ONE", {"0"}));
    Globals::sessions->Set("1001", Session("two", "echo TWO", {"0"}));
    const auto menu = GroupsMenu::Create();
    const auto before = terminal.Client().Windows().size();
    EXPECT_TRUE(fw::App::DispatchMenuItem(Submenu(*menu, 4)->myItems[0]));
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    // The group has no "Tabbed" entry, so its two sessions make two windows.
    EXPECT_EQ(terminal.Client().Windows().size(), before + 2);
    // A session edited after the menu was built launches with its new values.
    Globals::sessions->Value("1000").AsObject<fw::Dictionary>()->Set("CustomCommand", "echo EDITED$((2+2))");
    // "All Sessions" has no launch item, so index 0 is already the first session by label.
    EXPECT_TRUE(fw::App::DispatchMenuItem(Submenu(*menu, 3)->myItems[0]));  // "All Sessions": one
    ASSERT_TRUE(sessions_testing::LaunchesDone());
    EXPECT_EQ(terminal.Client().Windows().size(), before + 3);
    // The window just opened is expected at the head of the list.
    const auto front = TerminalSpecifier::WindowId(terminal.Client().Windows().front());
    EXPECT_NE(terminal.WaitForText(TerminalSpecifier::Tab(1, front), "EDITED4").find("EDITED4"), std::string::npos);
}

}  // namespace
