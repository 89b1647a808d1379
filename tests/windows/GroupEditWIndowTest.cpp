#include <gtest/gtest.h>

#include <QAccessible>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRect>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Menu.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "support/TextEdit.h"
#include "windows/GroupEditWIndow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"
#include "windows/WindowServicesTesting.h"

namespace {

using Dict = fw::DictionaryRef;

Dict Record(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

Dict RecordAt(const Dict& table, const std::string& key) {
    const fw::Variant* value = table->Find(key);
    return value != nullptr ? value->AsObject<fw::Dictionary>() : nullptr;
}

std::string Text(const Dict& record, const char* key) { return Globals::ReadText(record, key); }

// The group keys a session's `Groups` names, in order.
std::vector<std::string> Memberships(const std::string& sessionKey) {
    std::vector<std::string> keys;
    const Dict groups = RecordAt(RecordAt(Globals::sessions, sessionKey), "Groups");
    if (groups != nullptr) {
        for (const auto& key : groups->Keys()) keys.push_back(key.ToString());
    }
    return keys;
}

struct Confirmation {
    std::string message, action, cancel;
    std::shared_ptr<fw::Window> parent;
};

class GroupEditWIndowTest : public testing_support::FrameworkTest {
protected:
    testing_support::DesignedFrames frames;
    void SetUp() override {
        Preferences::initprefs();
        Globals::groups = Record({{"0", Record({{"Label", "Servers"}, {"Tabbed", 1}, {"XPosition", "10"},
                                                {"YPosition", "20"}, {"WPosition", "600"}, {"HPosition", "400"}})},
                                  {"1", Record({{"Label", "Lab"}, {"Tabbed", "2"}, {"Expanded", "True"}})},
                                  {"3", Record({{"Label", "Misc"}})}});
        Globals::sessions = Record({{"1000", Record({{"SessionLabel", "web"}, {"Groups", Record({{"0", "1"}})}})},
                                    {"1001", Record({{"SessionLabel", "lab"},
                                                     {"Groups", Record({{"1", "1"}, {"9", "1"}})}})},
                                    {"1002", Record({{"SessionLabel", "plain"}})}});
        WindowServices::ConfirmAction = [this](const std::string& message, const std::string& action,
                                               const std::string& cancel, const std::shared_ptr<fw::Window>& parent) {
            confirmations.push_back({message, action, cancel, parent});
            return answer;
        };
    }
    void TearDown() override {
        SessionListServices::UpdateStatusMenu = nullptr;
        window.reset();
        FrameworkTest::TearDown();
    }

    void Open() { window = GroupEditWIndow::Instance(); }
    ZarvoDataView::DataView& grid() { return *window->Listbox1(); }
    std::vector<std::string> Column(std::int64_t column) {
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < grid().ListCount(); ++r) out.push_back(grid().Cell(r, column));
        return out;
    }
    std::int64_t RowOf(const std::string& label) {
        for (std::int64_t r = 0; r < grid().ListCount(); ++r) {
            if (grid().Cell(r, GroupEditWIndow::kLabelColumn) == label) return r;
        }
        return -1;
    }
    std::vector<std::string> Fields() {
        return {window->XPosition()->Text(), window->YPosition()->Text(), window->WPosition()->Text(),
                window->HPosition()->Text()};
    }
    // A mouse press and release on the label cell of `row`, then the pointer
    // moves on below the rows (resting on the label would open its editor).
    void Click(std::int64_t row) {
        QWidget* widget = grid().NativeWidget();
        const fw::Rect cell = grid().RectFromCell(row, GroupEditWIndow::kLabelColumn);
        const QPoint at(static_cast<int>(cell.Left + cell.Width / 2), static_cast<int>(cell.Top + cell.Height / 2));
        testing_support::Press(widget, at);
        testing_support::Release(widget, at);
        WaitForSelectionShown(row);
        testing_support::Hover(widget, QPoint(at.x(), widget->height() - 2));
    }
    // The bounds stored for the group of `row`, in the order of Fields().
    std::vector<std::string> BoundsOf(std::int64_t row) {
        const Dict record = Working(grid().Cell(row, GroupEditWIndow::kKeyColumn));
        return {Text(record, "XPosition"), Text(record, "YPosition"), Text(record, "WPosition"),
                Text(record, "HPosition")};
    }
    // Until `row` is selected and the fields show its group (the grid's
    // selection change is delivered by a timer, late on a busy machine).
    void WaitForSelectionShown(std::int64_t row) {
        testing_support::WaitFor([&] { return grid().ListIndex() == row && Fields() == BoundsOf(row); });
    }
    // The fields once they show `expected`, at most two seconds.
    std::vector<std::string> FieldsBecome(const std::vector<std::string>& expected) {
        testing_support::WaitFor([&] { return Fields() == expected; }, 2000);
        return Fields();
    }
    Dict Working(const std::string& key) { return RecordAt(window->GroupsDictionary, key); }

    windows_testing::SavedWindowServices savedHooks;
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    std::shared_ptr<GroupEditWIndow> window;
    std::vector<Confirmation> confirmations;
    bool answer = true;
};

TEST_F(GroupEditWIndowTest, OpensWithOneRowPerGroupOfAWorkingCopy) {
    Open();
    EXPECT_EQ(window->Title(), "Groups");
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Width(), 368);
    EXPECT_EQ(window->Height(), 285);
    EXPECT_EQ(grid().Bounds(), fw::Rect(8, 14, 352, 174));
    EXPECT_EQ(window->GroupBox1()->Bounds(), fw::Rect(8, 192, 352, 55));
    EXPECT_EQ(window->SaveButton()->Left(), 280);
    EXPECT_EQ(window->PushButton1()->Left(), 298);
    EXPECT_TRUE(window->GroupBox1()->Visible());
    EXPECT_FALSE(window->GroupBox1()->Enabled());
    EXPECT_EQ(grid().ColumnType(0), 2);
    EXPECT_EQ(grid().ColumnType(1), 3);

