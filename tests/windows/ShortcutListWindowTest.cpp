/*
 * Exercises the sessions window end to end: its list, its bar of five buttons, its menu items and
 * its stored bounds. The fixture fills the group and session tables before a test calls Open,
 * since the window lists what they hold at that moment. A test then selects rows, presses keys or
 * calls handlers, and reads the outcome from the button states, from the action names
 * RecordingWindow leaves in Heard, or from the error sink. Heard, the tables, the preferences and
 * the PreferencesWindow hook are shared state, so the fixture prepares or resets them around the
 * tests. Checks that depend on the event loop poll with WaitFor instead of reading once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/AccessibleTree.h"
#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "common/Pictures.h"
#include "common/Testing.h"
#include "platform/widgets/CheckBox.h"
#include "platform/widgets/Keyboard.h"
#include "sessions/Globals.h"
#include "sessions/Import.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/MenuBar1.h"
#include "windows/RecordingWindow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"

namespace {

using windows_testing::Heard;
using windows_testing::RecordingWindow;

// Gives each test two groups and two sessions, both sessions in Servers. A test calls Open itself,
// so it can store preferences or set hooks first and have the window see them as it opens.
class ShortcutListWindowTest : public windows_testing::SessionsWindowTest<RecordingWindow> {
protected:
    testing_support::DesignedFrames frames;
    void SetUp() override {
        // The tables are emptied before they are filled, so row counts and RowOf lookups depend
        // only on the entries below. The keys "0" and "1" are the ones the sessions name as their
        // groups.
        FreshTables();
        Globals::groups->Set("0", Group("Servers", true));
        Globals::groups->Set("1", Group("Lab", false));
        Globals::sessions->Set("1000", Session("web", {"0"}));
        Globals::sessions->Set("1001", Session("db", {"0"}));
        Heard().clear();
    }
    void TearDown() override {
        // The base class tears down first, and only then is the hook dropped. The stripes test
        // stores a lambda there that owns a window, and without this line that window would live
        // on into later tests.
        SessionsWindowTest::TearDown();
        SessionListServices::PreferencesWindow = nullptr;
    }

    // Replaces the whole selection: index -1 clears it, then each text adds its row, so an empty
    // list leaves nothing selected. Each text must name a row now shown, because RowOf gives -1
    // for one that is not. EnableButtons is called directly so that the button states are current
    // as soon as this returns.
    void Select(const std::vector<std::string>& texts) {
        list().setListIndex(-1);
        for (const auto& t : texts) list().setSelected(RowOf(t), true);
        window->EnableButtons();
    }
    // Packs the five button states into one string in bar order: the first letter of the caption
    // if enabled, a dash if not. With only Launch and New enabled it gives "L---N". This works
    // because the five captions start with different letters.
    std::string Enabled() {
        std::string out;
        for (const auto& b : {window->LaunchButton(), window->EditButton(), window->CloneButton(),
                              window->DeleteButton(), window->NewButton()}) {
            out += b->Enabled() ? b->Text.substr(0, 1) : "-";
        }
        return out;
    }
    // Left edges in the same bar order as Enabled, so that a whole layout compares as one list.
    std::vector<std::int64_t> ButtonLefts() {
        std::vector<std::int64_t> out;
        for (const auto& b : {window->LaunchButton(), window->EditButton(), window->CloneButton(),
                              window->DeleteButton(), window->NewButton()}) {
            out.push_back(b->Left());
        }
        return out;
    }

    // Several tests expect the designed size, 230 by 400, which holds only while no bounds stored
    // by an earlier test are found. As a member it is in place before SetUp runs and lasts through
    // TearDown.
    sessions_testing::FreshPreferences prefs;
    // Collects the errors reported while a test runs. Many tests end by expecting it to be empty,
    // which catches a handler that failed but still left the right state behind.
    testing_support::RecordingErrorSink sink;
};

TEST_F(ShortcutListWindowTest, OpensWithItsLayoutAndTheGroupsListed) {
    Open();
    EXPECT_EQ(window->Width(), 230);
    EXPECT_EQ(window->Height(), 400);
    EXPECT_EQ(window->MinWidth(), 230);
    EXPECT_EQ(window->MinHeight(), 70);
    EXPECT_EQ(window->MaxWidth(), 700);
    EXPECT_EQ(window->MaxHeight(), 32000);
    std::vector<std::string> names;
    for (const auto& c : window->Controls()) {
        if (c->Name() != "CellEdit") names.push_back(c->Name());  // the grids' own cell editors
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ButtonBar", "LaunchButton", "EditButton", "CloneButton",
                                               "DeleteButton", "NewButton", "SessionListBox", "FileDropList",
                                               "Label1"}));
    EXPECT_EQ(window->Label1()->Text(), "Marquell 3");
    EXPECT_FALSE(window->FileDropList()->Visible());
    EXPECT_EQ(window->FileDropList()->AccessibleName(), "Sessions for the Dropped File");
    EXPECT_EQ(window->Timer1().Mode(), 0);
    EXPECT_EQ(window->Timer1().Period(), 500);
    // The list starts under the 43 pixels of the bar and fills the rest: 43 + 357 is the window
    // height of 400.
    EXPECT_EQ(window->SessionListBox()->Bounds(), fw::Rect(0, 43, 230, 357));
    // Each button is 36 wide with a gap of 10, so the lefts step by 46. The last one ends at 189 +
    // 36 = 225, which leaves the same margin of 5 on the right as on the left.
    EXPECT_EQ(ButtonLefts(), (std::vector<std::int64_t>{5, 51, 97, 143, 189}));
    EXPECT_EQ(window->LaunchButton()->Width(), 36);
    EXPECT_EQ(list().ListCount(), 5);  // All Sessions, Lab, Servers with its two sessions
    EXPECT_TRUE(list().HasFocus());
    EXPECT_TRUE(sink.reports.empty());
}

// Two margins of 5 and four gaps of 10 take 50 pixels, and the five buttons share the rest
// equally. At 400 that is 350 / 5 = 70, with lefts 80 apart. At 231 it is 181 / 5, rounded down to
// 36, so the odd pixel stays unused on the right. 700 is the greatest width the window allows.
TEST_F(ShortcutListWindowTest, TheButtonBarSpreadsOverTheWidth) {
    Open();
    for (auto [width, lefts, buttonWidth] :
         {std::tuple{400, std::vector<std::int64_t>{5, 85, 165, 245, 325}, 70},
          std::tuple{231, std::vector<std::int64_t>{5, 51, 97, 143, 189}, 36},
          std::tuple{700, std::vector<std::int64_t>{5, 145, 285, 425, 565}, 130}}) {
        window->setWidth(width);
        // Called directly, so the check does not depend on when a resize reaches the window.
        window->AdjustButtonBar();
        EXPECT_EQ(window->ButtonBar()->Width(), width);
        EXPECT_EQ(ButtonLefts(), lefts) << width;
        EXPECT_EQ(window->NewButton()->Width(), buttonWidth);
    }
}

// The expected strings spell out the rules. New is enabled whatever is selected, Launch needs at
// least one row, Edit and Clone need exactly one session, and Delete needs sessions only. That is
// why "Servers" together with "db" loses the D that "web" with "db" has.
TEST_F(ShortcutListWindowTest, TheButtonsFollowTheSelection) {
    Open();
    Select({});
    EXPECT_EQ(Enabled(), "----N");
    Select({"web"});
    EXPECT_EQ(Enabled(), "LECDN");
    Select({"Servers"});
    EXPECT_EQ(Enabled(), "L---N");
    Select({"All Sessions"});
    EXPECT_EQ(Enabled(), "L---N");
    Select({"web", "db"});
    EXPECT_EQ(Enabled(), "L--DN");
    Select({"Servers", "db"});
    EXPECT_EQ(Enabled(), "L---N");
    // A change of the list's selection reaches the buttons by itself.
    list().setListIndex(RowOf("db"));
    EXPECT_EQ(Enabled(), "LECDN");
}

TEST_F(ShortcutListWindowTest, CollapsingTheFolderOfTheSelectionUpdatesTheButtons) {
    Open();
    list().setListIndex(RowOf("web"));
    // Proves that there was a selection to lose. Without it the final check could pass on a window
    // whose buttons had never been enabled.
    ASSERT_EQ(Enabled(), "LECDN");
    // The session's row goes with its folder's children, and its selection
    // with it: the buttons follow as for any change of the selection.
    list().setExpanded(RowOf("Servers"), false);
    EXPECT_EQ(RowOf("web"), -1);
    // The buttons may catch up only after setExpanded has returned, so the state is polled. The
    // row itself must be gone at once, as the line before shows.
    EXPECT_TRUE(testing_support::WaitFor([&] { return Enabled() == "----N"; }, 5000)) << Enabled();
}

// "+" and "-", of the main keys and of the keypad, open and close the
// focused folder row as a tree view's do; on a session's row they do nothing.
TEST_F(ShortcutListWindowTest, PlusAndMinusOpenAndCloseTheFocusedFolder) {
    Open();
    // The keys below go to QApplication::focusWidget(), which is null while no widget of the
    // application has the focus. The window is therefore activated before the list takes the
    // focus.
    testing_support::Activate(window->NativeWidget());
    list().SetFocus();
    // One key press and whether the folder must stand open after it.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool opens;
    };
    // The order matters. Servers starts open, so each minus has something to close and each plus
    // something to open again. Two pluses in a row would prove nothing about the second.
    for (const Case& c : {Case{Qt::Key_Minus, Qt::NoModifier, "-", false}, Case{Qt::Key_Plus, Qt::ShiftModifier, "+", true},
                          Case{Qt::Key_Minus, Qt::KeypadModifier, "-", false},
                          Case{Qt::Key_Plus, Qt::KeypadModifier, "+", true}}) {
        SCOPED_TRACE(std::string(c.text) + (c.modifiers == Qt::KeypadModifier ? " (keypad)" : ""));
        // The focused cell is set again for each case, so that a key never depends on where the
        // one before left the focus.
        list().setFocusedCell(ZarvoDataView::Internal::GridCell{RowOf("Servers"), 0});
        testing_support::Key(QApplication::focusWidget(), c.key, c.modifiers, c.text);
        EXPECT_EQ(list().Expanded(RowOf("Servers")), c.opens);
        // Checks the rows as well as the flag: the session must really leave the list and come
        // back.
        EXPECT_EQ(RowOf("web") >= 0, c.opens);
    }
    list().setFocusedCell(ZarvoDataView::Internal::GridCell{RowOf("web"), 0});
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Minus, Qt::NoModifier, "-");
    EXPECT_TRUE(list().Expanded(RowOf("Servers"))) << "a session's row closed its folder";
    EXPECT_TRUE(sink.reports.empty());
}

// The first key that moves the keyboard into a list where no row has it
// selects the first row ("All Sessions"): the buttons follow (Launch), as they
// do for every other selection, though the list tells no change for it.
TEST_F(ShortcutListWindowTest, TheFirstRowSelectedByTheKeyboardEnablesLaunch) {
    Open();
    testing_support::Activate(window->NativeWidget());
    list().SetFocus();
    for (const int key : {Qt::Key_Down, Qt::Key_Home}) {
        SCOPED_TRACE(key);
        Select({});
        // Takes the keyboard away from every row, which is the state under test. Clearing the
        // selection alone could leave a focused cell for the key to move from.
        list().setFocusedCell(std::nullopt);
        // Waits until the buttons show the empty selection, so that the later "L---N" can only
        // come from the key press and not from the round before.
        ASSERT_TRUE(testing_support::WaitFor([&] { return Enabled() == "----N"; }, 5000)) << Enabled();
        testing_support::Key(QApplication::focusWidget(), key, Qt::NoModifier, "");
        // A fatal check, since the button state after it means nothing unless the key has selected
        // row 0.
        ASSERT_TRUE(list().Selected(0));
        EXPECT_TRUE(testing_support::WaitFor([&] { return Enabled() == "L---N"; }, 5000)) << Enabled();
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ShortcutListWindowTest, ButtonsDoubleClicksKeysAndMenusReachTheActions) {
    Open();
    QWidget* listWidget = list().NativeWidget();
    // A single session enables all five buttons, so every push below can reach its action.
    Select({"web"});
    // The buttons.
    for (const auto& b : {window->LaunchButton(), window->EditButton(), window->CloneButton(),
                          window->DeleteButton(), window->NewButton()}) {
        b->push();
    }
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Launch", "Edit", "Clone", "Delete", "New"}));

    // A double click launches; with Alt it edits one session row, and still
    // launches a folder.
    Heard().clear();
    // The clicked point stays at (5, 5) throughout while the outcome changes with Select, so it is
    // the selection that decides what a double click does and not the row under the pointer.
    list().DoubleClick(5, 5);
    // The noted Alt stays in force for the double clicks that follow, until Reset. The last click,
    // with nothing selected, must come after Reset so that it tests the plain double click.
    fw::Keyboard::NoteEvent(Qt::AltModifier);
    list().DoubleClick(5, 5);
    Select({"Servers"});
    list().DoubleClick(5, 5);
    fw::Keyboard::Reset();
    Select({});
    list().DoubleClick(5, 5);
    // Five double clicks give three or more entries only where a selection allows one: Launch for
    // "web", Edit for "web" with Alt, Launch for the folder with Alt, and nothing for the empty
    // selection.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Launch", "Edit", "Launch"}));

    // Return launches, Ctrl+Backspace deletes, each only while enabled;
    // Backspace alone and Enter do nothing.
    Heard().clear();
    list().SetFocus();
    // Nothing is selected here, so Launch is disabled and this Return must leave no entry. The
    // single "Launch" expected below belongs to the next one.
    testing_support::Key(listWidget, Qt::Key_Return, Qt::NoModifier, "\r");
    Select({"web"});
    testing_support::Key(listWidget, Qt::Key_Return, Qt::NoModifier, "\r");
    testing_support::Key(listWidget, Qt::Key_Enter, Qt::KeypadModifier, "\r");
    testing_support::Key(listWidget, Qt::Key_Backspace, Qt::NoModifier, "\b");
    testing_support::Key(listWidget, Qt::Key_Backspace, Qt::ControlModifier, "\b");
    Select({"Servers"});
    // With a folder selected Delete is disabled, so the same keys that deleted "web" must now be
    // ignored.
    testing_support::Key(listWidget, Qt::Key_Backspace, Qt::ControlModifier, "\b");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Launch", "Delete"}));
    // The direct calls check the return value: true for Return, false for Enter. They follow the
    // check of Heard, which is cleared again before the menu part, so whatever they record does
    // not count.
    EXPECT_TRUE(window->HandleKey("\r", false));
    EXPECT_FALSE(window->HandleKey(std::string(1, fw::KeyCode::Enter), false));

    // The menu items.
    Heard().clear();
    Select({"web"});
    EXPECT_TRUE(window->HandleMenuCommand("FileNew"));
    EXPECT_TRUE(window->HandleMenuCommand("EditClone"));
    EXPECT_TRUE(window->HandleMenuCommand("EditClear"));
    EXPECT_TRUE(window->HandleMenuCommand("FileExport"));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"New", "Clone", "Delete", "Export"}));
    EXPECT_TRUE(sink.reports.empty());
}

// The name of the control that has the keyboard focus.
std::string FocusedName() {
    // The fallback text turns a lost focus into a readable mismatch in the walk instead of a null
    // access.
    const auto control = fw::Control::FromWidget(QApplication::focusWidget());
    return control != nullptr ? control->Name() : std::string("(none)");
}

// The control names the focus visits from the list on `count` presses of
// Tab (Shift+Tab with `back`).
std::vector<std::string> TabWalk(int count, bool back = false) {
    std::vector<std::string> visited;
    for (int i = 0; i < count; ++i) {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set, so
        // going back needs another key and not just the modifier. The focus widget is looked up on
        // each press because each press moves it.
        testing_support::Key(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                             back ? Qt::ShiftModifier : Qt::NoModifier, "\t");
        visited.push_back(FocusedName());
    }
    return visited;
}

// Tab leaves the list for the enabled buttons in their order and comes back
// to the list; a disabled button is passed over. Space or Return on the
// focused button runs its operation.
TEST_F(ShortcutListWindowTest, TabReachesTheEnabledButtonsWhichSpaceAndReturnPress) {
    Open();
    testing_support::Activate(window->NativeWidget());
    Select({"web"});
    list().SetFocus();
    // Five presses visit the buttons and the sixth closes the circle at the list, which is where
    // the backward walk then starts.
    EXPECT_EQ(TabWalk(6), (std::vector<std::string>{"LaunchButton", "EditButton", "CloneButton", "DeleteButton",
                                                    "NewButton", "SessionListBox"}));
    EXPECT_EQ(TabWalk(2, true), (std::vector<std::string>{"NewButton", "DeleteButton"}));

    Select({"Servers"});  // Launch and New only
    // The backward walk ended on Delete, which the new selection disables. Setting the focus again
    // gives the next walk a known start.
    list().SetFocus();
    EXPECT_EQ(TabWalk(3), (std::vector<std::string>{"LaunchButton", "NewButton", "SessionListBox"}));

    Select({"web"});
    window->EditButton()->SetFocus();
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Space, Qt::NoModifier, " ");
    window->NewButton()->SetFocus();
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
    // Return on a button is that button's, not the window's Launch.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Edit", "New"}));
    EXPECT_TRUE(sink.reports.empty());
}

// Walked as a screen reader walks it, the window shows the five buttons as
// push buttons named by their captions, each focusable, with a press action
// that runs the operation.
TEST_F(ShortcutListWindowTest, TheButtonsAreNamedFocusablePushButtons) {
    Open();
    Select({"web"});
    // The names are gathered in tree order, so the comparison below checks the reading order as
    // well as the captions.
    const auto tree = testing_support::AccessibleTree(window->NativeWidget());
    std::vector<std::string> buttons;
    for (const auto& node : tree) {
        if (node.role != QAccessible::PushButton) continue;
        buttons.push_back(node.name);
        EXPECT_TRUE(node.focusable) << node.name;
        EXPECT_TRUE(node.pressable) << node.name;
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"Launch", "Edit", "Clone", "Delete", "New"}));
    QAccessibleInterface* sessions = QAccessible::queryAccessibleInterface(list().NativeWidget());
    ASSERT_NE(sessions, nullptr);
    EXPECT_EQ(sessions->text(QAccessible::Name).toStdString(), "Sessions") << "the list is named, not only a tree";
    QAccessibleInterface* clone = QAccessible::queryAccessibleInterface(window->CloneButton()->NativeWidget());
    ASSERT_NE(clone, nullptr);
    // Presses through the accessibility interface alone, with no mouse or key event. Heard must
    // show the same action as a click would give.
    clone->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Clone"}));
}

// The list shows that it has the keyboard: a ring in the focus colour along
// its edges and the selection in the focused colour, both gone when the
// focus moves to a button.
TEST_F(ShortcutListWindowTest, TheListDrawsItsFocusRing) {
    Open();
    testing_support::Activate(window->NativeWidget());
    Select({"web"});
    QWidget* shown = list().NativeWidget();
    const QColor ring = fw::Canvas::FocusRingColor().ToQColor();
    // Compares with the ring colour by the summed difference of the three channels, to tolerate
    // small drawing differences. A pixel off by 13 in each channel gives 39 and counts as ring;
    // one off by 14 gives 42 and does not.
    const auto ringAt = [&](const QImage& image, int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) <
               40;
    };
    const fw::Rect web = list().RectFromCell(RowOf("web"), 0);
    // A point inside the row of "web", at half its height, where the background shows whether the
    // selection has the focused colour.
    const QPoint inWeb(20, static_cast<int>(web.Top + web.Height / 2));
    list().SetFocus();
    // The selection takes the focused colour once the rows are drawn again.
    QImage image;
    EXPECT_TRUE(testing_support::WaitFor(
        [&] {
            // Each poll takes a new picture and keeps it in the outer variable, so the failure
            // message and the ring checks after the wait look at the last one taken.
            image = shown->grab().toImage();
            return image.pixelColor(inWeb) == list().ListHighlightColor().ToQColor();
        },
        5000))
        << "the selection of the focused list is " << image.pixelColor(inWeb).name().toStdString();
    testing_support::SavePicture(window->NativeWidget()->grab().toImage(), "sessions-window-list-focused.png");
    const int w = image.width(), h = image.height();
    // Samples the middle of each of the four edges, on the outermost row or column of pixels.
    EXPECT_TRUE(ringAt(image, w / 2, 0) && ringAt(image, w / 2, h - 1) && ringAt(image, 0, h / 2) &&
                ringAt(image, w - 1, h / 2))
        << "no ring around the focused list";
    window->LaunchButton()->SetFocus();
    EXPECT_TRUE(testing_support::WaitFor(
        [&] {
            image = shown->grab().toImage();
            return image.pixelColor(inWeb) != list().ListHighlightColor().ToQColor();
        },
        5000))
        << "the selection keeps the focused colour";
    testing_support::SavePicture(window->NativeWidget()->grab().toImage(), "sessions-window-launch-focused.png");
    // Reads the picture taken by the second wait, with the width and height of the first. This
    // relies on the list keeping its size while the focus moves.
    EXPECT_FALSE(ringAt(image, w / 2, h - 1) || ringAt(image, 0, h / 2)) << "the ring stayed";
}

TEST_F(ShortcutListWindowTest, TheMenuItemsFollowTheButtons) {
    Open();
    // Updates the menu items from the current selection, then gives one digit for each name in the
    // order listed. Without the update the digits would show the selection before.
    const auto states = [&] {
        window->Event_EnableMenuItems();
        std::string out;
        for (const char* name : {"FileNew", "FileCloseWindow", "FileExport", "FileImport", "EditClone", "EditClear"}) {
            out += window->MenuItemNamed(name)->Enabled() ? "1" : "0";
        }
        return out;
    };
    Select({});
    // New, Close and Import need no selection. Export comes with any of the selections tried,
    // Clone with one session only and Clear with one or more, so two sessions give "111101".
    EXPECT_EQ(states(), "110100");
    Select({"web", "db"});
    EXPECT_EQ(states(), "111101");
    Select({"web"});
    EXPECT_EQ(states(), "111111");
}

TEST_F(ShortcutListWindowTest, BoundsAreStoredOnCloseAndRestoredOnOpen) {
    Open();
    window->setLeft(40);
    window->setTop(60);
    window->setWidth(300);
    window->setHeight(500);
    // Closing is what stores the bounds, and here it is done through the menu command to cover
    // that path as well.
    EXPECT_TRUE(window->HandleMenuCommand("FileCloseWindow"));
    EXPECT_TRUE(window->IsClosed());
    for (auto [key, value] : {std::pair{"ShortcutListWindowX", 40}, std::pair{"ShortcutListWindowY", 60},
                              std::pair{"ShortcutListWindowW", 300}, std::pair{"ShortcutListWindowH", 500}}) {
        EXPECT_EQ(Preferences::prefgetvalue(key).AsInt64(), value) << key;
    }
    Open();
    // The content comes back where it was, although the offscreen platform
    // gives the window a frame around its content.
    EXPECT_GT(window->Top() - window->Bounds().Top, 0) << "a frame above the content";
    EXPECT_EQ(window->Left(), 40);
    EXPECT_EQ(window->Top(), 60);
    EXPECT_EQ(window->Width(), 300);
    EXPECT_EQ(window->Height(), 500);
    // The bar is laid out for the restored width: (300 - 50) / 5 makes the buttons 50 wide and
    // their lefts 60 apart, so New stands at 5 + 4 * 60 = 245.
    EXPECT_EQ(window->NewButton()->Left(), 245);
}

// Each coordinate is looked up by itself: with only the width stored, the height keeps its
// designed 400.
TEST_F(ShortcutListWindowTest, OnlyTheStoredCoordinatesChange) {
    Preferences::prefaddvalue("ShortcutListWindowW", 320);
    Open();
    EXPECT_EQ(window->Width(), 320);
    EXPECT_EQ(window->Height(), 400);
}

TEST_F(ShortcutListWindowTest, AValueThatIsNotANumberCountsAsAbsentAndTheWindowStillOpens) {
    Open();
    const std::int64_t laidOutLeft = window->Left();
    // Close stores the window's bounds, so the values under test must be written after it or they
    // would be overwritten.
    window->Close();
    Preferences::prefaddvalue("ShortcutListWindowX", "left");
    // A text that reads as a number counts, so the top becomes 50. The text "left" and the Boolean
    // do not, so the left and the width fall back to the layout, the latter to 230.
    Preferences::prefaddvalue("ShortcutListWindowY", "50");
    Preferences::prefaddvalue("ShortcutListWindowW", true);
    Preferences::prefaddvalue("ShortcutListWindowH", 380);
    Open();
    EXPECT_NEAR(window->Left(), laidOutLeft, 4);
    EXPECT_EQ(window->Top(), 50);
    EXPECT_EQ(window->Width(), 230);
    EXPECT_EQ(window->Height(), 380);
    EXPECT_EQ(list().ListCount(), 5);
    EXPECT_TRUE(list().UsesSystemColors());
    EXPECT_TRUE(sink.reports.empty());
}

// Asks only that some of the content lands on the screen. The tests that follow are stricter and
// want the whole frame inside the available area.
TEST_F(ShortcutListWindowTest, BoundsOffEveryScreenAreMovedOntoOne) {
    Preferences::prefaddvalue("ShortcutListWindowX", 100000);
    Preferences::prefaddvalue("ShortcutListWindowY", -90000);
    Open();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect content(static_cast<int>(window->Left()), static_cast<int>(window->Top()),
                        static_cast<int>(window->Width()), static_cast<int>(window->Height()));
    EXPECT_TRUE(area.intersects(content));
}

// A stored place that reaches past an edge of the screen's available area.
struct PartlyOffCase {
    const char* name;
    int x, y;
};

TEST_F(ShortcutListWindowTest, AStoredFramePartlyOffTheAvailableAreaIsMovedInsideIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Each place puts one side over an edge. With a right edge at 799, for example, x is 699 and a
    // content 240 wide would reach far past it.
    for (const PartlyOffCase& c : {PartlyOffCase{"above the top (under a top panel)", 100, area.top() - 20},
                                   PartlyOffCase{"past the left edge", area.left() - 60, 100},
                                   PartlyOffCase{"past the right edge", area.right() - 100, 100},
                                   PartlyOffCase{"past the bottom", 100, area.bottom() - 100}}) {
        SCOPED_TRACE(c.name);
        // All four values are written in every round, because the Close at the end of the round
        // before has stored the corrected bounds in their place.
        Preferences::prefaddvalue("ShortcutListWindowX", c.x);
        Preferences::prefaddvalue("ShortcutListWindowY", c.y);
        Preferences::prefaddvalue("ShortcutListWindowW", 240);
        Preferences::prefaddvalue("ShortcutListWindowH", 300);
        Open();
        // frameGeometry includes the window's frame while Width and Height are the content's. The
        // frame must be inside the area although the content keeps its stored size.
        const QRect frame = window->NativeWidget()->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << "the frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                          << "x" << frame.height() << " leaves the available area";
        EXPECT_EQ(window->Width(), 240);
        EXPECT_EQ(window->Height(), 300);
        window->Close();
    }
}

// A frame stored larger than the screen's available area (stored at half
// the scale, or on a larger screen) is made as large as the area and stands
// inside it.
TEST_F(ShortcutListWindowTest, AStoredFrameLargerThanTheAvailableAreaIsMadeToFitIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        int width, height;
    };
    // "taller" and "wider" overflow on one side and "both" on two. As the place starts 10 pixels
    // inside the area, a side cut to the full area must also be moved back to fit.
    for (const Case& c : {Case{"taller", 240, area.height() + 400}, Case{"wider", area.width() + 300, 300},
                          Case{"both", area.width() * 2, area.height() * 2}}) {
        SCOPED_TRACE(c.name);
        Preferences::prefaddvalue("ShortcutListWindowX", area.left() + 10);
        Preferences::prefaddvalue("ShortcutListWindowY", area.top() + 10);
        Preferences::prefaddvalue("ShortcutListWindowW", c.width);
        Preferences::prefaddvalue("ShortcutListWindowH", c.height);
        Open();
        const QRect frame = window->NativeWidget()->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << "the frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                          << "x" << frame.height() << " leaves the available area";
        // Shrinking must still respect the window's minimum size of 230 by 70.
        EXPECT_GE(window->Width(), 230);
        EXPECT_GE(window->Height(), 70);
        // A side that fits keeps its stored size.
        if (c.width <= area.width()) {
            EXPECT_EQ(window->Width(), c.width);
        }
        if (c.height <= area.height()) {
            EXPECT_EQ(window->Height(), c.height);
        }
        window->Close();
    }
}

TEST_F(ShortcutListWindowTest, APressBelowTheRowsMovesTheWindowOrClearsTheSelection) {
    Open();
    Select({"web"});
    // A point 5 pixels above the bottom edge of the list, in the blank space under the few rows.
    const std::int64_t below = list().Height() - 5;
    // A press on a row is the grid's.
    EXPECT_FALSE(window->SessionListBox_MouseDown(5, 2));
    // A press and a release without moving clear the selection.
    EXPECT_TRUE(window->SessionListBox_MouseDown(5, below));
    window->SessionListBox_MouseUp(5, below);
    EXPECT_EQ(list().SelCount(), 0);

    // A press and a drag move the window; the selection stays.
    Select({"web"});
    const fw::Rect frame = window->Bounds();
    EXPECT_TRUE(window->SessionListBox_MouseDown(5, below));
    // downx and downY hold where the press fell relative to the frame, so adding them to its
    // corner gives the grabbed point on the screen.
    const fw::Point grab(frame.Left + window->downx, frame.Top + window->downY);
    fw::Pointer::NotePosition(QPointF(static_cast<double>(grab.X + 30), static_cast<double>(grab.Y + 20)));
    // The movement comes from the noted pointer position and not from the arguments, which are
    // zero here although the window moves by 30 and 20. The position must therefore be noted
    // before this call.
    window->SessionListBox_MouseDrag(0, 0);
    // Dragged is what tells the two gestures apart on release. The release after a drag resets it
    // and leaves the selection alone.
    EXPECT_TRUE(window->Dragged);
    window->SessionListBox_MouseUp(5, below);
    EXPECT_FALSE(window->Dragged);
    EXPECT_EQ(list().SelCount(), 1);
    EXPECT_EQ(window->Bounds().Left, frame.Left + 30);
    EXPECT_EQ(window->Bounds().Top, frame.Top + 20);
}

TEST_F(ShortcutListWindowTest, TheStripesSettingIsReadWhenTheWindowOpens) {
    auto prefsWindow = std::make_shared<fw::Window>(fw::Window::Frame::Document, 200, 100);
    auto box = fw::Add<fw::CheckBox>(prefsWindow, "StripeListBackground", {10, 10, 150, 20}, "Stripes");
    // The window finds the setting through this hook, in the check box named StripeListBackground.
    // The lambda holds a shared pointer, so the preferences window lives until TearDown clears the
    // hook.
    SessionListServices::PreferencesWindow = [prefsWindow] { return prefsWindow; };

    box->setValue(true);
    Open();
    EXPECT_TRUE(list().UsesSystemColors());
    EXPECT_TRUE(list().UsesAlternatingBackgroundColors());
    window->Close();

    // Off: the list's colours change and its appearance handler sets the
    // window's background from the list.
    box->setValue(false);
    Open();
    EXPECT_TRUE(list().UsesSystemColors());
    EXPECT_FALSE(list().UsesAlternatingBackgroundColors());
    const fw::Color a = list().ListBackgroundColorA();
    EXPECT_EQ(window->BackgroundColor(), fw::Color::RGB(a.Red(), a.Green(), a.Blue()));
}

TEST_F(ShortcutListWindowTest, OneWindowIsSharedUntilItCloses) {
    auto first = ShortcutListWindow::Instance();
    EXPECT_EQ(ShortcutListWindow::Instance(), first);
    // Closing ends the sharing, so the next Instance call must build a new window and not hand out
    // the closed one.
    first->Close();
    auto second = ShortcutListWindow::Instance();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->IsClosed());
    second->Close();
}

}  // namespace

namespace {

TEST_F(ShortcutListWindowTest, TheDeleteShortcutActsOnlyWhileDeleteIsEnabled) {
    Open();
    window->Show();
    // The shortcut is handled by the application and not sent to a widget, so the test first makes
    // sure that its window is the front one.
    ASSERT_EQ(fw::App::FrontWindow(), window);
    const auto shortcut = [&] {
        // The menu items must be updated for the current selection before the key is handled,
        // because their enabled state decides whether the shortcut acts.
        fw::App::UpdateMenus(window->MenuBar());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier, "\b");
        fw::Keyboard::NoteEvent(Qt::ControlModifier);
        return fw::App::HandleShortcut(press);
    };
    Select({"Servers"});
    shortcut();
    // The return value of the shortcut is not checked; what counts is that no Delete was recorded
    // for a folder.
    EXPECT_TRUE(Heard().empty());
    Select({"web"});
    shortcut();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Delete"}));
    EXPECT_EQ(window->MenuItemNamed("EditClear"), window->MenuBar()->Find("EditClear"));
    EXPECT_EQ(window->MenuBar(), MenuBar1::Shared());  // the application's one bar
}

}  // namespace

namespace {

TEST_F(ShortcutListWindowTest, AnImportRefillsTheListAndOpensAllSessions) {
    Open();
    ASSERT_NE(RowOf("All Sessions"), -1);
    // Closed beforehand, so that the check after the reload proves that the reload opened it.
    list().setExpanded(RowOf("All Sessions"), false);
    // Put straight into the table, as an import would, so the open list does not show it until the
    // hook runs.
    Globals::sessions->Set("1002", Session("imported", {"1"}));
    ASSERT_TRUE(Globals::ReloadSessionListHook);
    Globals::ReloadSessionListHook();
    EXPECT_TRUE(list().Expanded(0));
    EXPECT_NE(RowOf("imported"), -1);
    window->Close();
    Globals::ReloadSessionListHook();  // no window: nothing happens
}

}  // namespace
