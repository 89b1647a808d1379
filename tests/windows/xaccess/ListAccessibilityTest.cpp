// The application's lists as a screen reader's bridge sees them: the
// sessions window's list, the session editor's forwarding list and the group
// editor's list walked through QAccessible in process (every shown row and
// cell with its text, check and expanded states, the headings), and the
// events a selection change, a focus move, a folder closing, a toggled box
// and an edit send. On an X server of the test's own (Xvfb), where Qt has an
// accessibility bridge that QAccessible::setActive switches on (the
// offscreen platform has none, so nothing is ever sent there); an update
// handler takes the events instead of the bus. Skipped, with a message,
// when no X server can be started.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "common/XTestMain.h"
#include "grid/DataView.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "support/TextEdit.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/GroupEditWIndow.h"
#include "windows/RecordingWindow.h"
#include "windows/SessionEditWindowTesting.h"
#include "windows/SessionListBox.h"
#include "windows/WindowServicesTesting.h"

namespace {

std::string skipReason;

using testing_support::WaitFor;

// An event heard: its type, child (-1: an event sent on a cell's interface
// itself) and the name of the interface it names.
struct Heard {
    QAccessible::Event type;
    int child;
    std::string text;
    bool operator==(const Heard&) const = default;
};

std::vector<Heard>& Events() {
    static std::vector<Heard> events;
    return events;
}

void Record(QAccessibleEvent* event) {
    // An event made on an interface keeps the interface's ID where another keeps the child.
    Heard heard{event->type(), event->object() != nullptr ? event->child() : -1, {}};
    if (QAccessibleInterface* iface = event->accessibleInterface())
        heard.text = iface->text(QAccessible::Name).toStdString();
    Events().push_back(heard);
}

// The events of `types` heard, in order.
std::vector<Heard> HeardOf(std::initializer_list<QAccessible::Event> types) {
    std::vector<Heard> out;
    for (const Heard& h : Events())
        if (std::find(types.begin(), types.end(), h.type) != types.end()) out.push_back(h);
    return out;
}

// A grid's children as texts: each child's name, with its states marked
// ("[x]" checked, "[ ]" unchecked, "+" collapsed, "-" expanded, "#" a
// heading, "*" a password).
std::vector<std::string> Walk(QAccessibleInterface* grid) {
    std::vector<std::string> out;
    for (int i = 0; i < grid->childCount(); ++i) {
        QAccessibleInterface* cell = grid->child(i);
        if (cell == nullptr) {
            out.push_back("<null>");
            continue;
        }
        const QAccessible::State s = cell->state();
        std::string mark;
        if (cell->role() == QAccessible::ColumnHeader) mark += "#";
        if (s.checkable) mark += s.checked ? "[x]" : "[ ]";
        if (s.expandable) mark += s.expanded ? "-" : "+";
        if (s.passwordEdit) mark += "*";
        out.push_back(mark + cell->text(QAccessible::Name).toStdString());
    }
    return out;
}

QAccessibleInterface* Of(ZarvoDataView::DataView& grid) {
    return QAccessible::queryAccessibleInterface(grid.NativeWidget());
}

// Events go to Record while a test runs, instead of the bus.
class Listening {
public:
    Listening() {
        previous_ = QAccessible::installUpdateHandler(&Record);
        Events().clear();
    }
    ~Listening() { QAccessible::installUpdateHandler(previous_); }
    // Whether the bridge has switched accessibility on (it does so once it
    // has reached the accessibility bus).
    static bool Active() {
        return WaitFor([] { return QAccessible::isActive(); }, 5000);
    }

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

#define SKIP_UNLESS_ACTIVE()                             \
    if (!skipReason.empty()) GTEST_SKIP() << skipReason; \
    if (!Listening::Active()) GTEST_SKIP() << "accessibility did not become active on the bus"

void GiveFocus(QWidget* widget) {
    widget->window()->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    WaitFor([&] { return widget->hasFocus(); }, 3000);
}

class SessionsListAccessibilityTest : public windows_testing::SessionsWindowTest<windows_testing::RecordingWindow> {
protected:
    void SetUp() override {
        SKIP_UNLESS_ACTIVE();
        FreshTables();
        Globals::groups->Set("0", Group("Servers", true));
        Globals::groups->Set("1", Group("Lab", false));
        Globals::sessions->Set("1000", Session("web", {"0"}));
        Globals::sessions->Set("1001", Session("db", {"0"}));
        Globals::sessions->Set("1002", Session("bench", {"1"}));
    }
    void TearDown() override {
        SessionsWindowTest::TearDown();
        SessionListServices::PreferencesWindow = nullptr;
    }