    EXPECT_EQ(Column(0), (std::vector<std::string>{"Tabbed", "Tabbed", "Tabbed"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Servers", "Lab", "Misc"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"0", "1", "3"}));
    // Tabbed 1 checked, the text "2" mixed, none unchecked.
    EXPECT_EQ(grid().CellState(0, 0), 1);
    EXPECT_EQ(grid().CellState(1, 0), 2);
    EXPECT_EQ(grid().CellState(2, 0), 0);
    EXPECT_EQ(grid().ListIndex(), -1);
    EXPECT_EQ(FieldsBecome(std::vector<std::string>{"", "", "", ""}), (std::vector<std::string>{"", "", "", ""}));

    // A deep copy: no record is shared with the live table.
    ASSERT_NE(window->GroupsDictionary, nullptr);
    EXPECT_NE(window->GroupsDictionary, Globals::groups);
    EXPECT_NE(Working("0"), RecordAt(Globals::groups, "0"));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, AGroupWithoutLabelShowsEmptyAndOneThatIsNoDictionaryIsSkipped) {
    Globals::groups = Record({{"0", Record({{"Label", "Servers"}})},
                              {"1", Record({{"Expanded", "True"}, {"Tabbed", 1}})},
                              {"2", "not a record"},
                              {"3", Record({{"Label", "Misc"}})}});
    Open();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Servers", "", "Misc"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"0", "1", "3"}));
    EXPECT_EQ(grid().CellState(1, 0), 1);
    EXPECT_TRUE(sink.reports.empty());
}

// The control's rectangle in the window's content.
QRect InWindow(const fw::Control& control, const fw::Window& window) {
    QWidget* widget = control.NativeWidget();
    return QRect(widget->mapTo(window.ContentWidget(), QPoint(0, 0)), widget->size());
}

TEST_F(GroupEditWIndowTest, ShrunkAsFarAsItGoesItsControlsStayApart) {
    Open();
    QWidget* top = window->NativeWidget();
    top->resize(150, 120);  // what dragging the window's corner asks for
    QCoreApplication::processEvents();
    EXPECT_GE(window->Width(), 343);
    EXPECT_GE(window->Height(), 155);
    const std::vector<std::pair<const char*, std::shared_ptr<fw::Control>>> controls{
        {"grid", window->Listbox1()},        {"Save", window->SaveButton()},   {"Cancel", window->CancelButton()},
        {"+", window->AddButton()},          {"-", window->DeleteButton()},    {"bounds box", window->GroupBox1()},
        {"Select", window->PushButton1()},   {"X:", window->Label2()},         {"X", window->XPosition()},
        {"Window Position:", window->Label1()}};
    const QRect content(QPoint(0, 0), window->ContentWidget()->size());
    for (const auto& [name, control] : controls) {
        const QRect place = InWindow(*control, *window);
        EXPECT_TRUE(content.contains(place)) << name << " is cut off by the window's edge";
    }
    // The window's own controls (those in the bounds box stand inside it).
    for (std::size_t i = 0; i < 6; ++i) {
        for (std::size_t j = i + 1; j < 6; ++j) {
            EXPECT_FALSE(InWindow(*controls[i].second, *window).intersects(InWindow(*controls[j].second, *window)))
                << controls[i].first << " and " << controls[j].first << " overlap";
        }
    }
    const QRect box = InWindow(*window->GroupBox1(), *window);
    for (std::size_t i = 6; i < controls.size(); ++i) {
        EXPECT_TRUE(box.contains(InWindow(*controls[i].second, *window))) << controls[i].first << " leaves its box";
    }
    EXPECT_GE(InWindow(*window->Listbox1(), *window).height(), 44) << "no room for two rows";
}

TEST_F(GroupEditWIndowTest, TheNewRowsNameBoxStaysWithinItsRow) {
    Open();
    window->AddButton()->Push();
    const std::int64_t row = grid().LastIndex();
    QWidget* box = nullptr;
    for (QLineEdit* field : grid().NativeWidget()->findChildren<QLineEdit*>()) {
        if (field->isVisible()) box = field;
    }
    ASSERT_NE(box, nullptr) << "no name box shows";
    // The cell where the grid shows it, and the box, in the grid's own coordinates.
    const fw::Rect cell = grid().ViewRectFromCell(row, GroupEditWIndow::kLabelColumn);
    const QRect place(box->mapTo(grid().NativeWidget(), QPoint(0, 0)), box->size());
    EXPECT_GE(place.top(), cell.Top) << "the name box reaches over the row above";
    EXPECT_GE(place.left(), cell.Left);
}

TEST_F(GroupEditWIndowTest, ACellChangeStoresLabelAndTabbedIntoTheWorkingCopyOnly) {
    Open();
    grid().setListIndex(RowOf("Misc"));
    EXPECT_FALSE(window->GroupBox1()->Enabled());

    // Checking the selected row's box enables the bounds box at once.
    grid().setCell(2, 1, "Other");
    grid().setCellState(2, 0, 1);
    window->Listbox1_CellAction(2, 0);
    EXPECT_EQ(Text(Working("3"), "Label"), "Other");
    EXPECT_EQ(Globals::ReadInteger(Working("3"), "Tabbed"), 1);
    EXPECT_TRUE(window->GroupBox1()->Enabled());
    EXPECT_EQ(Text(RecordAt(Globals::groups, "3"), "Label"), "Misc");

    // Another row's change leaves the box alone; an empty label is kept.
    grid().setCell(1, 1, "");
    grid().setCellState(1, 0, 0);
    window->Listbox1_CellAction(1, 1);
    EXPECT_EQ(Text(Working("1"), "Label"), "");
    EXPECT_EQ(Globals::ReadInteger(Working("1"), "Tabbed"), 0);
    EXPECT_TRUE(window->GroupBox1()->Enabled());

    // Past the last row: nothing.
    window->Listbox1_CellAction(7, 1);
    EXPECT_EQ(window->GroupsDictionary->Count(), 3);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, TheGridsCellActionReachesTheWindow) {
    Open();
    const std::int64_t row = RowOf("Misc");
    grid().setListIndex(row);
    // As the grid raises it after toggling the box.
    grid().setCellState(row, 0, 1);
    static_cast<ZarvoDataView::Internal::DataViewInternals&>(grid()).CellAction(row, 0);
    EXPECT_EQ(Globals::ReadInteger(Working("3"), "Tabbed"), 1);
    EXPECT_EQ(Text(Working("3"), "Label"), "Misc");
    EXPECT_TRUE(window->GroupBox1()->Enabled());
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, AddNamesTheGroupUntitledWithTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> labels;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, "Untitled"},
        {{"Untitled", "Untitled1"}, "Untitled2"},
        {{"Untitled", "Untitled2"}, "Untitled1"},
        {{"Untitled2"}, "Untitled"},
        {{"untitled", "UNTITLED1"}, "Untitled2"},
    };
    for (const Case& c : cases) {
        Globals::groups = std::make_shared<fw::Dictionary>();
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            Globals::groups->Set(std::to_string(i), Record({{"Label", c.labels[i]}}));
        }
        Open();
        window->AddButton()->Push();
        const std::int64_t row = grid().LastIndex();
        EXPECT_EQ(grid().Cell(row, 1), c.expected) << testing::PrintToString(c.labels);
        window->Close();
        window.reset();
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, AddTakesTheSmallestFreeKeyAndStartsEditingTheLabel) {
    Open();
    grid().setListIndex(RowOf("Servers"));
    window->AddButton()->Push();
    const std::int64_t row = grid().LastIndex();
    EXPECT_EQ(row, 3);
    // Its check box has the caption of the rows the window opened with.
    EXPECT_EQ(grid().Cell(row, 0), "Tabbed");
    EXPECT_EQ(grid().CellState(row, 0), 0);
    EXPECT_EQ(grid().Cell(row, 2), "2");
    const Dict added = Working("2");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Count(), 2);
    EXPECT_EQ(Text(added, "Label"), "Untitled");
    EXPECT_TRUE(Globals::ReadFlag(added, "Expanded"));
    EXPECT_FALSE(Globals::groups->HasKey("2"));
    // The selection stays; the label is being edited.
    EXPECT_EQ(grid().ListIndex(), 0);
    EXPECT_TRUE(grid().ActiveCell()->AsControl()->Visible());
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, DeleteAsksThenRemovesTheGroupAndDropsUnknownMemberships) {
    Open();
    // No selection: no question, no change.
    window->DeleteButton()->Push();
    EXPECT_TRUE(confirmations.empty());

    // A rename not yet saved is what the user is asked about; cancelled.
    const std::int64_t row = RowOf("Lab");
    grid().setCell(row, 1, "Lab renamed");
    grid().setListIndex(row);
    answer = false;
    window->DeleteButton()->Push();
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].message, "Delete the Group Named Lab renamed");
    EXPECT_EQ(confirmations[0].action, "Delete");
    EXPECT_EQ(confirmations[0].cancel, "Cancel");
    EXPECT_EQ(confirmations[0].parent, window);
    EXPECT_EQ(grid().ListCount(), 3);
    EXPECT_EQ(Memberships("1001"), (std::vector<std::string>{"1", "9"}));

    answer = true;
    window->DeleteButton()->Push();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(grid().ListIndex(), -1);
    EXPECT_FALSE(window->GroupsDictionary->HasKey("1"));
    EXPECT_TRUE(Globals::groups->HasKey("1"));
    // At once: the key of a group gone from the live table; the deleted
    // group still exists there until Save.
    EXPECT_EQ(Memberships("1001"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, SaveDropsTheDeletedGroupsKeysFromEverySession) {
    Open();
    grid().setListIndex(RowOf("Lab"));
    window->DeleteButton()->Push();
    window->SaveButton()->Push();
    EXPECT_FALSE(Globals::groups->HasKey("1"));
    EXPECT_EQ(Memberships("1001"), (std::vector<std::string>{}));
    EXPECT_EQ(Memberships("1000"), (std::vector<std::string>{"0"}));
    // Stored so, once the save asked for has run.
    EXPECT_TRUE(testing_support::WaitFor([] { return !Preferences::prefgetvalue("Sessions").IsNil(); }, 10000));
    const Dict stored = Preferences::prefgetvalue("Sessions").AsObject<fw::Dictionary>();
    ASSERT_NE(stored, nullptr);
    const Dict lab = RecordAt(stored, "1001");
    ASSERT_NE(lab, nullptr);
    const Dict labGroups = RecordAt(lab, "Groups");
    EXPECT_TRUE(labGroups == nullptr || labGroups->Count() == 0);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, ANewGroupNeverTakesAKeyASessionStillNames) {
    Open();
    grid().setListIndex(RowOf("Lab"));
    window->DeleteButton()->Push();
    window->AddButton()->Push();
    // "1" is still named by session 1001, "2" is free.
    EXPECT_EQ(grid().Cell(grid().LastIndex(), 2), "2");
    window->AddButton()->Push();
    EXPECT_EQ(grid().Cell(grid().LastIndex(), 2), "4");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, SaveStoresTheFieldsReplacesTheTableReloadsSavesAndCloses) {
    auto sessionsWindow = ShortcutListWindow::OpenNew<ShortcutListWindow>();
    Open();
    std::vector<std::string> steps;
    const Dict before = Globals::groups;
    WindowServices::HidePositioningWindow = [&] {
        steps.push_back(Globals::groups == before ? "hide, table untouched" : "hide, table replaced");
    };
    SessionListServices::UpdateStatusMenu = [&] {
        const bool stored = !Preferences::prefgetvalue("Groups").IsNil();
        SessionList& list = *sessionsWindow->SessionListBox();
        bool listed = false;
        for (std::int64_t r = 0; r < list.ListCount(); ++r) listed = listed || list.Cell(r, 0) == "Typed";
        steps.push_back(std::string("list reloaded, ") + (stored ? "stored" : "not stored") +
                        (listed ? ", new group listed" : ", new group missing"));
    };
    WindowServices::GroupsChanged = [&] {
        const Dict stored = Preferences::prefgetvalue("Groups").AsObject<fw::Dictionary>();
        steps.push_back(std::string("editors told, ") + (stored != nullptr && stored->HasKey("2") ? "stored" : "not stored") +
                        (window->IsClosed() ? ", closed" : ", open"));
    };

    const std::int64_t servers = RowOf("Servers");
    grid().setListIndex(servers);
    window->XPosition()->setText("100");
    window->AddButton()->Push();
    // The label still being typed is saved.
    grid().ActiveCell()->setText("Typed");
    window->SaveButton()->Push();

    // The save is asked for before the editors are told and runs from the event loop.
    EXPECT_EQ(steps, (std::vector<std::string>{"hide, table untouched", "list reloaded, not stored, new group listed",
                                               "editors told, not stored, open"}));
    EXPECT_TRUE(window->IsClosed());
    EXPECT_NE(Globals::groups, window->GroupsDictionary);
    EXPECT_EQ(Text(RecordAt(Globals::groups, "0"), "XPosition"), "100");
    EXPECT_EQ(Text(RecordAt(Globals::groups, "2"), "Label"), "Typed");
    EXPECT_TRUE(testing_support::WaitFor([] { return !Preferences::prefgetvalue("Groups").IsNil(); }, 10000));
    const Dict stored = Preferences::prefgetvalue("Groups").AsObject<fw::Dictionary>();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Text(RecordAt(stored, "0"), "XPosition"), "100");
    EXPECT_EQ(Text(RecordAt(stored, "2"), "Label"), "Typed");
    // A new window starts from the saved table.
    window.reset();
    Open();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Servers", "Lab", "Misc", "Typed"}));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, SelectingARowFillsTheFieldsAndEnablesTheBoxForATabbedGroup) {
    Open();
    grid().setListIndex(RowOf("Servers"));
    EXPECT_EQ(FieldsBecome(std::vector<std::string>{"10", "20", "600", "400"}), (std::vector<std::string>{"10", "20", "600", "400"}));
    EXPECT_TRUE(window->GroupBox1()->Enabled());
    grid().setListIndex(RowOf("Misc"));
    EXPECT_EQ(FieldsBecome(std::vector<std::string>{"", "", "", ""}), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_FALSE(window->GroupBox1()->Enabled());
    grid().setListIndex(RowOf("Lab"));  // mixed
    EXPECT_TRUE(window->GroupBox1()->Enabled());
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, TypedBoundsGoToTheGroupTheyShowedWhenTheSelectionMoves) {
    Open();
    // By the mouse.
    grid().setListIndex(RowOf("Servers"));
    window->XPosition()->setText("100");
    Click(RowOf("Misc"));
    ASSERT_EQ(grid().ListIndex(), RowOf("Misc"));
    EXPECT_EQ(Text(Working("0"), "XPosition"), "100");
    EXPECT_EQ(FieldsBecome(std::vector<std::string>{"", "", "", ""}), (std::vector<std::string>{"", "", "", ""}));

    // By the keyboard (or code): no press in the grid.
    window->WPosition()->setText("12px");
    grid().setListIndex(RowOf("Servers"));
    EXPECT_EQ(Text(Working("3"), "WPosition"), "12px");
    EXPECT_EQ(Text(Working("3"), "XPosition"), "");
    EXPECT_TRUE(Working("3")->HasKey("HPosition"));
    EXPECT_EQ(FieldsBecome(std::vector<std::string>{"100", "20", "600", "400"}), (std::vector<std::string>{"100", "20", "600", "400"}));
    window->YPosition()->setText("33");
    grid().SetFocus();
    testing_support::Key(grid().NativeWidget(), Qt::Key_Down);
    WaitForSelectionShown(RowOf("Lab"));
    EXPECT_EQ(grid().ListIndex(), RowOf("Lab"));
    EXPECT_EQ(Text(Working("0"), "YPosition"), "33");
    EXPECT_EQ(FieldsBecome(std::vector<std::string>{"", "", "", ""}), (std::vector<std::string>{"", "", "", ""}));

    // Nothing reaches the live table.
    EXPECT_EQ(Text(RecordAt(Globals::groups, "0"), "XPosition"), "10");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, AfterDeleteTheFieldsKeepTheirTextsAndStoreNowhere) {
    Open();
    grid().setListIndex(RowOf("Servers"));
    window->DeleteButton()->Push();
    EXPECT_EQ(FieldsBecome(std::vector<std::string>{"10", "20", "600", "400"}), (std::vector<std::string>{"10", "20", "600", "400"}));
    window->XPosition()->setText("55");
    // A new group may take the deleted group's key when no session names it.
    Globals::sessions->Remove("1000");
    window->AddButton()->Push();
    EXPECT_EQ(grid().Cell(grid().LastIndex(), 2), "0");
    grid().setListIndex(RowOf("Misc"));
    EXPECT_FALSE(Working("0")->HasKey("XPosition"));
    EXPECT_FALSE(Working("3")->HasKey("XPosition"));
    EXPECT_EQ(FieldsBecome(std::vector<std::string>{"", "", "", ""}), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, SelectPicksTheBoundsIntoTheFields) {
    std::vector<std::string> names;
    WindowServices::SelectPosition = [&](const std::shared_ptr<fw::TextField>& x,
                                         const std::shared_ptr<fw::TextField>& y,
                                         const std::shared_ptr<fw::TextField>& w,
                                         const std::shared_ptr<fw::TextField>& h) {
        names = {x->Name(), y->Name(), w->Name(), h->Name()};
        x->setText("1");
        y->setText("2");
        w->setText("3");
        h->setText("4");
    };
    Open();
    grid().setListIndex(RowOf("Servers"));
    window->PushButton1()->Push();
    EXPECT_EQ(names, (std::vector<std::string>{"XPosition", "YPosition", "WPosition", "HPosition"}));
    EXPECT_EQ(FieldsBecome(std::vector<std::string>{"1", "2", "3", "4"}), (std::vector<std::string>{"1", "2", "3", "4"}));
    // They reach the group at the next store.
    EXPECT_EQ(Text(Working("0"), "XPosition"), "10");
    Click(RowOf("Servers"));
    EXPECT_EQ(Text(Working("0"), "XPosition"), "1");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, CancelAndCloseLeaveTheTableAndThePreferences) {
    Preferences::prefaddvalue("Marker", "kept");
    Open();
    grid().setListIndex(RowOf("Servers"));
    window->AddButton()->Push();
    window->DeleteButton()->Push();
    window->XPosition()->setText("999");
    const Dict before = Globals::groups;
    window->CancelButton()->Push();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(Globals::groups, before);
    EXPECT_EQ(Globals::groups->Count(), 3);
    EXPECT_EQ(Text(RecordAt(Globals::groups, "0"), "XPosition"), "10");
    EXPECT_TRUE(Preferences::prefgetvalue("Groups").IsNil());

    // File > Close does the same; the next window starts afresh.
    window.reset();
    Open();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Servers", "Lab", "Misc"}));
    window->AddButton()->Push();
    EXPECT_TRUE(window->HandleMenuCommand("FileCloseWindow"));
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(Globals::groups->Count(), 3);
    EXPECT_TRUE(sink.reports.empty());
}

// Escape closes the window as Cancel does, from the list, from a position
// field and after the label editor of a new group has taken its own Escape.
TEST_F(GroupEditWIndowTest, EscapeClosesTheWindowAsCancelDoes) {
    const Dict before = Globals::groups;
    for (const char* from : {"list", "field", "new group"}) {
        Open();
        testing_support::Activate(window->NativeWidget());
        grid().setListIndex(RowOf("Servers"));
        const std::string where = from;
        if (where == "list") {
            grid().SetFocus();
        } else if (where == "field") {
            window->XPosition()->SetFocus();
        } else {
            window->AddButton()->Push();
            QApplication::processEvents();
            // The first Escape ends the label's edit, the second closes.
            testing_support::Key(QApplication::focusWidget(), Qt::Key_Escape, Qt::NoModifier, "\x1b");
            QApplication::processEvents();
            EXPECT_FALSE(window->IsClosed());
        }
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << where;
        testing_support::Key(focused, Qt::Key_Escape, Qt::NoModifier, "\x1b");
        QApplication::processEvents();
        EXPECT_TRUE(window->IsClosed()) << "Escape from the " << where;
        EXPECT_EQ(Globals::groups, before);
        window.reset();
        testing_support::FlushDeletes();
    }
    EXPECT_TRUE(sink.reports.empty());
}

// The position fields are named by their letters' labels and described by
// the box's label.
TEST_F(GroupEditWIndowTest, ThePositionFieldsAreNamedByTheirLabels) {
    Open();
    const std::vector<std::pair<std::shared_ptr<fw::TextField>, std::string>> fields = {
        {window->XPosition(), "X:"}, {window->YPosition(), "Y:"}, {window->WPosition(), "W:"},
        {window->HPosition(), "H:"}};
    for (const auto& [field, label] : fields) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(field->NativeWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(QAccessible::Name).toStdString(), label);
        EXPECT_EQ(shown->text(QAccessible::Description).toStdString(), "Window Position:");
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->Listbox1()->NativeWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name).toStdString(), "Groups") << "the list is named, not only a table";
}

