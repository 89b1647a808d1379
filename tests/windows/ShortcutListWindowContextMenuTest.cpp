/*
 * Drives the session list window's context menu end to end: building it for a row, choosing an
 * item from it, and checking what changed. A fixture fills the shared tables in Globals with two
 * groups and two sessions, then each test opens the window, asks the list for a menu over a row
 * and passes an item back to the list's action handler. Results are read from the selection, the
 * button states, the tables, the preferences file, the log returned by Heard() and the error sink.
 * Building a menu also moves the selection, which the action then works on, so the order of the
 * two calls matters. Tests that change the tables to shape the list do so before Open().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/RecordingWindow.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"
#include "windows/WindowServicesTesting.h"

namespace {

using windows_testing::Heard;
using windows_testing::RecordingWindow;

// Reads the top level of the menu, so a submenu contributes its own title and not its items.
std::vector<std::string> Texts(const std::shared_ptr<fw::MenuItem>& menu) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < menu->Count(); ++i) out.push_back(menu->Item(i)->Text());
    return out;
}

// "text" for an unticked item, "text*" for a ticked one, with the tag.
std::vector<std::string> GroupItems(const std::shared_ptr<fw::MenuItem>& menu) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < menu->Count(); ++i) {
        auto item = menu->Item(i);
        std::string line = item->Text();
        // A group's item carries the group's key as its tag. Edit Groups and the separator carry
        // none, so they print without brackets.
        if (!item->Tag().IsNil()) line += " [" + item->Tag().ToString() + "]";
        if (item->Checked()) line += "*";
        out.push_back(line);
    }
    return out;
}

// The label is padded with 18 spaces, and items are compared by their exact text, so the padding
// is part of every lookup and expectation.
const std::string kEditGroups = "Edit Groups" + std::string(18, ' ');

// Starts each test with "web" (1000) and "db" (1001), both in the expanded group "Servers" (key
// 0), and with "Lab" (key 1) empty and collapsed. Its helpers go through the list's own handlers,
// so a test sees the same selection changes and return values as the grid does.
class ShortcutListWindowContextMenuTest : public windows_testing::SessionsWindowTest<RecordingWindow> {
protected:
    void SetUp() override {
        FreshTables();
        // With All Sessions collapsed, a session's row shows up just under its expanded groups, so
        // "web" and "db" have one row each.
        Globals::AllSessionsExpanded = false;
        Globals::groups->Set("0", Group("Servers", true));
        Globals::groups->Set("1", Group("Lab", false));
        Globals::sessions->Set("1000", Session("web", {"0"}));
        Globals::sessions->Set("1001", Session("db", {"0"}));
        // The log is shared between tests, so entries from an earlier one must go before anything
        // is compared with it.
        Heard().clear();
        WindowServices::ShowGroupEditor = [] { Heard().push_back("Group editor"); };
    }
    void Select(const std::vector<std::string>& texts) {
        // Clears what was selected first, because the setSelected calls below add rows to the
        // selection one by one.
        list().setListIndex(-1);
        for (const auto& t : texts) list().setSelected(RowOf(t), true);
    }
    // Walks the rows from top to bottom, so the result is in list order and not in the order the
    // rows were selected.
    std::vector<std::string> SelectedTexts() {
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < list().ListCount(); ++r) {
            if (list().Selected(r)) out.push_back(list().Cell(r, 0));
        }
        return out;
    }
    // The menu the list's contextual click on the row of `text` builds,
    // through the grid's event slot; null when no menu is to be shown.
    std::shared_ptr<fw::MenuItem> MenuOver(const std::string& text) {
        auto base = fw::MenuItem::Create();
        const std::int64_t row = RowOf(text);
        // The handler fills `base` and may also change the selection and the buttons. A false
        // answer means no menu, which callers see as null.
        if (!list().CellConstructContextualMenu(base, row, 0, 4, 4)) return nullptr;
        return base;
    }
    // The item of `menu` (or of its "Groups" submenu) with that text.
    static std::shared_ptr<fw::MenuItem> ItemOf(const std::shared_ptr<fw::MenuItem>& menu, const std::string& text) {
        // The first match wins. A group that shares its text with a command therefore can't be
        // reached this way and has to be taken from the submenu by index.
        for (const auto& item : menu->Descendants()) {
            if (item->Text() == text) return item;
        }
        return nullptr;
    }
    bool Choose(const std::shared_ptr<fw::MenuItem>& item) {
        // The action gets the list's current row, not the row the menu was built for, so MenuOver
        // or Select must have set the selection beforehand.
        return list().CellContextualMenuAction(item, list().ListIndex(), 0);
    }
    fw::DictionaryRef Memberships(const std::string& sessionKey) {
        // Reads the record held in the table itself, so repairs and toggles made by the window
        // show up here. The key must name an existing session.
        auto record = Globals::sessions->Value(sessionKey).AsObject<fw::Dictionary>();
        return record->Lookup(std::string(Globals::Keys::Groups)).AsObject<fw::Dictionary>();
    }
    // The labels of the session rows shown under the folder `folder`.
    std::vector<std::string> Under(const std::string& folder) {
        std::vector<std::string> out;
        // Sessions follow their folder row directly, so the next folder row ends the group. A
        // collapsed or empty folder gives an empty result.
        for (std::int64_t r = RowOf(folder) + 1; r < list().ListCount(); ++r) {
            if (list().IsFolderRow(r)) break;
            out.push_back(list().Cell(r, 0));
        }
        return out;
    }

    // Members are constructed before SetUp runs and destroyed after TearDown, so this one already
    // exists when SetUp replaces the group editor hook.
    windows_testing::SavedWindowServices savedHooks;
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
};

// Checks that a click inside the current selection keeps it, while a click outside replaces it,
// and that the items and buttons then match the resulting selection.
TEST_F(ShortcutListWindowContextMenuTest, TheItemsFollowTheSelection) {
    Open();
    const std::vector<std::string> session = {"Launch", "Edit", "Clone", "Delete", "Export", "Groups", "-", "New"};
    const std::vector<std::string> other = {"Launch", "Export", "-", "New"};
    struct Case {
        std::vector<std::string> before;  // selected before the click
        std::string clicked;
        std::vector<std::string> items;
        std::vector<std::string> after;  // selected after it, in list order
        // One character per button in the order Launch, Edit, Clone, Delete, New: its first letter
        // when enabled, "-" when disabled. "L--DN" means Edit and Clone are off.
        std::string buttons;
    };
    // With "web" and "db" selected, clicking "db" keeps both and leaves Delete enabled. Clicking
    // "Lab" instead drops both and selects "Lab" alone. A folder in the selection turns Delete
    // off.
    const std::vector<Case> cases = {
        {{}, "web", session, {"web"}, "LECDN"},
        {{"db"}, "web", session, {"web"}, "LECDN"},
        {{}, "Servers", other, {"Servers"}, "L---N"},
        {{}, "All Sessions", other, {"All Sessions"}, "L---N"},
        {{"web", "db"}, "db", other, {"db", "web"}, "L--DN"},
        {{"web", "Lab"}, "web", other, {"Lab", "web"}, "L---N"},
        {{"web", "db"}, "Lab", other, {"Lab"}, "L---N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        Select(c.before);
        // Buttons left in a state the menu must correct.
        for (const auto& b : {window->LaunchButton(), window->EditButton(), window->CloneButton(),
                              window->DeleteButton(), window->NewButton()}) {
            b->setEnabled(false);
        }
        auto menu = MenuOver(c.clicked);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Texts(menu), c.items);
        EXPECT_EQ(SelectedTexts(), c.after);
        std::string buttons;
        for (const auto& b : {window->LaunchButton(), window->EditButton(), window->CloneButton(),
                              window->DeleteButton(), window->NewButton()}) {
            buttons += b->Enabled() ? b->Text.substr(0, 1) : "-";
        }
        EXPECT_EQ(buttons, c.buttons);
    }
    // A row that is gone by the time the menu is built leaves nothing
    // selected and offers only New.
    auto base = fw::MenuItem::Create();
    // Rows count from 0, so ListCount() is one past the last row. The slot is called directly
    // because MenuOver needs a row that exists.
    EXPECT_TRUE(window->SessionListBox_CellConstructContextualMenu(base, list().ListCount(), 0, 0, 0));
    EXPECT_EQ(Texts(base), std::vector<std::string>{"New"});
    EXPECT_TRUE(sink.reports.empty());
}

// Building the menu writes to the session's record as well as reading it: memberships of missing
// groups are dropped and a missing dictionary is created.
TEST_F(ShortcutListWindowContextMenuTest, TheGroupsSubmenuTicksTheSessionsGroupsAndRepairsItsMemberships) {
    Globals::groups->Set("2", Group("Home", false));
    Globals::sessions->Set("1002", Session("nas", {"2", "7", "0"}));  // "7" names no group
    auto bare = std::make_shared<fw::Dictionary>();
    bare->Set(std::string(Globals::Keys::SessionLabel), "bare");
    Globals::sessions->Set("1003", bare);
    // "bare" is in no group, so its row can be found just under All Sessions, which has to be
    // expanded for that.
    Globals::AllSessionsExpanded = true;
    Open();

    auto menu = MenuOver("nas");
    ASSERT_NE(menu, nullptr);
    auto groups = ItemOf(menu, "Groups");
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(kEditGroups.size(), 29u);
    // Items come in the order of the group table, not of the memberships: the record lists 2
    // before 0, yet "Servers [0]" is first.
    EXPECT_EQ(GroupItems(groups),
              (std::vector<std::string>{kEditGroups, "-", "Servers [0]*", "Lab [1]", "Home [2]*"}));
    // The membership of the missing group went from the table's own record.
    EXPECT_EQ(Memberships("1002")->Keys(), (std::vector<fw::Variant>{fw::Variant("2"), fw::Variant("0")}));

    // A record without memberships gets an empty dictionary just by opening
    // the menu on it.
    menu = MenuOver("bare");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GroupItems(ItemOf(menu, "Groups")),
              (std::vector<std::string>{kEditGroups, "-", "Servers [0]", "Lab [1]", "Home [2]"}));
    ASSERT_NE(Memberships("1003"), nullptr);
    EXPECT_EQ(Memberships("1003")->Count(), 0);

    // A group without a label is listed with an empty one, as the list shows
    // it; an entry that is not a group record is no group.
    auto unnamed = std::make_shared<fw::Dictionary>();
    Globals::groups->Set("3", unnamed);
    Globals::groups->Set("4", "not a record");
    // Calls the builder directly, so the group table can change without the list being reloaded.
    // Key 3 gives the empty text at the end and key 4 gives no item.
    EXPECT_EQ(Texts(window->SetupGroupMenu(Globals::sessions->Value("1002").AsObject<fw::Dictionary>())),
              (std::vector<std::string>{kEditGroups, "-", "Servers", "Lab", "Home", ""}));
    Globals::groups->Remove("3");
    Globals::groups->Remove("4");

    // With no groups at all: Edit Groups and the separator only.
    Globals::groups->RemoveAll();
    EXPECT_EQ(Texts(window->SetupGroupMenu(Globals::sessions->Value("1002").AsObject<fw::Dictionary>())),
              (std::vector<std::string>{kEditGroups, "-"}));
    // Once the group table is empty, the remaining memberships 2 and 0 both name missing groups,
    // so building the menu removed them.
    EXPECT_EQ(Memberships("1002")->Count(), 0);
    EXPECT_TRUE(sink.reports.empty());
}

// Uses labels the native menu could misread: Qt takes a single "&" in an action's text as a
// mnemonic marker, and "-" is also the text of a separator item.
TEST_F(ShortcutListWindowContextMenuTest, TheMenuShowsSeparatorsAsLinesAndGroupLabelsAsWritten) {
    Globals::groups->Set("2", Group("R&D", false));
    Globals::groups->Set("3", Group("-", false));
    Open();
    auto menu = MenuOver("web");
    ASSERT_NE(menu, nullptr);
    // Submenu items are indented by two spaces and separators read "----", so the group labelled
    // "-" stays distinguishable from a line.
    EXPECT_EQ(testing_support::ShownMenu(*menu->NativeMenu()),
              (std::vector<std::string>{"Launch", "Edit", "Clone", "Delete", "Export", "Groups", "  " + kEditGroups,
                                        "  ----", "  Servers", "  Lab", "  R&D", "  -", "----", "New"}));
    // The group labelled "-" is a group, not a separator.
    auto groups = ItemOf(menu, "Groups");
    ASSERT_NE(groups, nullptr);
    // Index 5 follows Edit Groups, the separator, Servers, Lab and R&D.
    EXPECT_FALSE(groups->Item(5)->IsSeparator());
    EXPECT_EQ(groups->Item(5)->Tag().ToString(), "3");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ShortcutListWindowContextMenuTest, ChoosingAGroupTogglesTheMembershipReloadsTheListAndSaves) {
    // Lab is expanded here so that a session joining it gets a visible row under it.
    Globals::groups->Set("1", Group("Lab", true));
    Open();
    // Nothing is stored yet, so whatever is found on disk later was written by the toggles below.
    ASSERT_TRUE(Preferences::prefgetvalue("Sessions").IsNil());
    ASSERT_EQ(Under("Lab"), std::vector<std::string>{});
    // The memberships of session 1000 in the preferences file on disk.
    const auto onDisk = [&] {
        std::vector<std::string> keys;
        const fw::DictionaryRef sessions = prefs.OnDisk("Sessions");
        const fw::DictionaryRef record = sessions ? sessions->Lookup("1000").AsObject<fw::Dictionary>() : nullptr;
        const fw::DictionaryRef groups = record ? record->Lookup("Groups").AsObject<fw::Dictionary>() : nullptr;
        if (groups) for (std::int64_t i = 0; i < groups->Count(); ++i) keys.push_back(groups->Key(i).ToString());
        return keys;
    };

    // Unticked: joins, stored as "1".
    auto menu = MenuOver("web");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Choose(ItemOf(menu, "Lab")));
    EXPECT_EQ(Memberships("1000")->Lookup("1").ToString(), "1");
    EXPECT_EQ(Under("Lab"), std::vector<std::string>{"web"});
    // The file is polled, so the check doesn't depend on the write being finished when Choose
    // returns. The new key 1 comes after the existing 0.
    EXPECT_TRUE(testing_support::WaitFor([&] { return onDisk() == std::vector<std::string>{"0", "1"}; }, 10000))
        << "the file holds the new membership";

    // Ticked: leaves.
    menu = MenuOver("web");
    ASSERT_NE(menu, nullptr);
    auto servers = ItemOf(menu, "Servers");
    ASSERT_TRUE(servers->Checked());
    EXPECT_TRUE(Choose(servers));
    // Leaving removes the key; it does not store a false value under it.
    EXPECT_FALSE(Memberships("1000")->HasKey("0"));
    EXPECT_EQ(Under("Servers"), std::vector<std::string>{"db"});
    EXPECT_TRUE(testing_support::WaitFor([&] { return onDisk() == std::vector<std::string>{"1"}; }, 10000))
        << "the file holds the membership left";
    EXPECT_TRUE(Heard().empty());
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ShortcutListWindowContextMenuTest, CommandItemsRunTheirOperations) {
    Open();
    struct Case {
        std::string text;
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {"Launch", {"Launch"}}, {"Edit", {"Edit"}},     {"Clone", {"Clone"}},
        {"Delete", {"Delete"}}, {"Export", {"Export"}}, {"New", {"New"}},
        {kEditGroups, {"Group editor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Heard().clear();
        auto menu = MenuOver("web");
        ASSERT_NE(menu, nullptr);
        // The lookup compares whole texts, so "Edit" doesn't match the padded Edit Groups item.
        EXPECT_TRUE(Choose(ItemOf(menu, c.text)));
        EXPECT_EQ(Heard(), c.heard);
    }
    // A button pushed from the menu acts even while disabled (a folder row
    // keeps Edit disabled).
    Heard().clear();
    ASSERT_NE(MenuOver("Servers"), nullptr);
    ASSERT_FALSE(window->EditButton()->Enabled());
    // The item is created by hand and doesn't come from the built menu: a command is recognised by
    // its text.
    EXPECT_TRUE(Choose(fw::MenuItem::Create("Edit")));
    // Export answers what the export answers; an unknown item is not acted on.
    window->exportAnswer = false;
    // The export still runs and is logged; just its false answer is passed on. "Rename" leaves no
    // entry in the log.
    EXPECT_FALSE(Choose(fw::MenuItem::Create("Export")));
    EXPECT_FALSE(Choose(fw::MenuItem::Create("Rename")));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Edit", "Export"}));
    // Without a group editor hook, Edit Groups does nothing.
    WindowServices::ShowGroupEditor = nullptr;
    // The choice still counts as handled, so the answer is true even though no editor opens.
    EXPECT_TRUE(Choose(fw::MenuItem::Create(kEditGroups)));
    EXPECT_TRUE(sink.reports.empty());
}

// Each group shares its text with a command, or differs from one in case alone, so choosing it
// must change the membership and leave the log empty.
TEST_F(ShortcutListWindowContextMenuTest, AGroupNamedLikeACommandIsStillAGroup) {
    const std::vector<std::string> names = {"Launch", "Edit", "Clone", "Delete", "Export", "New", "delete", kEditGroups};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Keys start at 10 to stay clear of the fixture's groups 0 and 1.
        Globals::groups->Set(std::to_string(10 + i), Group(names[i], false));
    }
    Open();
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string key = std::to_string(10 + i);
        auto menu = MenuOver("web");
        ASSERT_NE(menu, nullptr);
        auto groups = ItemOf(menu, "Groups");
        auto item = groups->Item(static_cast<std::int64_t>(4 + i));  // after Edit Groups, "-", Servers, Lab
        ASSERT_EQ(item->Text(), names[i]);
        EXPECT_TRUE(Choose(item));
        EXPECT_TRUE(Memberships("1000")->HasKey(key));
        // The second choice undoes the first, which shows that leaving works too and restores the
        // memberships for the next name.
        menu = MenuOver("web");
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(Choose(ItemOf(menu, "Groups")->Item(static_cast<std::int64_t>(4 + i))));
        EXPECT_FALSE(Memberships("1000")->HasKey(key));
    }
    EXPECT_EQ(Heard(), std::vector<std::string>{});
    EXPECT_TRUE(sink.reports.empty());
}

// A menu can outlive the session it was built for, so the action must look the session up again
// and refuse when there is none.
TEST_F(ShortcutListWindowContextMenuTest, AGroupChosenForASessionThatIsGoneDoesNothing) {
    Open();
    auto menu = MenuOver("web");
    ASSERT_NE(menu, nullptr);
    auto lab = ItemOf(menu, "Lab");
    const std::int64_t rows = list().ListCount();
    // Removes the record from the table while its row stays in the list, still selected.
    Globals::sessions->Remove("1000");
    EXPECT_FALSE(Choose(lab));
    EXPECT_EQ(list().ListCount(), rows);  // not reloaded
    // Nothing selected, or a folder row selected: no session to change.
    list().setListIndex(-1);
    EXPECT_FALSE(Choose(lab));
    Select({"Servers"});
    EXPECT_FALSE(Choose(lab));
    // The remaining session must not pick up the membership in place of the missing one.
    EXPECT_FALSE(Memberships("1001")->HasKey("1"));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ShortcutListWindowContextMenuTest, FailuresAreReportedAndShowNoMenu) {
    Open();
    // Memberships that are not a dictionary.
    Globals::sessions->Value("1000").AsObject<fw::Dictionary>()->Set(std::string(Globals::Keys::Groups), "0");
    EXPECT_EQ(MenuOver("web"), nullptr);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "ShortcutListWindow.SetupGroupMenu");
    // A folder row needs no group menu and still gets its menu.
    EXPECT_NE(MenuOver("Servers"), nullptr);
    // Toggling that session's membership fails, reported by the action.
    Select({"web"});
    // No menu can be built for this session, so the group item is made by hand with its text and
    // the group key as its tag.
    EXPECT_FALSE(Choose(fw::MenuItem::Create("Lab", "1")));
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports[1].location, "ShortcutListWindow.SessionListBox.ContextualMenuAction");
    // No group table: reported, no menu.
    Globals::groups = nullptr;
    EXPECT_EQ(MenuOver("web"), nullptr);
    EXPECT_EQ(sink.reports.size(), 3u);
}

// Goes through real mouse and key events, covering the path from the native widget to the action
// that the other tests enter halfway.
TEST_F(ShortcutListWindowContextMenuTest, ARightClickOnARowShowsTheMenuAndActsOnTheChoice) {
    Open();
    const std::int64_t row = RowOf("web");
    std::int64_t y = 0;
    while (y < list().Height() && list().RowFromXY(5, y, true) != row) ++y;
    // The scan stops at the first pixel of the row. Reaching the list's height would mean that the
    // row isn't visible and can't be clicked.
    ASSERT_LT(y, list().Height());
    // Once the menu is up: open "Groups" and choose "Lab".
    bool shown = false;
    // Queued before the click because the open menu holds up the calls below; the timer then fires
    // while the menu is showing. An ASSERT inside leaves just the lambda, so `shown` is checked
    // again afterwards.
    QTimer::singleShot(0, [&] {
        auto* top = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(top, nullptr);
        shown = true;
        // Index 5 is "Groups", after Launch, Edit, Clone, Delete and Export. The Right key then
        // opens its submenu, which becomes the active popup.
        top->setActiveAction(top->actions().at(5));
        ASSERT_EQ(top->activeAction()->text(), "Groups");
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(top, &right);
        auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(sub, nullptr);
        // Index 3 is "Lab", after Edit Groups, the separator and Servers. Return triggers it and
        // closes the menus.
        sub->setActiveAction(sub->actions().at(3));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(sub, &enter);
    });
    // Two pixels below the row's first pixel, to land inside the row and not on its edge.
    testing_support::Press(list().NativeWidget(), QPoint(5, static_cast<int>(y + 2)), Qt::RightButton);
    testing_support::Release(list().NativeWidget(), QPoint(5, static_cast<int>(y + 2)), Qt::RightButton);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Memberships("1000")->HasKey("1"));
    // The selection must survive the reload that follows the toggle.
    EXPECT_EQ(SelectedTexts(), std::vector<std::string>{"web"});
    EXPECT_TRUE(Heard().empty());
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