    Listening listening;
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
};

TEST_F(SessionsListAccessibilityTest, TheListIsATreeOfItsGroupsWithTheirSessions) {
    Open();
    QAccessibleInterface* tree = Of(list());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    ASSERT_NE(tree->tableInterface(), nullptr);
    std::vector<std::string> shown;
    for (std::int64_t r = 0; r < list().ListCount(); ++r)
        if (!list().RowHidden(r)) shown.push_back(list().Cell(r, 0));
    EXPECT_EQ(tree->tableInterface()->rowCount(), static_cast<int>(shown.size()));
    const std::vector<std::string> walked = Walk(tree);
    EXPECT_EQ(walked, (std::vector<std::string>{"+All Sessions", "+Lab", "-Servers", "db", "web"}));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionsListAccessibilityTest, ASelectionChangeAndTheFocusFollowingItAreTold) {
    Open();
    QAccessibleInterface* tree = Of(list());
    Walk(tree);
    GiveFocus(list().NativeWidget());
    ASSERT_TRUE(list().NativeWidget()->hasFocus());
    Events().clear();
    list().setListIndex(RowOf("web"));
    WaitFor([] { return !HeardOf({QAccessible::SelectionAdd}).empty(); }, 2000);
    const int web = tree->indexOfChild(tree->tableInterface()->cellAt(static_cast<int>(RowOf("web")), 0));
    EXPECT_EQ(HeardOf({QAccessible::SelectionAdd, QAccessible::SelectionRemove}),
              (std::vector<Heard>{{QAccessible::SelectionAdd, web, "web"}}));
    EXPECT_EQ(HeardOf({QAccessible::Focus}), (std::vector<Heard>{{QAccessible::Focus, web, "web"}}));
    ASSERT_NE(tree->focusChild(), nullptr);
    EXPECT_EQ(tree->focusChild()->text(QAccessible::Name), "web");
    EXPECT_TRUE(tree->focusChild()->state().focused);
    EXPECT_TRUE(tree->focusChild()->state().selected);

    // The keyboard leaving the list and coming back: its focused cell is told again.
    list().NativeWidget()->clearFocus();
    Events().clear();
    GiveFocus(list().NativeWidget());
    const Heard cell{QAccessible::Focus, web, "web"};
    WaitFor([&] { return !HeardOf({QAccessible::Focus}).empty() && HeardOf({QAccessible::Focus}).back() == cell; },
            2000);
    const std::vector<Heard> focus = HeardOf({QAccessible::Focus});
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back(), cell) << "the cell is told after the list itself";