TEST_F(GroupEditWIndowTest, MenuItemsPressTheButtonsAndFollowTheSelection) {
    Open();
    EXPECT_TRUE(window->HandleMenuCommand("FileNew"));
    EXPECT_EQ(grid().ListCount(), 4);
    static_cast<ZarvoDataView::Internal::DataViewInternals&>(grid()).EnableMenuItems();
    auto bar = window->MenuBar();
    EXPECT_FALSE(bar->Find("EditClear")->Enabled());
    EXPECT_TRUE(bar->Find("FileNew")->Enabled());
    EXPECT_TRUE(bar->Find("FileCloseWindow")->Enabled());
    grid().setListIndex(RowOf("Lab"));
    static_cast<ZarvoDataView::Internal::DataViewInternals&>(grid()).EnableMenuItems();
    EXPECT_TRUE(bar->Find("EditClear")->Enabled());
    EXPECT_TRUE(window->HandleMenuCommand("EditClear"));
    EXPECT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(grid().ListCount(), 3);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(GroupEditWIndowTest, TheSharedWindowComesBackWithItsEditsAndCloseEndsIt) {
    GroupEditWIndow::ShowShared();
    window = GroupEditWIndow::Existing();
    ASSERT_NE(window, nullptr);
    window->AddButton()->Push();
    GroupEditWIndow::ShowShared();
    EXPECT_EQ(GroupEditWIndow::Existing(), window);
    EXPECT_EQ(grid().ListCount(), 4);
    EXPECT_EQ(window->Width(), 368);  // not widened twice
    window->Close();
    EXPECT_EQ(GroupEditWIndow::Existing(), nullptr);
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
