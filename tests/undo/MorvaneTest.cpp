/*
 * Exercises the undo component through real framework windows and controls. A typical test builds
 * a window, opens it, starts tracking with _initUndo(1000), edits a control and advances the
 * virtual clock by one period, so that the component's timer compares the controls with their last
 * snapshots and records the differences. Results are read back from the controls and from the
 * module state behind MI::S(), chiefly UndoDicts and RedoDicts. That state is global, so the
 * fixture resets it around every test. Which window is in front matters throughout, because both
 * the scan and Undo work on the front window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/Window.h"
#include "undo/Morvane.h"
#include "undo/MorvaneInternals.h"
#include "undo/StyledText.h"

namespace {

namespace MI = MorvaneInternals;

// Makes the key under which the registries file a control or window. The key comes from the object
// and not from its name, so two fields both named "F" in different windows stay apart.
fw::Variant K(const std::shared_ptr<fw::Object>& o) { return fw::Variant(o); }

class UndoTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override { MI::ResetModule(); }
    // The module is reset after the base class has finished, so anything the base teardown still
    // sets off in the component is cleared too. The menu bar belongs to the application, not to a
    // test, and would otherwise carry over from the menu test into the next one.
    void TearDown() override {
        testing_support::FrameworkTest::TearDown();
        MI::ResetModule();
        fw::App::Current().setMenuBar(nullptr);
    }
    // The window comes back unopened, so a test can add controls and set starting values first.
    // The order of the later Open calls decides which window ends up in front.
    std::shared_ptr<fw::Window> NewWindow(const std::string& title = "W") {
        auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 500, 400);
        w->setTitle(title);
        return w;
    }
    // The step equals the period the tests pass to _initUndo, so one Tick makes the tracking timer
    // due once. A test that starts tracking with a longer period would need more than one.
    void Tick() { clock.AdvanceMs(1000); }
    // GetUndoText needs two further arguments, which are throwaway locals here because the tests
    // using this helper compare the wording alone.
    static std::string UndoText() {
        bool enabled = false;
        MI::ControlRef control;
        return MI::GetUndoText(enabled, control);
    }
    static std::string RedoText() {
        bool enabled = false;
        MI::ControlRef control;
        return MI::GetRedoText(enabled, control);
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so the virtual
    // scheduler is in place for the whole life of the timer that _initUndo starts.
    fw::ScopedVirtualScheduler clock;
    // Two tests require its reports to stay empty, so an error the component reports on the way
    // fails them even if the final values are right.
    testing_support::RecordingErrorSink sink;
};

// Every kind of control: a change becomes a record named after its kind,
// Undo puts the old value back, Redo the new one.
TEST_F(UndoTest, EachKindRecordsUndoesAndRedoes) {
    // One row of the table. The edit must change what read returns, and read reduces the state to
    // a string so that controls with different value types can share one loop.
    struct Kind {
        const char* name;
        const char* type;  // "" for none
        std::function<std::shared_ptr<fw::Control>(const std::shared_ptr<fw::Window>&)> make;
        std::function<void(fw::Control&)> edit;
        std::function<std::string(fw::Control&)> read;
    };
    // The casts are unchecked and rely on make having built that very type. The rows capture these
    // helpers by reference, which holds because the table is used inside this function alone.
    auto field = [](fw::Control& c) -> fw::TextField& { return static_cast<fw::TextField&>(c); };
    auto area = [](fw::Control& c) -> fw::TextArea& { return static_cast<fw::TextArea&>(c); };
    const Kind kinds[] = {
        {"TextField", "Typing",
         [](auto w) { return fw::Add<fw::TextField>(w, "F", {10, 10, 200, 22}, "héllo 😀 wörld"); },
         [&](fw::Control& c) { field(c).setText("héllo 😀 brave wörld"); },
         [&](fw::Control& c) { return field(c).Text(); }},
        {"plain TextArea", "Typing",
         [](auto w) {
             auto a = fw::Add<fw::TextArea>(w, "A", {10, 10, 200, 100}, "😀 one\rtwo");
             // Makes this the plain variant; the two styled rows below leave the call out. The
             // edit also replaces the line break by a space, so undo has to bring the break back.
             a->setStyled(false);
             return a;
         },
         [&](fw::Control& c) { area(c).setText("😀 one two and three"); },
         [&](fw::Control& c) { return area(c).Text(); }},
        {"styled TextArea", "Typing",
         [](auto w) { return fw::Add<fw::TextArea>(w, "S", {10, 10, 200, 100}, "😀😀 abc"); },
         [&](fw::Control& c) {
             QTextCursor cursor(area(c).Document());
             // Each emoji takes two UTF-16 units, so 2 + 2 + the space + "a" gives 6 and the text
             // becomes "😀😀 aXYbc". Counted in characters the same place would be 4.
             cursor.setPosition(6);  // after "😀😀 a" in UTF-16 units
             cursor.insertText("XY");
         },
         [&](fw::Control& c) { return area(c).Text(); }},
        {"styled formatting", "Formatting",
         [](auto w) { return fw::Add<fw::TextArea>(w, "S", {10, 10, 200, 100}, "one two three"); },
         [&](fw::Control& c) {
             // Selects units 4 to 7, the word "two", and merges bold into it. The characters stay
             // the same, so this change has to be found in the formatting.
             QTextCursor cursor(area(c).Document());
             cursor.setPosition(4);
             cursor.setPosition(7, QTextCursor::KeepAnchor);
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             cursor.mergeCharFormat(bold);
         },
         [&](fw::Control& c) {
             // The plain text alone would read the same before and after, so the number of runs is
             // appended: bolding the middle word splits the text into more runs.
             auto text = MI::AttributedTextFromDocument(*area(c).Document());
             return fw::FromQString(text->Plain()) + "/" + std::to_string(text->Runs().size());
         }},
        {"ComboBox", "ComboBox Value Change",
         [](auto w) {
             auto b = fw::Add<fw::ComboBox>(w, "C", {10, 10, 200, 22});
             b->AddRows({"red", "green"});
             b->setListIndex(0);
             return b;
         },
         [](fw::Control& c) { static_cast<fw::ComboBox&>(c).setListIndex(1); },
         [](fw::Control& c) { return static_cast<fw::ComboBox&>(c).Text(); }},
        {"PopupMenu", "Popup Menu Change",
         [](auto w) {
             auto p = fw::Add<fw::PopupMenu>(w, "P", {10, 10, 200, 22});
             p->AddRows({"a", "b", "c"});
             p->setListIndex(0);
             return p;
         },
         [](fw::Control& c) { static_cast<fw::PopupMenu&>(c).setListIndex(2); },
         [](fw::Control& c) { return std::to_string(static_cast<fw::PopupMenu&>(c).ListIndex()); }},
        {"CheckBox", "Checkbox Change", [](auto w) { return fw::Add<fw::CheckBox>(w, "B", {10, 10, 200, 22}, "x"); },
         [](fw::Control& c) { static_cast<fw::CheckBox&>(c).setState(2); },
         [](fw::Control& c) { return std::to_string(static_cast<fw::CheckBox&>(c).State()); }},
        {"Slider", "Slider Value Change",
         [](auto w) {
             auto s = fw::Add<fw::Slider>(w, "L", {10, 10, 200, 22});
             s->setMaximum(100);
             s->setValue(30);
             return s;
         },
         [](fw::Control& c) { static_cast<fw::Slider&>(c).setValue(0); },
         [](fw::Control& c) { return std::to_string(static_cast<fw::Slider&>(c).Value()); }},
        {"ListBox", "",
         [](auto w) {
             auto l = fw::Add<fw::ListBox>(w, "Rows", {10, 10, 200, 100}, 2);
             l->AddRowCells({"one", "1"});
             l->AddRowCells({"two", "2"});
             l->AddRowCells({"three", "3"});
             return l;
         },
         [](fw::Control& c) {
             auto& l = static_cast<fw::ListBox&>(c);
             // Two different changes, a cell and a removed row, fall within one period and must
             // both come back from a single record.
             l.setCell(1, 1, "II");
             l.RemoveRow(2);
         },
         [](fw::Control& c) {
             auto& l = static_cast<fw::ListBox&>(c);
             std::string s;
             // Gives "one=1;two=2;three=3;" before the edit and "one=1;two=II;" after it, so a row
             // restored in the wrong place would show.
             for (std::int64_t r = 0; r < l.ListCount(); ++r) s += l.Cell(r, 0) + "=" + l.Cell(r, 1) + ";";
             return s;
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // SetUp runs once for the whole test, so each row needs its own reset; otherwise the count
        // of one record below would include what earlier rows left.
        MI::ResetModule();
        auto w = NewWindow();
        auto control = kind.make(w);
        w->Open();
        // Started after make has set the initial values, so those values are the baseline and do
        // not turn into records themselves.
        MI::_initUndo(1000);
        const std::string before = kind.read(*control);
        kind.edit(*control);
        const std::string after = kind.read(*control);
        // Guards the rest of the loop: if the edit changed nothing, the checks on restored values
        // could pass without proving anything.
        ASSERT_NE(before, after);
        Tick();
        ASSERT_EQ(MI::S().UndoDicts.size(), 1u);
        // Testing the first character tells an empty type from a real one: "Typing" gives "Undo
        // Typing", while the list box's "" gives plain "Undo" with no trailing space.
        EXPECT_EQ(UndoText(), *kind.type ? std::string("Undo ") + kind.type : std::string("Undo"));
        EXPECT_EQ(RedoText(), "Cannot Redo");
        MI::Undo();
        EXPECT_EQ(kind.read(*control), before);
        EXPECT_EQ(UndoText(), "Cannot Undo");
        EXPECT_EQ(RedoText(), *kind.type ? std::string("Redo ") + kind.type : std::string("Redo"));
        MI::Redo();
        EXPECT_EQ(kind.read(*control), after);
        MI::Undo();
        EXPECT_EQ(kind.read(*control), before);
        Tick();  // the restored values are the snapshot: nothing new
        EXPECT_TRUE(MI::S().UndoDicts.empty());
        // Takes this row's window out of the way, so the next one is the front window when its
        // scan runs.
        w->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(UndoTest, TextFieldUndoSelectsTheRestoredCharacters) {
    auto w = NewWindow();
    auto f = fw::Add<fw::TextField>(w, "F", {10, 10, 200, 22}, "😀😀 abc");
    w->Open();
    MI::_initUndo(1000);
    f->setText("😀😀 aXYbc");
    Tick();
    // An entry of UndoDicts is one undo step: a dictionary from control to that control's record.
    // With one field changed, its first value is the field's record.
    auto record = MI::S().UndoDicts.back()->ValueAt(0).AsObject<fw::Dictionary>();
    // Positions in a text field's record count characters, not UTF-16 units: two emoji, the space
    // and "a" give 4, and "XY" gives the length 2. In UTF-16 units the start would be 6.
    EXPECT_EQ(record->Value("ChangeStart").AsInt64(), 4);
    EXPECT_EQ(record->Value("ChangeLength").AsInt64(), 2);
    f->setText("😀😀 aXYbcd");  // not recorded yet: Undo records it first
    MI::Undo();
    EXPECT_EQ(f->Text(), "😀😀 aXYbc");
    MI::Undo();
    EXPECT_EQ(f->Text(), "😀😀 abc");
    // Undoing the insertion removes "XY" and puts no characters back, so the selection is an empty
    // one at the place of the change.
    EXPECT_EQ(f->SelStart(), 4);
    EXPECT_EQ(f->SelLength(), 0);
}

// A group's selection is treated as one value. Turning on a3 also turns off a2, and the pair must
// give a single record; the starting state covers a group with a selection (G1), one without (G2),
// and buttons that sit directly on a window.
TEST_F(UndoTest, RadioGroupsAreRecordedPerGroup) {
    auto w = NewWindow();
    auto box1 = fw::Add<fw::GroupBox>(w, "G1", {10, 10, 200, 120}, "One");
    auto box2 = fw::Add<fw::GroupBox>(w, "G2", {220, 10, 200, 120}, "Two");
    auto a1 = fw::Add<fw::RadioButton>(box1, "A1", {20, 30, 100, 20}, "a1");
    auto a2 = fw::Add<fw::RadioButton>(box1, "A2", {20, 60, 100, 20}, "a2");
    auto a3 = fw::Add<fw::RadioButton>(box1, "A3", {20, 90, 100, 20}, "a3");
    auto b1 = fw::Add<fw::RadioButton>(box2, "B1", {230, 30, 100, 20}, "b1");
    auto b2 = fw::Add<fw::RadioButton>(box2, "B2", {230, 60, 100, 20}, "b2");
    // Buttons placed directly on a window form that window's own group.
    auto other = NewWindow("Other");
    auto d1 = fw::Add<fw::RadioButton>(other, "D1", {20, 30, 100, 20}, "d1");
    auto d2 = fw::Add<fw::RadioButton>(other, "D2", {20, 60, 100, 20}, "d2");
    auto third = NewWindow("Third");
    auto t1 = fw::Add<fw::RadioButton>(third, "T1", {20, 30, 100, 20}, "t1");
    a2->setValue(true);
    d1->setValue(true);
    t1->setValue(true);
    third->Open();
    other->Open();
    w->Open();
    MI::_initUndo(1000);
    EXPECT_EQ(MI::S().RadioParents->Count(), 4);  // G1, G2 and each window's own group
    // A period without edits must record nothing, also for the group that starts with no button
    // selected.
    Tick();
    EXPECT_TRUE(MI::S().UndoDicts.empty());

    a3->setValue(true);
    b1->setValue(true);
    Tick();
    ASSERT_EQ(MI::S().UndoDicts.size(), 2u);  // one per group, not one per button
    EXPECT_EQ(UndoText(), "Undo Multiple Selection Change");
    // The second box's change is undone first, and since that group started empty, undoing must
    // clear b1 and not select some other button.
    MI::Undo();
    EXPECT_FALSE(b1->Value());
    EXPECT_FALSE(b2->Value());  // the group had no selection
    MI::Undo();
    EXPECT_TRUE(a2->Value());
    EXPECT_FALSE(a3->Value());
    // Undo also moves the focus to the button it turned on again.
    EXPECT_TRUE(a2->HasFocus());

    // Brought to the front first, because a change in a window behind is not compared. Both
    // earlier steps have been undone, so the single entry below is this one.
    other->Show();
    d2->setValue(true);
    Tick();
    ASSERT_EQ(MI::S().UndoDicts.size(), 1u);
    MI::Undo();
    EXPECT_TRUE(d1->Value());
    EXPECT_FALSE(d2->Value());
    // The third window's group has its own entry in RadioParents, so undoing in another window
    // must leave its selection alone.
    EXPECT_TRUE(t1->Value());

    // The first argument merely names the group, and any button in it will do: a1 is passed
    // although a3 or a2 may hold the selection. A null second argument clears the group.
    MI::SelectedRadioButtonSet(*a1, nullptr);
    EXPECT_FALSE(a1->Value() || a2->Value() || a3->Value());
    a2->setValue(true);
    MI::SelectedRadioButtonSet(*a1, b1);  // not of this group: none selected
    EXPECT_FALSE(a1->Value() || a2->Value() || a3->Value());
}

// The windows share one history list, and Undo picks the newest entry belonging to the front
// window. The edits are recorded in the order b1, a1, b2, b3, so with A in front Undo must pass
// over two newer entries of B to reach a1.
TEST_F(UndoTest, UndoTakesOnlyTheFrontWindowsEntries) {
    auto a = NewWindow("A");
    auto fa = fw::Add<fw::TextField>(a, "F", {10, 10, 200, 22}, "a");
    auto b = NewWindow("B");
    auto fb = fw::Add<fw::TextField>(b, "F", {10, 10, 200, 22}, "b");
    a->Open();
    b->Open();  // B in front
    MI::_initUndo(1000);
    fb->setText("b1");
    Tick();
    a->Show();
    fa->setText("a1");
    Tick();
    b->Show();
    fb->setText("b2");
    Tick();
    a->Show();
    fb->setText("b3");  // by code, behind: not compared while A is in front
    Tick();
    EXPECT_EQ(MI::S().UndoDicts.size(), 3u);
    b->Show();
    Tick();  // recorded once B is in front
    ASSERT_EQ(MI::S().UndoDicts.size(), 4u);
    a->Show();
    MI::Undo();
    EXPECT_EQ(fa->Text(), "a");
    EXPECT_EQ(fb->Text(), "b3");
    EXPECT_EQ(UndoText(), "Cannot Undo");  // B's entries stay, behind
    EXPECT_EQ(MI::S().UndoDicts.size(), 3u);
    b->Show();
    // With B in front its newest entry, the one for b3, is undone, which brings back b2.
    MI::Undo();
    EXPECT_EQ(fb->Text(), "b2");
    // A change in B drops B's redo entries only.
    a->Show();
    // A's redo entry is used and then created again by the Undo that follows. RedoDicts now holds
    // one entry for A and one for B, and the edit to b4 may remove just B's.
    MI::Redo();
    EXPECT_EQ(fa->Text(), "a1");
    MI::Undo();
    b->Show();
    fb->setText("b4");
    Tick();
    EXPECT_EQ(MI::S().RedoDicts.size(), 1u);  // A's
}

// Covers the component's own menu items: where they are placed, when their texts are refreshed,
// and how a handler can take over the text.
TEST_F(UndoTest, EditMenuItemsAndTexts) {
    auto bar = fw::MenuBar::Create();
    auto file = bar->AddItem("&File");
    auto edit = bar->AddItem("&edit");
    edit->AddItem("&Undo");
    edit->AddItem("Cu&t");
    edit->AddItem("Redo last");
    fw::App::Current().setMenuBar(bar);
    auto w = NewWindow();
    auto list = fw::Add<fw::ListBox>(w, "L", {10, 10, 200, 100});
    list->AddRow("x");
    auto f = fw::Add<fw::TextField>(w, "F", {10, 120, 200, 22}, "");
    w->Open();
    // Finds the menu labelled "&edit" despite its lower case and ampersand. The count stays at
    // three: the menu's own undo and redo entries give way to the component's pair at the top, and
    // "Cu&t" ends up at index 2.
    MI::_initUndo(1000);
    ASSERT_EQ(edit->Count(), 3);
    auto undo = edit->Item(0);
    auto redo = edit->Item(1);
    EXPECT_EQ(edit->Item(2)->Text(), "Cu&t");
    EXPECT_EQ(undo->KeyboardShortcut(), "z");
    EXPECT_EQ(redo->KeyboardShortcut(), "shift+command+z");
    // The item texts depend on the history, so the menus are updated before the texts are read, as
    // happens when a menu is about to be used.
    fw::App::UpdateMenus(bar);
    EXPECT_EQ(undo->Text(), "Cannot Undo");
    EXPECT_FALSE(undo->Enabled());
    EXPECT_EQ(redo->Text(), "Cannot Redo");
    f->setText("typed");  // recorded by the menu's own scan
    fw::App::UpdateMenus(bar);
    EXPECT_EQ(undo->Text(), "Undo Typing");
    EXPECT_TRUE(undo->Enabled());
    list->AddRow("y");
    // No UpdateMenus call follows: the scan run by the timer refreshes the item texts itself.
    Tick();
    EXPECT_EQ(undo->Text(), "Undo");  // a list box's record has no step name
    // Runs the item as if it had been chosen. The added row "y" goes away, leaving "x", and the
    // redo item's text follows at once.
    EXPECT_TRUE(fw::App::DispatchMenuItem(undo));
    EXPECT_EQ(list->ListCount(), 1);
    EXPECT_EQ(redo->Text(), "Redo");
    // Installing again changes nothing.
    MI::AddUndoMenuToMenu(edit, undo, redo);
    EXPECT_EQ(edit->Count(), 3);
    // An item whose handler deals with it keeps its own text.
    auto custom = std::make_shared<UndoMenuItem>("mine");
    // Returning true tells the component that the text has been dealt with, so it does not write
    // its own over it.
    custom->OnUpdateMenuText = [](UndoMenuItem& item, const std::string& text, bool, const auto&) {
        item.setText("<" + text + ">");
        return true;
    };
    // The list step was undone above, so the newest entry is again the typing in the field. The
    // handler receives "Undo Typing" and adds the angle brackets.
    MI::UndoMenuEnable(custom);
    EXPECT_EQ(custom->Text(), "<Undo Typing>");
    (void)file;
}

// A window counts as modified while it has something to undo. The framework's property and Qt's
// native flag are checked together, since they must agree.
TEST_F(UndoTest, ModifiedMarkFollowsTheHistory) {
    auto w = NewWindow();
    auto c = fw::Add<fw::CheckBox>(w, "C", {10, 10, 100, 20}, "c");
    w->Open();
    MI::_initUndo(1000);
    c->setState(1);
    Tick();
    EXPECT_TRUE(w->ContentsChanged());
    EXPECT_TRUE(w->NativeWidget()->isWindowModified());
    MI::Undo();
    EXPECT_FALSE(w->ContentsChanged());
    EXPECT_FALSE(w->NativeWidget()->isWindowModified());
    MI::Redo();
    EXPECT_TRUE(w->ContentsChanged());
    // At this point there is one undo entry and no redo entry. Dropping the history clears the
    // mark as well, because no entry is left to support it.
    Morvane::DeleteUndos(w);
    EXPECT_FALSE(w->ContentsChanged());
    EXPECT_TRUE(MI::S().UndoDicts.empty());
    EXPECT_TRUE(MI::S().RedoDicts.empty());
}

TEST_F(UndoTest, PasswordFieldsAreNeverReadOrRecorded) {
    auto w = NewWindow();
    auto p = fw::Add<fw::TextField>(w, "P", {10, 10, 200, 22});
    p->setPassword(true);
    p->setText("first secret");
    auto later = fw::Add<fw::TextField>(w, "L", {10, 40, 200, 22}, "plain");
    w->Open();
    MI::_initUndo(1000);
    // A snapshot would hold the text itself, so the absence of the key shows that the password was
    // not stored.
    EXPECT_FALSE(MI::S().CurrentState->HasKey(K(p)));
    p->setText("second secret");
    // Two periods pass, so a snapshot or record made one scan late would be seen too.
    Tick();
    Tick();
    EXPECT_TRUE(MI::S().UndoDicts.empty());
    EXPECT_FALSE(MI::S().CurrentState->HasKey(K(p)));
    // A field that becomes a password field drops its snapshot.
    later->setPassword(true);
    later->setText("third secret");
    Tick();
    EXPECT_TRUE(MI::S().UndoDicts.empty());
    EXPECT_FALSE(MI::S().CurrentState->HasKey(K(later)));
}

TEST_F(UndoTest, RegistriesForgetClosedControlsAndWindows) {
    auto w = NewWindow();
    auto f = fw::Add<fw::TextField>(w, "F", {10, 10, 200, 22}, "x");
    auto g = fw::Add<fw::TextField>(w, "G", {10, 40, 200, 22}, "y");
    auto ignored = fw::Add<fw::CheckBox>(w, "I", {10, 70, 100, 20}, "i");
    auto r = fw::Add<fw::RadioButton>(w, "R", {10, 100, 100, 20}, "r");
    // This call and the next fill registries before tracking starts, so that the cleanup below has
    // entries of several sorts to remove.
    Morvane::IgnoreUndos(ignored, true);
    Morvane::UndoStateChanged(w, true);
    w->Open();
    MI::_initUndo(1000);
    MI::S().Maximums->Set(K(w), std::int64_t{5});
    MI::S().IgnoredWindows->Set(K(NewWindow()), true);  // never opened: not gone
    Tick();
    ASSERT_TRUE(MI::S().CurrentState->HasKey(K(f)));
    // Closing a single control is noticed by the next scan, which forgets g and leaves f, still
    // open in the same window, alone.
    g->Close();
    Tick();
    EXPECT_FALSE(MI::S().CurrentState->HasKey(K(g)));
    EXPECT_FALSE(MI::S().WeakRefs->HasKey(K(g)));
    EXPECT_TRUE(MI::S().CurrentState->HasKey(K(f)));
    w->Close();
    // Called directly, so the result does not depend on whether the timer still scans with this
    // window closed.
    MI::ClearClosedControlsFromDictionaries();
    // The radio button sits directly on the window, so its Parent may be null; the loop below
    // skips a nil key.
    const fw::Variant keys[] = {K(f), K(g), K(ignored), K(r), K(w), K(r->Parent())};
    // IgnoredWindows is left out on purpose, because it must keep the window that was never
    // opened. It is counted separately after the loop.
    for (fw::DictionaryRef* registry :
         {&MI::S().CurrentState, &MI::S().ControlWindows, &MI::S().WeakRefs, &MI::S().IgnoredControls,
          &MI::S().ManualUndos, &MI::S().Maximums, &MI::S().RadioParents, &MI::S().CocoaUndosDisabled}) {
        for (const auto& key : keys) {
            if (!key.IsNil()) {
                EXPECT_FALSE((*registry)->HasKey(key));
            }
        }
    }
    EXPECT_EQ(MI::S().IgnoredWindows->Count(), 1);
    EXPECT_EQ(MI::S().RadioParents->Count(), 0);
}

TEST_F(UndoTest, ManualUndoContainerIsScannedWhenItsFlagIsSet) {
    auto w = NewWindow();
    auto outer = fw::Add<fw::TextField>(w, "Outer", {10, 10, 200, 22}, "o");
    auto container = std::make_shared<fw::ContainerControl>(300, 100);
    // Add is given the container as a plain Window pointer, so that the field is placed inside it
    // and not on the outer window.
    auto inner = fw::Add<fw::TextField>(std::static_pointer_cast<fw::Window>(container), "Inner", {10, 10, 200, 22},
                                        "i");
    container->EmbedWithin(w, {10, 50, 300, 100});
    w->Open();
    MI::_initUndo(1000);
    // Calling this at all, even with false, switches the container to manual tracking: from now on
    // its controls are compared when the flag is true.
    Morvane::UndoStateChanged(container, false);
    inner->setText("i1");
    Tick();
    EXPECT_TRUE(MI::S().UndoDicts.empty());  // manual, flag not set
    Morvane::UndoStateChanged(container, true);
    Tick();
    ASSERT_EQ(MI::S().UndoDicts.size(), 1u);
    EXPECT_TRUE(MI::S().UndoDicts[0]->HasKey(K(inner)));
    // The scan uses up the flag, so a later change inside the container needs another
    // UndoStateChanged call with true.
    EXPECT_FALSE(MI::S().ManualUndos->Value(K(container)).AsBoolean());
    // The inner field is filed under the outer window, not under the container. That is what lets
    // Undo find its record while w is in front.
    EXPECT_TRUE(MI::S().ControlWindows->Value(K(inner)).AsObject<fw::Window>() == w);
    MI::Undo();
    EXPECT_EQ(inner->Text(), "i");
    (void)outer;
}

// A window that keeps its own undo state.
class CustomWindow : public fw::Window, public Morvane_CustomUndo {
public:
    CustomWindow() : Window(Frame::Document, 300, 200) {}
    // Returns null for "no change", also when there is no earlier snapshot. Otherwise the record
    // holds the old value: with V at 0 in the snapshot and value at 5, it gives V = 0 plus the
    // step name for the menu.
    fw::DictionaryRef CustomUndo_CheckForStateChange(const fw::DictionaryRef& previous, bool) override {
        if (previous == nullptr || previous->Lookup("V").AsInt64() == value) return nullptr;
        auto record = std::make_shared<fw::Dictionary>();
        record->Set("V", previous->Lookup("V"));
        record->Set("UndoType", "Custom Change");
        return record;
    }
    // Uses the same key V as the record, so the snapshot can be compared above and either
    // dictionary can be applied below.
    fw::DictionaryRef CustomUndo_GetCurrentState() override {
        auto state = std::make_shared<fw::Dictionary>();
        state->Set("V", value);
        return state;
    }
    // Serves undo and redo alike by writing back whatever V it is handed. The throw comes before
    // the assignment, so a failed call leaves value as it was.
    bool CustomUndo_SetCurrentState(const fw::DictionaryRef& record, bool) override {
        if (failOnSet) throw fw::RuntimeException("cannot set");
        value = record->Lookup("V").AsInt64();
        return true;
    }
    // Tests change it directly and notify nobody, so a scan is what has to discover the change.
    std::int64_t value = 0;
    bool failOnSet = false;
};

// The window has no controls; it is itself the tracked object. The record made for the change from
// 0 to 5 holds just the old 0, so the 5 that Redo brings back must be taken from the window's
// state before the undo is applied.
TEST_F(UndoTest, CustomUndoWindowIsItsOwnWindowForUndo) {
    auto w = std::make_shared<CustomWindow>();
    w->Open();
    MI::_initUndo(1000);
    w->value = 5;
    Tick();
    ASSERT_EQ(MI::S().UndoDicts.size(), 1u);
    EXPECT_EQ(UndoText(), "Undo Custom Change");
    MI::Undo();
    EXPECT_EQ(w->value, 0);
    EXPECT_EQ(RedoText(), "Redo Custom Change");
    MI::Redo();
    EXPECT_EQ(w->value, 5);
}

TEST_F(UndoTest, FailureInUndoLeavesTrackingRunning) {
    auto w = std::make_shared<CustomWindow>();
    auto f = fw::Add<fw::TextField>(NewWindow(), "F", {10, 10, 100, 22}, "x");
    w->Open();
    MI::_initUndo(1000);
    w->value = 7;
    Tick();
    w->failOnSet = true;
    // The exception has to reach the caller, yet the locks and flags set for the duration of the
    // undo must be released on the way out and the timer started again. If one stayed set, later
    // changes would go unrecorded.
    EXPECT_THROW(MI::Undo(), fw::RuntimeException);
    EXPECT_FALSE(MI::S().StateIsLocked);
    EXPECT_FALSE(MI::S().isundo);
    EXPECT_FALSE(MI::S().overrideStateChangedFlags);
    EXPECT_EQ(MI::S().UndoTimer->Mode(), fw::Timer::ModeMultiple);
    // Still recording.
    w->value = 8;
    Tick();
    // The count is 1 and not 2: the change to 8 has been added, and the step whose undo threw is
    // no longer in the list.
    EXPECT_EQ(MI::S().UndoDicts.size(), 1u);
    (void)f;
}

// A control that reports a change at every comparison.
class RestlessCanvas : public fw::Canvas, public Morvane_CustomUndo {
public:
    // Never returns null, so every comparison yields a record. Scans that repeat until nothing has
    // changed would not end with such a control.
    fw::DictionaryRef CustomUndo_CheckForStateChange(const fw::DictionaryRef&, bool) override {
        ++checks;
        auto record = std::make_shared<fw::Dictionary>();
        record->Set("UndoType", "Restless");
        return record;
    }
    fw::DictionaryRef CustomUndo_GetCurrentState() override {
        auto state = std::make_shared<fw::Dictionary>();
        state->Set("N", checks);
        return state;
    }
    bool CustomUndo_SetCurrentState(const fw::DictionaryRef&, bool) override { return true; }
    std::int64_t checks = 0;
};

TEST_F(UndoTest, NestedScansAreBounded) {
    auto w = NewWindow();
    auto c = std::make_shared<RestlessCanvas>();
    c->Place(w, "R", {10, 10, 100, 100});
    w->Open();
    MI::_initUndo(1000);
    MI::CheckForUndos(nullptr);
    EXPECT_GE(MI::S().UndoDicts.size(), 1u);
    // If every scan started two more, a depth of d would allow at most 2^d - 1 scans, for example
    // 7 at depth 3. The limit is therefore strictly below 2^kMaxScanDepth.
    EXPECT_LT(MI::S().UndoDicts.size(), std::size_t{1} << MI::kMaxScanDepth);
    // The depth must be back at zero, or the next scan would start with part of its allowance
    // already spent.
    EXPECT_EQ(MI::S().scanDepth, 0);
}

TEST_F(UndoTest, ImmediateCheckAndDeleteUndos) {
    auto a = NewWindow("A");
    auto fa = fw::Add<fw::TextField>(a, "F", {10, 10, 200, 22}, "a");
    auto ca = fw::Add<fw::CheckBox>(a, "C", {10, 40, 100, 20}, "c");
    auto b = NewWindow("B");
    auto fb = fw::Add<fw::TextField>(b, "F", {10, 10, 200, 22}, "b");
    b->Open();
    a->Open();
    MI::_initUndo(1000);
    b->Show();
    fb->setText("b1");
    Tick();
    // Leaves a redo entry belonging to B, so that the immediate check in A below can show what it
    // does to other windows' entries.
    MI::Undo();
    ASSERT_EQ(MI::S().RedoDicts.size(), 1u);
    a->Show();
    fa->setText("a1");
    ca->setState(1);
    // Scans at once, without waiting for the timer. Unlike an ordinary scan, which drops redo
    // entries of the changed window alone, this clears them for all windows.
    Morvane::UpdateUndoStateNow(a, false);
    ASSERT_EQ(MI::S().UndoDicts.size(), 1u);
    EXPECT_EQ(MI::S().UndoDicts[0]->Count(), 2);  // one step for both
    EXPECT_TRUE(MI::S().RedoDicts.empty());       // every window's redo entries went
    EXPECT_EQ(MI::S().UndoTimer->Mode(), fw::Timer::ModeMultiple);
    MI::Undo();
    EXPECT_EQ(fa->Text(), "a");
    EXPECT_EQ(ca->State(), 0);
    MI::Redo();
    fa->setText("a2");
    // The edit to "a2" has not been recorded yet. Deleting must also take the present values as
    // the new baseline, otherwise the next Tick would record "a2" against an older snapshot.
    Morvane::DeleteUndos(a);
    EXPECT_TRUE(MI::S().UndoDicts.empty());
    Tick();
    EXPECT_TRUE(MI::S().UndoDicts.empty());  // the pending edit went with the history
    EXPECT_EQ(MI::S().UndoTimer->Mode(), fw::Timer::ModeMultiple);
}

TEST_F(UndoTest, IgnoredControlsAndLimits) {
    auto w = NewWindow();
    auto f = fw::Add<fw::TextField>(w, "F", {10, 10, 200, 22}, "x");
    auto g = fw::Add<fw::TextField>(w, "G", {10, 40, 200, 22}, "y");
    Morvane::IgnoreUndos(g, true);  // before the component's first use
    w->Open();
    MI::_initUndo(1000);
    EXPECT_TRUE(MI::S().IgnoredControls->HasKey(K(g)));
    g->setText("y1");
    Tick();
    EXPECT_TRUE(MI::S().UndoDicts.empty());
    // A limit for one control: four edits are each recorded, but only two steps are kept.
    MI::S().Maximums->Set(K(f), std::int64_t{2});
    for (const char* text : {"1", "2", "3", "4"}) {
        f->setText(text);
        Tick();
    }
    EXPECT_EQ(MI::S().UndoDicts.size(), 2u);
    // A limit for the whole history. It takes effect with the next recorded change, which trims
    // the list down to one.
    MI::S().UndoLimit = 1;
    f->setText("5");
    Tick();
    EXPECT_EQ(MI::S().UndoDicts.size(), 1u);
    EXPECT_EQ(Morvane::UndoPeriod(), 1000);
    // Pauses do not add up: after two of them a single resume sets the timer running again.
    Morvane::PauseUndoChecking();
    Morvane::PauseUndoChecking();
    Morvane::ResumeUndoChecking();
    EXPECT_EQ(MI::S().UndoTimer->Mode(), fw::Timer::ModeMultiple);
}

// Ctrl+Z and Ctrl+Shift+Z in a field undo by the component's records, not
// by the field's own history.
TEST_F(UndoTest, UndoKeysRouteToTheComponent) {
    auto w = NewWindow();
    auto f = fw::Add<fw::TextField>(w, "F", {10, 10, 200, 22}, "ab");
    auto area = fw::Add<fw::TextArea>(w, "A", {10, 40, 200, 100}, "text");
    w->Open();
    MI::_initUndo(1000);
    // The area's native history is switched off while tracking runs, so that two histories do not
    // answer the same keys.
    EXPECT_FALSE(area->NativeUndo());
    QWidget* edit = f->NativeWidget();
    f->SetFocus();
    // Puts the caret after "ab", so the typed letters are appended.
    f->setSelStart(2);
    testing_support::Key(edit, Qt::Key_C, Qt::NoModifier, "c");
    testing_support::Key(edit, Qt::Key_D, Qt::NoModifier, "d");
    ASSERT_EQ(f->Text(), "abcd");
    // No Tick has passed since the typing, so Undo first records "c" and "d" together as one step.
    // One key press therefore removes both.
    testing_support::Key(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f->Text(), "ab");
    testing_support::Key(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f->Text(), "abcd");
    testing_support::Key(edit, Qt::Key_Z, Qt::ControlModifier);
    testing_support::Key(edit, Qt::Key_Z, Qt::ControlModifier);  // nothing more to undo
    EXPECT_EQ(f->Text(), "ab");
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace

namespace {

// A styled state without its runs (one taken in the plain form) takes both
// from one snapshot and gives no record; the next change is recorded.
TEST_F(UndoTest, StyledStateWithoutRunsIsSnapshotAgain) {
    auto w = NewWindow();
    auto area = fw::Add<fw::TextArea>(w, "S", {10, 10, 200, 100}, "abc");
    w->Open();
    // Built by hand to hold the text but no AttributedRunsRef, the form a plain text area's state
    // has.
    auto state = std::make_shared<fw::Dictionary>();
    state->Set("TextDataRef", MI::CocoaTextRefFromTextarea(*area));
    state->Set("SelStart", std::int64_t{0});
    state->Set("SelLength", std::int64_t{0});
    area->setText("abXc");
    // The state is completed in place instead of being compared: both entries are taken afresh
    // from "abXc", so that edit becomes part of the baseline.
    EXPECT_EQ(MI::GetTextAreaChangesDictionary(*area, state), nullptr);
    auto text = MI::WrappedText(state->Lookup("TextDataRef"));
    auto runs = MI::WrappedText(state->Lookup("AttributedRunsRef"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(text->Plain(), "abXc");
    // Text and runs must come from the same moment, because positions in one are used with the
    // other.
    EXPECT_TRUE(*runs == *text);
    area->setText("abXYc");
    // Compares "abXYc" with the renewed "abXc". They first differ at index 3, where "Y" was
    // inserted, and that is the SelStart expected below; a start of 2 would mean the old "abc" was
    // still in use.
    auto record = MI::GetTextAreaChangesDictionary(*area, state);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Value("UndoType").ToString(), "Typing");
    EXPECT_EQ(record->Value("SelStart").AsInt64(), 3);
}

}  // namespace

namespace {

// Changes the records deliberately leave out: letter case alone in a combo
// box or a list cell, and a list box's selection alone.
TEST_F(UndoTest, ChangesThatAreNotRecorded) {
    auto w = NewWindow();
    auto combo = fw::Add<fw::ComboBox>(w, "C", {10, 10, 200, 22});
    combo->setText("Value");
    auto list = fw::Add<fw::ListBox>(w, "L", {10, 40, 200, 100});
    list->AddRow("Row");
    list->AddRow("Other");
    auto field = fw::Add<fw::TextField>(w, "F", {10, 150, 200, 22}, "abc");
    w->Open();
    MI::_initUndo(1000);
    // All three edits fall into one scan, so an unwanted record from any one of them fails the
    // check. "Value" and "Row" change in letter case alone.
    combo->setText("VALUE");
    list->setCell(0, 0, "ROW");
    list->setListIndex(1);
    Tick();
    EXPECT_TRUE(MI::S().UndoDicts.empty());
    field->setText("ABC");  // a text field's letter case counts
    Tick();
    EXPECT_EQ(MI::S().UndoDicts.size(), 1u);
}

}  // namespace