    Events().clear();
    list().setListIndex(RowOf("db"));
    WaitFor([] { return HeardOf({QAccessible::SelectionAdd, QAccessible::SelectionRemove}).size() >= 2; }, 2000);
    const int db = tree->indexOfChild(tree->tableInterface()->cellAt(static_cast<int>(RowOf("db")), 0));
    EXPECT_EQ(HeardOf({QAccessible::SelectionAdd, QAccessible::SelectionRemove}),
              (std::vector<Heard>{{QAccessible::SelectionAdd, db, "db"}, {QAccessible::SelectionRemove, web, "web"}}));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionsListAccessibilityTest, AFolderClosedByItsActionIsToldAndItsSessionsLeaveTheTree) {
    Open();
    QAccessibleInterface* tree = Of(list());
    Walk(tree);
    QAccessibleInterface* servers = tree->child(2);
    ASSERT_EQ(servers->text(QAccessible::Name), "Servers");
    Events().clear();
    servers->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    WaitFor([] { return !HeardOf({QAccessible::StateChanged}).empty(); }, 2000);
    EXPECT_EQ(Walk(tree), (std::vector<std::string>{"+All Sessions", "+Lab", "+Servers"}));
    EXPECT_EQ(HeardOf({QAccessible::StateChanged}), (std::vector<Heard>{{QAccessible::StateChanged, -1, "Servers"}}));
    EXPECT_FALSE(HeardOf({QAccessible::TableModelChanged}).empty());
    EXPECT_TRUE(sink.reports.empty());
}

// Page Down moves the keyboard a page on, past the rows shown, and the list
// scrolls to it over a few frames: the cell told as focused is shown from the
// moment it is told (a screen reader reads only the shown cells of a row and
// would say nothing), and a row the scroll does not reach is not.
TEST_F(SessionsListAccessibilityTest, ACellPageDownMovesToIsShownWhenToldThoughTheListStillScrolls) {
    Globals::AllSessionsExpanded = true;
    for (int i = 0; i < 300; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "host-%03d", i);
        Globals::sessions->Set(std::to_string(2000 + i), Session(label));
    }
    Open();
    QAccessibleInterface* tree = Of(list());
    Walk(tree);
    GiveFocus(list().NativeWidget());
    ASSERT_TRUE(list().NativeWidget()->hasFocus());
    list().setListIndex(RowOf("host-000"));
    for (const char* page : {"the first page", "the second page"}) {
        Events().clear();
        testing_support::Key(list().NativeWidget(), Qt::Key_PageDown);
        const std::vector<Heard> focus = HeardOf({QAccessible::Focus});
        ASSERT_EQ(focus.size(), 1u) << page;
        QAccessibleInterface* cell = tree->child(focus.front().child);
        ASSERT_NE(cell, nullptr) << page;
        EXPECT_TRUE(cell->state().focused) << page;
        EXPECT_FALSE(cell->state().offscreen) << page << ": " << focus.front().text << " is told as not shown";
    }
    QAccessibleInterface* last = tree->tableInterface()->cellAt(tree->tableInterface()->rowCount() - 1, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->state().offscreen) << last->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionsListAccessibilityTest, ASessionRelabelledAndTheListReloadedIsTold) {
    Open();
    QAccessibleInterface* tree = Of(list());
    Walk(tree);
    Events().clear();
    Globals::sessions->Find(fw::Variant("1000"))
        ->AsObject<fw::Dictionary>()
        ->Set(std::string(Globals::Keys::SessionLabel), "www");
    list().Load();
    const auto told = [] {
        for (const Heard& h : Events())
            if (h.type == QAccessible::TableModelChanged || (h.type == QAccessible::NameChanged && h.text == "www"))
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor(told, 2000)) << "the changed row was not told";
    EXPECT_EQ(Walk(tree), (std::vector<std::string>{"+All Sessions", "+Lab", "-Servers", "db", "www"}));
    EXPECT_TRUE(sink.reports.empty());
}

class GroupEditorAccessibilityTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        SKIP_UNLESS_ACTIVE();
        Preferences::initprefs();
        auto group = [](const char* label, int tabbed) {
            auto record = std::make_shared<fw::Dictionary>();
            record->Set(std::string(Globals::Keys::Label), std::string(label));
            record->Set(std::string(Globals::Keys::Tabbed), tabbed);
            return record;
        };
        Globals::groups = std::make_shared<fw::Dictionary>();
        Globals::groups->Set("0", group("Servers", 1));
        Globals::groups->Set("1", group("Lab", 0));
        Globals::sessions = std::make_shared<fw::Dictionary>();
    }
    void TearDown() override {
        SessionListServices::UpdateStatusMenu = nullptr;
        window.reset();
        FrameworkTest::TearDown();
    }

    Listening listening;
    windows_testing::SavedWindowServices savedHooks;
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    std::shared_ptr<GroupEditWIndow> window;
};

