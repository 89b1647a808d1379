// The sessions window's button actions on the real window and session list:
// launching (the launcher recorded), edit, clone, new and delete (the editor
// and the confirmation recorded), and the export.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "common/RunningTerminal.h"
#include "common/Testing.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/LaunchTesting.h"
#include "sessions/PrefsTesting.h"
#include "sessions/Launcher.h"
#include "sessions/PendingSave.h"
#include "sessions/TerminalAccess.h"
#include "windows/RecordingWindow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"
#include "windows/WindowServicesTesting.h"
#include "common/Folders.h"

namespace {

// The window with its launcher recorded: "<label> <tab index> <group label
// or ->" per launch, "tab" per new tab, "disabled" when the list was not
// disabled during a launch.
class LaunchRecordingWindow : public ShortcutListWindow {
public:
    void LaunchSteps(std::vector<TerminalAccess::LaunchStep> steps) override {
        for (const auto& step : steps) {
            if (step.newTab) {
                launches.push_back("tab");
                continue;
            }
            std::string entry = Globals::ReadText(step.session, Globals::Keys::SessionLabel) + " " +
                                std::to_string(step.tabIndex) + " " +
                                (step.group ? Globals::ReadText(step.group, Globals::Keys::Label) : "-");
            if (SessionListBox()->Enabled()) entry += " (list enabled)";
            launches.push_back(entry);
        }
    }

    std::vector<std::string> launches;
};

struct EditRequest {
    std::string title;
    std::shared_ptr<fw::Window> parent;
    fw::DictionaryRef record;
    std::string selectedKey;  // column 1 of the list's selected row when the editor opened
};

struct ConfirmRequest {
    std::string message, action, cancel;
    std::shared_ptr<fw::Window> parent;
};

class ShortcutListWindowActionsTest : public windows_testing::SessionsWindowTest<LaunchRecordingWindow> {
protected:
    // The open group "Servers" (key "0") holding "web" (1000) and "db"
    // (1001), then `ungrouped` in no group under the keys from 1002 on.
    static void AddServers(const std::vector<std::string>& ungrouped = {}) {
        Globals::groups->Set("0", Group("Servers", true));
        AddWebAndDbThen(ungrouped);
    }
    static void AddWebAndDbThen(const std::vector<std::string>& ungrouped) {
        Globals::sessions->Set("1000", Session("web", {"0"}));
        Globals::sessions->Set("1001", Session("db", {"0"}));
        for (std::size_t i = 0; i < ungrouped.size(); ++i) {
            Globals::sessions->Set(std::to_string(1002 + i), Session(ungrouped[i]));
        }
    }

    void SetUp() override {
        FreshTables();
        Globals::AllSessionsExpanded = false;
        WindowServices::EditSession = [this](const std::string& title, const std::shared_ptr<fw::Window>& parent,
                                             fw::DictionaryRef& record) {
            const std::int64_t row = window->SessionListBox()->ListIndex();
            edits.push_back({title, parent, record, row >= 0 ? window->SessionListBox()->Cell(row, 1) : ""});
            if (replaceRecord) record = replaceRecord;
        };
        WindowServices::ConfirmAction = [this](const std::string& message, const std::string& action,
                                               const std::string& cancel, const std::shared_ptr<fw::Window>& parent) {
            confirms.push_back({message, action, cancel, parent});
            if (duringConfirmation) duringConfirmation();
            return confirmAnswer;
        };
    }
    // The `n`-th row (from 0) showing `text`; a missing row fails the test.
    std::int64_t RowOf(const std::string& text, int n = 0) {
        const std::int64_t row = SessionsWindowTest::RowOf(text, n);
        if (row < 0) ADD_FAILURE() << "no row " << text;
        return row;
    }
    void Select(const std::vector<std::int64_t>& rows) {
        list().setListIndex(-1);
        for (const auto r : rows) list().setSelected(r, true);
        window->EnableButtons();
    }
    std::vector<std::string> SessionKeys() {
        std::vector<std::string> keys;
        for (const auto& k : Globals::sessions->Keys()) keys.push_back(k.ToString());
        return keys;
    }
    fw::DictionaryRef Stored(const std::string& key) {
        return Globals::sessions->Lookup(fw::Variant(key)).AsObject<fw::Dictionary>();
    }
    // The session table as saved in the preferences (null when never saved).
    fw::DictionaryRef SavedSessions() { return Preferences::prefgetvalue("Sessions").AsObject<fw::Dictionary>(); }

    windows_testing::SavedWindowServices savedHooks;
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    fw::ScriptedDialogs dialogs;
    std::vector<EditRequest> edits;
    fw::DictionaryRef replaceRecord;
    std::vector<ConfirmRequest> confirms;
    bool confirmAnswer = true;
    std::function<void()> duringConfirmation;
};

// ---- launching ----

// Groups: "Aa tabbed" (tabbed, sorts above "All Sessions", open), "Lab"
// (open), "Empty" (tabbed, no sessions). Sessions: web and db in "Aa tabbed",
// alpha in "Lab", zed in none. "All Sessions" open.
class LaunchTest : public ShortcutListWindowActionsTest {
protected:
    void SetUp() override {
        ShortcutListWindowActionsTest::SetUp();
        auto aa = Group("Aa tabbed", true, 1);
        aa->Set("XPosition", "30");
        Globals::groups->Set("0", aa);
        Globals::groups->Set("1", Group("Lab", true));
        Globals::groups->Set("2", Group("Empty", false, 2));
        Globals::sessions->Set("1000", Session("web", {"0"}));
        Globals::sessions->Set("1001", Session("db", {"0"}));
        Globals::sessions->Set("1002", Session("alpha", {"1"}));
        Globals::sessions->Set("1003", Session("zed"));
        Globals::AllSessionsExpanded = true;
        Open();
    }
};

TEST_F(LaunchTest, LaunchesTheSelectionInLabelOrderWithTabsWhenAGroupIsTabbed) {
    struct Case {
        std::vector<std::pair<std::string, int>> rows;  // row text, occurrence
        std::vector<std::string> launches;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        // Every session, each its own window.
        {{{"All Sessions", 0}}, {"alpha -1 -", "db -1 -", "web -1 -", "zed -1 -"}},
        {{{"Lab", 0}}, {"alpha -1 -"}},
        // A tabbed group: tabs of one window, its bounds, a new tab between two.
        {{{"Aa tabbed", 0}}, {"db 0 Aa tabbed", "tab", "web 1 Aa tabbed"}},
        // A session reached twice is launched once.
        {{{"Aa tabbed", 0}, {"web", 0}, {"web", 1}}, {"db 0 Aa tabbed", "tab", "web 1 Aa tabbed"}},
        // The tabbed flag stays; the last folder gives the bounds.
        {{{"Aa tabbed", 0}, {"Lab", 0}}, {"alpha 0 Lab", "tab", "db 1 Lab", "tab", "web 2 Lab"}},
        // "All Sessions" after the tabbed group: tabbed, no bounds group.
        {{{"Aa tabbed", 0}, {"All Sessions", 0}},
         {"alpha 0 -", "tab", "db 1 -", "tab", "web 2 -", "tab", "zed 3 -"}},
        // An empty tabbed group makes a single session a tab: no new tab.
        {{{"Empty", 0}, {"zed", 0}}, {"zed 0 Empty"}},
        // Session rows alone are never tabbed.
        {{{"zed", 0}, {"web", 0}}, {"web -1 -", "zed -1 -"}},
    };
    for (const auto& c : cases) {
        std::vector<std::int64_t> rows;
        std::string name;
        for (const auto& [text, n] : c.rows) {
            rows.push_back(RowOf(text, n));
            name += text + "/";
        }
        Select(rows);
        window->launches.clear();
        window->LaunchButton()->push();
        EXPECT_EQ(window->launches, c.launches) << name;
        EXPECT_TRUE(list().Enabled()) << name;
    }
    EXPECT_TRUE(sink.reports.empty());
}

// A launch by Return in the list leaves the keyboard in the list (disabled
// while it launches, the list had lost it to the Launch button); a launch by
// the Launch button leaves it there.
TEST_F(LaunchTest, TheKeyboardStaysWhereTheLaunchCameFrom) {
    testing_support::Activate(window->NativeWidget());
    Select({RowOf("zed")});
    list().SetFocus();
    testing_support::Key(list().NativeWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(window->launches, std::vector<std::string>{"zed -1 -"});
    EXPECT_TRUE(list().HasFocus());
    window->LaunchButton()->SetFocus();
    testing_support::Key(window->LaunchButton()->NativeWidget(), Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(window->launches.size(), 2u);
    EXPECT_TRUE(window->LaunchButton()->HasFocus());
    EXPECT_TRUE(sink.reports.empty());
}

// The list tells the window of a new selection a moment after it changes; a
// key typed before then acts on the selection as it stands: Ctrl+A then
// Return launches every session, Down from a folder then Ctrl+Backspace
// deletes the session moved to, Tab goes to the Launch button, a double
// click launches the row its first click selected.
TEST_F(LaunchTest, AKeyTypedRightAfterTheSelectionChangesActsOnThatSelection) {
    testing_support::Activate(window->NativeWidget());
    list().setListIndex(-1);
    window->EnableButtons();
    list().SetFocus();
    QWidget* keys = list().NativeWidget();
    testing_support::Key(keys, Qt::Key_A, Qt::ControlModifier, "\x01");
    testing_support::Key(keys, Qt::Key_Return, Qt::NoModifier, "\r");
    const std::vector<std::string> typed = window->launches;
    window->launches.clear();
    window->LaunchButton()->push();
    EXPECT_EQ(typed.size(), 7u) << "every session, as tabs of the last group";
    EXPECT_EQ(typed, window->launches) << "Return launched other than the Launch button does";

    // From a folder row (nothing to delete) down to its first session.
    list().setListIndex(RowOf("Lab"));
    window->EnableButtons();
    ASSERT_FALSE(window->DeleteButton()->Enabled());
    testing_support::Key(keys, Qt::Key_Down, Qt::NoModifier);
    ASSERT_EQ(list().Cell(list().ListIndex(), 0), "alpha");
    testing_support::Key(keys, Qt::Key_Backspace, Qt::ControlModifier, "\b");
    ASSERT_EQ(confirms.size(), 1u) << "Ctrl+Backspace did not ask to delete the row moved to";
    EXPECT_FALSE(Globals::sessions->HasKey(fw::Variant("1002")));

    // Tab right after a row was selected from none goes to the Launch button,
    // which Space pushes.
    list().setListIndex(-1);
    window->EnableButtons();
    window->launches.clear();
    list().SetFocus();
    ASSERT_FALSE(window->LaunchButton()->Enabled());
    testing_support::Key(keys, Qt::Key_Down, Qt::NoModifier);
    testing_support::Key(keys, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_TRUE(window->LaunchButton()->HasFocus()) << "Tab passed over the Launch button";
    testing_support::Key(window->LaunchButton()->NativeWidget(), Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(window->launches, (std::vector<std::string>{"db 0 Aa tabbed", "tab", "web 1 Aa tabbed"}))
        << "the first row, the tabbed group";

    // A double click right after its first click selected a row.
    list().setListIndex(-1);
    window->EnableButtons();
    window->launches.clear();
    list().setListIndex(RowOf("zed"));
    list().DoubleClick(5, 5);
    EXPECT_EQ(window->launches, std::vector<std::string>{"zed -1 -"});
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(LaunchTest, AListThatNoLongerMatchesTheTablesLaunchesNothingAndIsEnabledAgain) {
    Select({RowOf("zed"), RowOf("web")});
    Globals::sessions->Remove(fw::Variant("1003"));
    window->LaunchButton()->push();
    EXPECT_TRUE(window->launches.empty());
    EXPECT_TRUE(list().Enabled());
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "ShortcutListWindow.LaunchButton.Action");
}

// ---- edit ----

class EditTest : public ShortcutListWindowActionsTest {
protected:
    void SetUp() override {
        ShortcutListWindowActionsTest::SetUp();
        AddServers();
        Globals::sessions->Set("1003", Session("mail"));
        Open();
    }
};

TEST_F(EditTest, EditOpensTheEditorOnTheTablesRecordAndSavesTheTables) {
    const fw::DictionaryRef web = Stored("1000");
    Select({RowOf("web")});
    window->EditButton()->push();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].title, "Editing web");
    EXPECT_EQ(edits[0].parent, window);
    EXPECT_EQ(edits[0].record, web) << "the table's own record";
    ASSERT_TRUE(testing_support::WaitFor([&] { return SavedSessions() != nullptr; }, 10000));
    EXPECT_TRUE(SavedSessions()->HasKey(fw::Variant("1000")));

    // A record put in place by the editor is stored under the key.
    replaceRecord = Session("other");
    window->EditButton()->push();
    EXPECT_EQ(Stored("1000"), replaceRecord);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(EditTest, EditAndCloneDoNothingWithoutOneSelectedSessionRow) {
    // Folder rows and no selection at all; a stray table entry under the
    // folder's key must not be taken for a session row.
    Globals::groups->RemoveAll();
    Globals::sessions->Set("All Sessions", Session("stray"));
    list().Load();
    ASSERT_EQ(list().ListCount(), 1);
    const auto before = SessionKeys();
    for (const std::vector<std::int64_t>& rows : {std::vector<std::int64_t>{}, std::vector<std::int64_t>{0}}) {
        Select(rows);
        window->EditButton()->push();
        window->CloneButton()->push();
        EXPECT_TRUE(edits.empty());
        EXPECT_EQ(SessionKeys(), before);
        EXPECT_FALSE(Globals::SavePrefsPending()) << "no save asked for";
        EXPECT_EQ(SavedSessions(), nullptr) << "nothing saved";
    }
    EXPECT_TRUE(sink.reports.empty());
}

// The keyboard's menu key and Shift+F10 open the contextual menu for the
// row the keyboard is on, wherever that row is in the list (scrolled into
// view when it is not shown), and its Edit edits that row's session.
TEST_F(ShortcutListWindowActionsTest, TheKeyboardsMenuIsForTheKeyboardsRow) {
    for (int i = 1; i <= 40; ++i) {
        const std::string label = (i < 10 ? "s0" : "s") + std::to_string(i);
        Globals::sessions->Set(std::to_string(1000 + i), Session(label));
    }
    Globals::AllSessionsExpanded = true;
    Open();
    testing_support::Activate(window->NativeWidget());
    list().SetFocus();
    QWidget* keys = list().NativeWidget();
    ASSERT_GT(list().RowFromXY(5, list().Height() / 2, true), 3) << "the list's middle is further down";

    struct Case {
        std::vector<int> moves;  // keys before the menu
        bool shiftF10;           // Shift+F10 rather than the menu key
        std::string edited;      // the label of the session Edit opens
    };
    const std::vector<Case> cases = {
        {{Qt::Key_Home, Qt::Key_Down, Qt::Key_Down}, false, "s02"},
        {{Qt::Key_Home, Qt::Key_Down}, true, "s01"},
        {{Qt::Key_End}, false, "s40"},
        {{Qt::Key_End, Qt::Key_Up}, true, "s39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited);
        edits.clear();
        for (const int key : c.moves) testing_support::Key(keys, key);
        std::string shownFor;
        std::vector<std::string> items;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            const std::int64_t row = list().ListIndex();
            shownFor = row >= 0 ? list().Cell(row, 0) : "";
            // Near the top, the menu shows right below the row, in sight of it.
            const QPoint top = keys->mapFromGlobal(menu->geometry().topLeft());
            if (row < 5 && list().RowFromXY(5, top.y() - 2, true) != row) shownFor += " (not below the row)";
            for (QAction* action : menu->actions()) {
                items.push_back(testing_support::ShownText(action->text()));
                if (items.back() == "Edit") menu->setActiveAction(action);
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        });
        if (c.shiftF10) {
            testing_support::Key(keys, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            testing_support::MenuKey(keys);
        }
        EXPECT_EQ(shownFor, c.edited) << testing::PrintToString(items);
        ASSERT_EQ(edits.size(), 1u) << testing::PrintToString(items);
        EXPECT_EQ(edits[0].title, "Editing " + c.edited);
    }
    EXPECT_TRUE(sink.reports.empty());
}

// ---- clone and new ----

TEST_F(EditTest, CloneStoresADeepCopyUnderTheSmallestFreeKeyAndEditsIt) {
    Stored("1001")->Set("Forwarding", "L\tnear\t8080\tfar\t80");
    Select({RowOf("db")});
    window->CloneButton()->push();
    ASSERT_EQ(edits.size(), 1u);
    const fw::DictionaryRef copy = Stored("1002");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(edits[0].title, "Editing db Copy");
    EXPECT_EQ(edits[0].record, copy);
    EXPECT_EQ(edits[0].selectedKey, "1002");
    EXPECT_EQ(Globals::ReadText(copy, "SessionLabel"), "db Copy");
    EXPECT_EQ(Globals::ReadText(copy, "Forwarding"), "L\tnear\t8080\tfar\t80");
    EXPECT_EQ(Globals::ReadText(copy, "Address"), "db.example.org");
    const auto groups = copy->Lookup(fw::Variant("Groups")).AsObject<fw::Dictionary>();
    const auto originalGroups = Stored("1001")->Lookup(fw::Variant("Groups")).AsObject<fw::Dictionary>();
    ASSERT_NE(groups, nullptr);
    EXPECT_NE(groups, originalGroups) << "a copy of its own";
    EXPECT_TRUE(groups->HasKey(fw::Variant("0")));
    EXPECT_EQ(Globals::ReadText(Stored("1001"), "SessionLabel"), "db") << "the original unchanged";
    EXPECT_TRUE(Globals::AllSessionsExpanded);
    EXPECT_TRUE(testing_support::WaitFor([&] { return prefs.TextOnDisk("Sessions", "1002", "SessionLabel") == "db Copy"; }, 10000))
        << "the file holds the clone";

    // The clone of the clone (selected by the first clone) takes the next key.
    window->CloneButton()->push();
    EXPECT_EQ(Globals::ReadText(Stored("1004"), "SessionLabel"), "db Copy Copy");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ShortcutListWindowActionsTest, NewStoresAnUntitledSessionUnderTheSmallestFreeKeyAndEditsItUnderAllSessions) {
    Open();
    window->NewButton()->push();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(SessionKeys(), std::vector<std::string>{"1000"});
    const fw::DictionaryRef record = Stored("1000");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Count(), 2);
    EXPECT_EQ(Globals::ReadText(record, "SessionLabel"), "Untitled");
    EXPECT_EQ(Globals::ReadBoolean(record->Lookup("ToFront")), true);
    EXPECT_EQ(edits[0].title, "Editing Untitled");
    EXPECT_EQ(edits[0].record, record);
    EXPECT_TRUE(testing_support::WaitFor([&] { return prefs.TextOnDisk("Sessions", "1000", "SessionLabel") == "Untitled"; }, 10000))
        << "the file holds the new session";

    // A group sorting above "All Sessions", open and holding "Untitled"
    // sessions: the new row chosen is the one under "All Sessions".
    Globals::groups->Set("0", Group("Aardvark", true));
    Globals::sessions->Set("1001", Session("Untitled", {"0"}));
    Globals::sessions->Set("1003", Session("x", {"0"}));
    window->NewButton()->push();
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1].selectedKey, "1002");
    const std::int64_t selected = list().ListIndex();
    EXPECT_GT(selected, list().AllSessionsRow());
    EXPECT_GT(list().AllSessionsRow(), RowOf("Aardvark"));
    EXPECT_TRUE(list().Expanded(list().AllSessionsRow()));
    EXPECT_TRUE(sink.reports.empty());
}

// ---- delete ----

class DeleteTest : public ShortcutListWindowActionsTest {
protected:
    void SetUp() override {
        ShortcutListWindowActionsTest::SetUp();
        AddServers({"mail"});
        Globals::AllSessionsExpanded = true;
        Open();
    }
};

TEST_F(DeleteTest, DeleteAsksThenRemovesTheSelectedSessions) {
    struct Case {
        std::vector<std::pair<std::string, int>> rows;
        bool answer;
        std::string question;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases = {
        {{{"web", 0}, {"db", 0}, {"mail", 0}}, true, "Delete 3 Sessions", {}},
        {{{"mail", 0}}, true, "Delete 1 Sessions", {"1000", "1001"}},
        {{}, true, "Delete 0 Sessions", {"1000", "1001", "1002"}},
        {{{"web", 0}, {"db", 0}}, false, "Delete 2 Sessions", {"1000", "1001", "1002"}},
        // Under "All Sessions" and under the open group: counted twice, removed once.
        {{{"web", 0}, {"web", 1}}, true, "Delete 2 Sessions", {"1001", "1002"}},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const auto& [text, n] : c.rows) name += text + "/";
        Globals::sessions->RemoveAll();
        AddWebAndDbThen({"mail"});
        list().Load();
        std::vector<std::int64_t> rows;
        for (const auto& [text, n] : c.rows) rows.push_back(RowOf(text, n));
        Select(rows);
        confirms.clear();
        confirmAnswer = c.answer;
        window->DeleteButton()->push();
        ASSERT_EQ(confirms.size(), 1u) << name;
        EXPECT_EQ(confirms[0].message, c.question) << name;
        EXPECT_EQ(confirms[0].action, "Delete");
        EXPECT_EQ(confirms[0].cancel, "Cancel");
        EXPECT_EQ(confirms[0].parent, window);
        EXPECT_EQ(SessionKeys(), c.left) << name;
        if (c.answer) {
            EXPECT_TRUE(testing_support::WaitFor([&] { return prefs.KeysOnDisk("Sessions") == c.left; }, 10000))
                << name << ": the file holds the deletion";
        }
        // The list is rebuilt from the tables, confirmed or not.
        std::int64_t sessionRows = 0;
        for (std::int64_t r = 0; r < list().ListCount(); ++r) sessionRows += list().IsFolderRow(r) ? 0 : 1;
        std::int64_t expectedRows = 0;
        for (const auto& key : c.left) expectedRows += key == "1002" ? 1 : 2;
        EXPECT_EQ(sessionRows, expectedRows) << name;
    }
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_TRUE(sink.reports.empty());
}

// A cancelled Delete leaves the selection as it was: every selected row
// selected again in the rebuilt list, so that the next Delete asks for all.
TEST_F(DeleteTest, ACancelledDeletionLeavesTheSelectionAsItWas) {
    std::vector<std::int64_t> rows = {RowOf("web"), RowOf("db"), RowOf("mail")};
    Select(rows);
    std::sort(rows.begin(), rows.end());
    confirmAnswer = false;
    window->DeleteButton()->push();
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(list().SelectedRows(), rows);
    EXPECT_TRUE(window->DeleteButton()->Enabled());
    window->DeleteButton()->push();
    ASSERT_EQ(confirms.size(), 2u);
    EXPECT_EQ(confirms[1].message, "Delete 3 Sessions");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(DeleteTest, ARefusedDeletionSavesNothing) {
    Select({RowOf("web")});
    confirmAnswer = false;
    window->DeleteButton()->push();
    EXPECT_FALSE(Globals::SavePrefsPending()) << "nothing changed, no save asked for";
    EXPECT_FALSE(std::filesystem::exists(prefs.File())) << "nothing changed, nothing written";
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(DeleteTest, ASelectedFolderRowPointsToTheGroupEditorAndDeletesNothing) {
    for (const auto& rows : {std::vector<std::int64_t>{RowOf("web"), RowOf("Servers")},
                             std::vector<std::int64_t>{RowOf("All Sessions")}}) {
        Select(rows);
        window->DeleteButton()->push();
    }
    EXPECT_TRUE(confirms.empty());
    EXPECT_EQ(SessionKeys(), (std::vector<std::string>{"1000", "1001", "1002"}));
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[0].kind, fw::ScriptedDialogs::Request::Kind::Message);
    EXPECT_EQ(dialogs.Requests()[0].message.message, "Please Use The Group Editor (Ctrl+2) to Delete a Group.");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(DeleteTest, TheSessionsSelectedWhenAskedAreTheOnesRemovedEvenIfTheListReloadsMeanwhile) {
    Select({RowOf("web")});
    duringConfirmation = [&] {
        // A session that sorts first comes in and the list is rebuilt: the
        // selected position now shows another session.
        Globals::sessions->Set("1003", Session("aaa"));
        list().Load();
    };
    window->DeleteButton()->push();
    EXPECT_EQ(SessionKeys(), (std::vector<std::string>{"1001", "1002", "1003"}));
    EXPECT_TRUE(sink.reports.empty());
}

// ---- export ----

TEST_F(DeleteTest, ExportWritesTheSelectedSessionsToTheChosenFile) {
    const testing_support::TempFolder temp("actions");
    const std::filesystem::path folder = temp.Path();
    const std::filesystem::path file = folder / "Chosen.mq3";
    Select({RowOf("Servers")});
    dialogs.AnswerSave(file.string());
    EXPECT_TRUE(window->Export());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<key>1000</key>"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("<key>1001</key>"), std::string::npos);
    EXPECT_EQ(text.str().find("<key>1002</key>"), std::string::npos);
    EXPECT_EQ(dialogs.Requests().at(0).save.suggestedName, "Untitled.mq3");

    dialogs.AnswerSave(std::nullopt);
    EXPECT_FALSE(window->Export()) << "cancelled";
    EXPECT_TRUE(sink.reports.empty());
}

// Four sessions, two of them in the open group "Servers"; the window shown
// and clicked with the mouse.
class ClickedSelectionTest : public ShortcutListWindowActionsTest {
protected:
    void SetUp() override {
        ShortcutListWindowActionsTest::SetUp();
        AddServers({"mail", "news"});
        Globals::AllSessionsExpanded = true;
        Open();
        window->Show();
        QApplication::processEvents();
    }
    // A press and a release of the left button on the row, with `modifiers`
    // held; waits until the grid has taken the release (its drag poll).
    void Click(std::int64_t row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* widget = list().NativeWidget();
        const fw::Rect cell = list().RectFromCell(row, 0);
        const QPoint at(static_cast<int>(cell.Left + cell.Width / 2), static_cast<int>(cell.Top + cell.Height / 2));
        testing_support::Press(widget, at, Qt::LeftButton, modifiers);
        testing_support::SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
        ASSERT_TRUE(testing_support::WaitFor([&] { return !list().TrackingPointer(); }, 5000));
    }
    std::vector<std::string> SelectedTexts() {
        std::vector<std::string> texts;
        for (std::int64_t r = 0; r < list().ListCount(); ++r) {
            if (list().Selected(r)) texts.push_back(list().Cell(r, 0));
        }
        return texts;
    }
    // The session keys written by File > Export Selected.
    std::vector<std::string> Exported() {
        const testing_support::TempFolder temp("clicked");
        const std::filesystem::path folder = temp.Path();
        const std::filesystem::path file = folder / "Chosen.mq3";
        dialogs.AnswerSave(file.string());
        EXPECT_TRUE(window->HandleMenuCommand("FileExport"));
        std::vector<std::string> keys;
        if (std::filesystem::exists(file)) {
            const fw::DictionaryRef written = fw::ReadPropertyListFile(file);
            for (const auto& entry : *written) keys.push_back(entry.key.ToString());
        }
        return keys;
    }
};

TEST_F(ClickedSelectionTest, ExportSelectedWritesTheRowsClickedAndCtrlClicked) {
    // Each route starts from a full selection, the folder rows included.
    struct Case {
        std::string name;
        std::function<void()> selectAll;
    };
    const std::vector<Case> cases = {
        {"Select All", [&] { list().SelectAll(); }},
        {"every row clicked", [&] {
             Click(0);
             for (std::int64_t r = 1; r < list().ListCount(); ++r) Click(r, Qt::ControlModifier);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.selectAll();
        ASSERT_EQ(list().SelCount(), list().ListCount());
        Click(RowOf("mail"));
        EXPECT_EQ(SelectedTexts(), std::vector<std::string>{"mail"}) << "a plain click selects its row alone";
        Click(RowOf("db"), Qt::ControlModifier);
        EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"db", "mail"}));
        EXPECT_EQ(Exported(), (std::vector<std::string>{"1001", "1002"}));
    }
    EXPECT_TRUE(sink.reports.empty());
}

// ---- through the real Terminal ----

// The real window and launcher against a Terminal of the test's own.
class ThroughTheTerminal : public ShortcutListWindowActionsTest {
protected:
    static fw::DictionaryRef CustomCommand(const std::string& label, const std::string& command,
                                           const std::vector<std::string>& groups = {}) {
        auto record = Session(label, groups);
        record->Set(std::string(Globals::Keys::Protocol), "Custom Command");
        record->Set(std::string(Globals::Keys::CustomCommand), command);
        return record;
    }

    void SetUp() override {
        ShortcutListWindowActionsTest::SetUp();
        ASSERT_TRUE(terminal.Ok()) << "the Terminal did not start";
        Globals::myTermInfos.clear();
        TerminalAccess::SetAccessibilityPrompt([this] { ++refusals; });
    }
    void TearDown() override {
        if (real && !real->IsClosed()) real->Close();
        real.reset();
        Globals::myTermInfos.clear();
        TerminalAccess::SetAccessibilityPrompt({});
        EXPECT_TRUE(terminal.Quit()) << "the Terminal did not end after quit";
        ShortcutListWindowActionsTest::TearDown();
    }

    // Opens the window, selects the row showing `text` and presses Return.
    void LaunchRow(const std::string& text) {
        real = ShortcutListWindow::OpenNew<ShortcutListWindow>();
        SessionList& rows = *real->SessionListBox();
        std::int64_t row = -1;
        for (std::int64_t r = 0; r < rows.ListCount() && row < 0; ++r) {
            if (rows.Cell(r, 0) == text) row = r;
        }
        ASSERT_GE(row, 0) << text;
        rows.setListIndex(row);
        ASSERT_TRUE(real->HandleKey("\r", false)) << "Return launches";
        EXPECT_TRUE(rows.Enabled());
        ASSERT_TRUE(sessions_testing::LaunchesDone());
    }

    testing_support::RunningTerminal terminal;
    testing_support::ScopedScriptOptions options{terminal.ClientOptions()};
    std::shared_ptr<ShortcutListWindow> real;
    int refusals = 0;
};

// A Custom Command session launched from the list runs in a new Terminal
// window, titled with its label, and its output is read back from the tab.
TEST_F(ThroughTheTerminal, ACustomCommandSessionLaunchedFromTheListRunsAndIsReadBack) {
    Globals::sessions->Set("1000", CustomCommand("Marker", "echo MARK$((6*7))"));
    Globals::AllSessionsExpanded = true;
    LaunchRow("Marker");

    ASSERT_EQ(Globals::myTermInfos.size(), 1u);
    const std::string id = Globals::myTermInfos.back()->ID();
    ASSERT_NE(id, "");
    const auto tab = fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(std::stoll(id)));
    const std::string contents = terminal.WaitForText(tab, "MARK42");
    EXPECT_NE(contents.find("MARK42"), std::string::npos) << contents;
    EXPECT_EQ(terminal.Client().CustomTitle(tab), "Marker");
    EXPECT_TRUE(sink.reports.empty());
}

// A tabbed group launched from its folder row: one window, one tab per
// session in label order, each running its own command.
TEST_F(ThroughTheTerminal, ATabbedGroupLaunchedFromItsFolderOpensItsSessionsAsTabsOfOneWindow) {
    Globals::groups->Set("0", Group("Pair", false, 1));
    Globals::sessions->Set("1000", CustomCommand("Two", "echo TWO$((1+1))", {"0"}));
    Globals::sessions->Set("1001", CustomCommand("One", "echo ONE$((1+0))", {"0"}));
    LaunchRow("Pair");

    const std::string id = TerminalAccess::TabbedWindowID();
    ASSERT_NE(id, "");
    const auto window = fw::TerminalSpecifier::WindowId(std::stoll(id));
    ASSERT_EQ(terminal.Client().Count(fw::TerminalSpecifier::TabsOf(window)), 2);
    const std::vector<std::pair<std::string, std::string>> expected = {{"One", "ONE1"}, {"Two", "TWO2"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto tab = fw::TerminalSpecifier::Tab(static_cast<std::int64_t>(i) + 1, window);
        EXPECT_EQ(terminal.Client().CustomTitle(tab), expected[i].first);
        const std::string contents = terminal.WaitForText(tab, expected[i].second);
        EXPECT_NE(contents.find(expected[i].second), std::string::npos) << contents;
    }
    EXPECT_EQ(refusals, 0);
    EXPECT_TRUE(sink.reports.empty());
}

// Escape in the sessions window stops a launch under way, as the progress
// notice's Stop does, also while the launch waits for a Terminal that does
// not answer (stopped with SIGSTOP); with no launch under way Escape is
// left to the window.
TEST_F(ThroughTheTerminal, EscapeInTheSessionsWindowStopsALaunchUnderWay) {
    for (int i = 0; i < 200; ++i) {
        Globals::sessions->Set(std::to_string(1000 + i), CustomCommand("S" + std::to_string(i), "true"));
    }
    Globals::AllSessionsExpanded = true;
    real = ShortcutListWindow::OpenNew<ShortcutListWindow>();
    testing_support::Activate(real->NativeWidget());
    SessionList& rows = *real->SessionListBox();
    std::int64_t all = -1;
    for (std::int64_t r = 0; r < rows.ListCount() && all < 0; ++r) {
        if (rows.Cell(r, 0) == "All Sessions") all = r;
    }
    ASSERT_GE(all, 0);
    rows.setListIndex(all);
    rows.SetFocus();
    EXPECT_FALSE(real->HandleKey("\x1b", false)) << "no launch under way: Escape is the window's";

    const auto pid = static_cast<pid_t>(terminal.Pid());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    struct Continues {
        pid_t pid;
        ~Continues() { ::kill(pid, SIGCONT); }
    } continues{pid};
    QWidget* keys = rows.NativeWidget();
    testing_support::Key(keys, Qt::Key_Return, Qt::NoModifier, "\r");
    ASSERT_NE(TerminalAccess::LaunchQueue::Instance().Progress().state, TerminalAccess::LaunchState::Idle);
    EXPECT_LT(sessions_testing::TimerLatency(), sessions_testing::kNoWaitForTheTerminal);
    testing_support::Key(keys, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_TRUE(sessions_testing::LaunchQueueIdle()) << "Escape did not stop the launch";
    EXPECT_EQ(TerminalAccess::LaunchStepsWaiting(), 0u);
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