TEST_F(GroupEditorAccessibilityTest, TheGroupsListShowsEachGroupWithItsTabbedBoxAndTellsAToggle) {
    window = GroupEditWIndow::Instance();
    ZarvoDataView::DataView& grid = *window->Listbox1();
    QAccessibleInterface* table = Of(grid);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    // Each box named with its group's name, which a reader moving down the
    // Tabbed column says.
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"[x]Servers Tabbed", "Servers", "[ ]Lab Tabbed", "Lab"}));
    QAccessibleInterface* lab = table->tableInterface()->cellAt(1, 0);
    Events().clear();
    lab->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    const Heard toggled{QAccessible::StateChanged, -1, "Lab Tabbed"};
    const auto told = [&] {
        const std::vector<Heard> states = HeardOf({QAccessible::StateChanged});
        return std::count(states.begin(), states.end(), toggled);
    };
    WaitFor([&] { return told() > 0; }, 2000);
    EXPECT_TRUE(lab->state().checked);
    EXPECT_EQ(told(), 1);
    const fw::Variant* stored = window->GroupsDictionary->Find(fw::Variant("1"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->AsObject<fw::Dictionary>()->Lookup(fw::Variant(std::string(Globals::Keys::Tabbed))).ToString(),
              "1")
        << "the toggle reaches the working copy as a click does";
    EXPECT_TRUE(sink.reports.empty());
}

class ForwardingAccessibilityTest : public windows_testing::SessionEditorTest {
protected:
    void SetUp() override {
        SKIP_UNLESS_ACTIVE();
        SessionEditorTest::SetUp();
    }
    Listening listening;
};

TEST_F(ForwardingAccessibilityTest, TheForwardingListShowsItsHeadingsAndRowsAndTellsAnEdit) {
    auto record = std::make_shared<fw::Dictionary>();
    record->Set(std::string(Globals::Keys::Protocol), "SSH");
    record->Set(fw::Variant("Forwarding"), fw::Variant("L\tlocalhost\t8080\tweb\t80\rR\t\t2222\tlab\t22"));
    auto editor = Open(record);
    ForwardingListBox& list = *editor->Forwarding();
    QAccessibleInterface* table = Of(list);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"#Type", "#From Address", "#Port", "#To Address", "#Port", "L",
                                                     "localhost", "8080", "web", "80", "R", "", "2222", "lab", "22"}));
    Events().clear();
    list.EditCell(0, 3);
    ASSERT_NE(list.ActiveCell(), nullptr);
    list.ActiveCell()->setText("www");
    list.EditCell(-1, -1);  // ends the edit
    WaitFor([] { return !HeardOf({QAccessible::NameChanged}).empty(); }, 2000);
    EXPECT_EQ(table->tableInterface()->cellAt(0, 3)->text(QAccessible::Name), "www");
    EXPECT_EQ(HeardOf({QAccessible::NameChanged, QAccessible::ValueChanged}),
              (std::vector<Heard>{{QAccessible::NameChanged, -1, "www"}, {QAccessible::ValueChanged, -1, "www"}}));
    EXPECT_FALSE(HeardOf({QAccessible::TableModelChanged}).empty());
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's bridge switches accessibility on once the session's accessibility
    // bus is there and a screen reader asks, or always when told so.
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
        skipReason = "no D-Bus session (run it in dbus-run-session); the accessibility walk is not tried";
    else if (std::system("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                         "org.a11y.Bus.GetAddress >/dev/null 2>&1") != 0)
        skipReason =
            "the accessibility bus does not start (is at-spi2-core installed?); the accessibility walk is not tried";
    return testing_support::RunTestsOnXServer(argc, argv, skipReason, "the accessibility walk");
}
