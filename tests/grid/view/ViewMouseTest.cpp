// Mouse presses and releases on the grid, driven through the canvas as the
// widget drives it (the pointer first, then the press; the drag poll finds
// the button up and delivers the release): the owner's level, selection by
// row and by cell with Shift and Command, the selection a press leaves
// undecided, the double click, check boxes, folders, pop-up cells and the
// timers a click arms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellEditing.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/GridSelection.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Keyboard.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/ColumnSizing.h"
#include "grid/view/ColumnLayout.h"
#include "support/TimerKRM.h"

using ZarvoDataView::Internal::ViewTimer;

using ZarvoDataView::Internal::ViewSettings;

using ZarvoDataView::Internal::CellHitArea;
using input_testing::DisplayColumn;
using input_testing::GridCell;
using input_testing::Grid;
using input_testing::OptionalCell;

namespace {

// Opens the double click, key release and mouse move handlers to the tests and lets a test decide
// whether a press counts as contextual, so neither depends on real input events.
class MouseView : public input_testing::DragInputView {
public:
    using DataViewInternals::Event_DoubleClick;
    using DataViewInternals::Event_KeyUp;
    using DataViewInternals::Event_MouseMove;

    bool contextual = false;
    bool IsContextualClick() const override { return contextual; }
};

// The modifiers held while a test presses; none at the end.
struct Held {
    explicit Held(Qt::KeyboardModifiers m) { fw::Keyboard::NoteEvent(m); }
    // Clears every modifier and does not bring back earlier ones, so two of these must not be
    // nested.
    ~Held() { fw::Keyboard::Reset(); }
    // A copy would clear the keyboard when it went away, while the original still counts on its
    // keys being held.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// Columns of 100 and 100 under a 20-point heading, five rows of 20 from
// content y 20; nothing scrolled, zoom 1, so view and content points agree.
// Row r, column c is pressed at (50 + 100 c, 30 + 20 r).
struct Mouse {
    std::shared_ptr<MouseView> v = canvas_testing::OpenCanvas<MouseView>(400, 300, canvas_testing::TransientHost());
    std::vector<std::string> events;

    // Both click handlers log and return false, which leaves the press to the grid; a test that
    // wants the owner to take it replaces the handler. The lambdas hold this object's address, so
    // it must stay where it was built.
    explicit Mouse(std::int64_t selectionType = 1) {
        fw::Keyboard::Reset();
        SizingOf(*v).mAllowsUnderflow = true;
        PropertiesOf(*v).Set(&ViewSettings::mSelectionType, selectionType);
        Grid(*v, {"100", "100"}, 5, true);
        v->CellClick = [this](std::int64_t r, std::int64_t c, std::int64_t x, std::int64_t y) {
            // The point logged is relative to the cell: a press on row 2, column 1 at (150, 70) is
            // logged as 50,10, since the cell starts at (100, 60).
            Log("click " + Cell(r, c) + " at " + std::to_string(x) + "," + std::to_string(y));
            return false;
        };
        v->DoubleClick = [this](std::int64_t r, std::int64_t c) {
            Log("double " + Cell(r, c));
            return false;
        };
        v->CellAction = [this](std::int64_t r, std::int64_t c) { Log("action " + Cell(r, c)); };
    }
    static std::string Cell(std::int64_t r, std::int64_t c) { return std::to_string(r) + "," + std::to_string(c); }
    void Log(const std::string& e) { events.push_back(e); }

    static std::int64_t X(std::int64_t column) { return 50 + 100 * column; }
    static std::int64_t Y(std::int64_t row) { return 30 + 20 * row; }
    bool PressAt(std::int64_t x, std::int64_t y) {
        v->FeedPointer(x, y, true);
        const bool taken = v->Event_MouseDown(x, y);
        // True only if the press was taken and the drag timer is running to wait for the release.
        // A press that is handled but ends its gesture at once, such as Command removing a row,
        // gives false.
        return taken && v->dragTimer->Mode() != 0;
    }
    void ReleaseAt(std::int64_t x, std::int64_t y) { v->PollPointer(x, y, false); }
    bool Press(std::int64_t row, std::int64_t column = 0) { return PressAt(X(column), Y(row)); }
    void Release(std::int64_t row, std::int64_t column = 0) { ReleaseAt(X(column), Y(row)); }
    void Click(std::int64_t row, std::int64_t column = 0) {
        Press(row, column);
        Release(row, column);
    }
    std::vector<std::int64_t> Rows() const { return v->iSelectedRows(); }
    std::vector<GridCell> Cells() const { return v->iSelectedCells(); }
};

using Rows = std::vector<std::int64_t>;
using Cells = std::vector<GridCell>;
using Events = std::vector<std::string>;

}  // namespace

// ---- the owner's level ----

TEST(ViewMouse, AnOwnerThatTakesThePressGetsTheWholeGesture) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    Events owner;
    // Returning true keeps the press from the grid: no CellClick, no selection and no remembered
    // cell, only the later drag and release for the owner.
    m.v->MouseDown = [&](std::int64_t x, std::int64_t y) {
        owner.push_back("down " + Mouse::Cell(x, y));
        return true;
    };
    m.v->MouseDrag = [&](std::int64_t x, std::int64_t y) { owner.push_back("drag " + Mouse::Cell(x, y)); };
    m.v->MouseUp = [&](std::int64_t x, std::int64_t y) { owner.push_back("up " + Mouse::Cell(x, y)); };

    m.v->FeedPointer(50, 50, true);
    EXPECT_TRUE(m.v->Event_MouseDown(50, 50));
    m.v->FeedPointer(60, 70, true);
    // Runs the timer's handler by hand instead of moving the clock. The fed pointer differs from
    // the press, so this delivers the one drag; the release at the same point adds none.
    m.v->dragTimerRun(*m.v->dragTimer);
    m.ReleaseAt(60, 70);
    EXPECT_EQ(owner, (Events{"down 50,50", "drag 60,70", "up 60,70"}));
    EXPECT_TRUE(m.events.empty());  // no CellClick
    EXPECT_TRUE(m.Rows().empty());
    EXPECT_FALSE(PointerGestureOf(*m.v).LastClickedCell);
}

TEST(ViewMouse, AContextualClickTheOwnerLeavesReachesNoContentPress) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    m.v->contextual = true;
    // Without a MouseDown handler nobody takes the contextual click, and it still must not reach
    // CellClick or the selection.
    EXPECT_FALSE(m.Press(1));
    EXPECT_TRUE(m.events.empty());
    EXPECT_TRUE(m.Rows().empty());
}

TEST(ViewMouse, TheControlLevelEventsAndKeyReleasesReachTheOwner) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    Events owner;
    m.v->MouseMove = [&](std::int64_t x, std::int64_t y) { owner.push_back("move " + Mouse::Cell(x, y)); };
    // Nothing below raises an enter event, so the exact list at the end also shows that a plain
    // move does not report one.
    m.v->MouseEnter = [&] { owner.push_back("enter"); };
    m.v->KeyUp = [&](const std::string& key) { owner.push_back("key up " + key); };
    m.v->FeedPointer(55, 65, false);
    m.v->Event_MouseMove(55, 65);
    m.v->Event_KeyUp("a");
    EXPECT_EQ(owner, (Events{"move 55,65", "key up a"}));
}

// ---- selection ----

TEST(ViewMouse, RowSelectionByClickShiftAndCommand) {
    fw::ScopedVirtualScheduler clock;
    struct Step {
        Qt::KeyboardModifiers keys;
        std::int64_t row;
        // The result of Press. It is false in one case only, where Command removes a row that was
        // selected and the gesture ends there.
        bool taken;
        Rows after;
        // Whether the press counts as made inside the selection. A plain press on a new row and a
        // Command press do not; a Shift press, a press in single selection and a plain press on a
        // selected row do.
        bool inSelection;
    };
    struct Case {
        const char* name;
        std::int64_t selectionType;
        std::vector<Step> steps;
    };
    // Qt reports the Command key on macOS as ControlModifier, which is why the Command cases hold
    // that one.
    const Qt::KeyboardModifiers none{}, shift{Qt::ShiftModifier}, command{Qt::ControlModifier};
    const std::vector<Case> cases = {
        {"single selection moves", 0, {{none, 1, true, {1}, true}, {none, 3, true, {3}, true}}},
        {"single selection ignores the keys", 0, {{none, 1, true, {1}, true}, {shift, 3, true, {3}, true}}},
        {"a plain press on another row", 1, {{none, 1, true, {1}, false}, {none, 3, true, {3}, false}}},
        {"shift extends from the last press", 1, {{none, 1, true, {1}, false}, {shift, 3, true, {1, 2, 3}, true}}},
        {"shift upwards", 1, {{none, 3, true, {3}, false}, {shift, 0, true, {0, 1, 2, 3}, true}}},
        {"command adds and removes", 1,
         {{none, 1, true, {1}, false}, {command, 3, true, {1, 3}, false}, {command, 1, false, {3}, false}}},
        {"a plain press inside a selection keeps it", 1,
         {{none, 1, true, {1}, false}, {shift, 3, true, {1, 2, 3}, true}, {none, 2, true, {1, 2, 3}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mouse m(c.selectionType);
        for (const Step& s : c.steps) {
            // Lives for one step, so the release happens with the keys still held and the next
            // step starts without them.
            Held held(s.keys);
            EXPECT_EQ(m.Press(s.row), s.taken);
            // Checked before the release, because the release may reduce the selection. In the
            // last case the press on row 2 leaves {1, 2, 3}, and that is what this compares.
            EXPECT_EQ(m.Rows(), s.after);
            EXPECT_EQ(PointerGestureOf(*m.v).DidClickInSelection, s.inSelection);
            EXPECT_FALSE(PointerGestureOf(*m.v).PreventDoubleClick);
            m.Release(s.row);
        }
    }
}

TEST(ViewMouse, CellSelectionByClickShiftAndCommand) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    SelectionOf(*m.v).SetCellMode(true);
    m.Click(1, 0);
    EXPECT_EQ(m.Cells(), (Cells{{1, 0}}));
    ASSERT_TRUE(m.v->FocusedCell());
    EXPECT_EQ(*m.v->FocusedCell(), (GridCell{1, 0}));
    {
        Held held(Qt::ShiftModifier);
        m.Click(2, 1);
    }
    // Shift spans the rectangle from (1, 0) to (2, 1), two rows by two columns, so (2, 0) is
    // selected although it was never pressed.
    EXPECT_EQ(m.Cells().size(), 4u);
    EXPECT_TRUE(m.v->isCellSelected(2, DisplayColumn(0)));
    {
        Held held(Qt::ControlModifier);
        EXPECT_FALSE(m.Press(2, 1));  // toggled off: the gesture ends
        EXPECT_TRUE(PointerGestureOf(*m.v).PreventDoubleClick);
    }
    // Command took out just the pressed corner; the other three cells of the rectangle stay.
    EXPECT_EQ(m.Cells().size(), 3u);
    EXPECT_FALSE(m.v->isCellSelected(2, DisplayColumn(1)));
    m.Click(4, 1);  // a plain press outside the selection starts a new one
    EXPECT_EQ(m.Cells(), (Cells{{4, 1}}));
}

TEST(ViewMouse, AClickInsideASelectionReducesItOnTheRelease) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        const char* name;
        std::int64_t cellType;
        // Added to the x of the release. With 10 the pointer is at 60, still in the same cell, so
        // only the distance moved keeps the selection from being reduced.
        std::int64_t releaseDx;
        Rows after;
    };
    const std::vector<Case> cases = {
        {"a plain cell", 0, 0, {2}},
        {"moved out of the click square", 0, 10, {1, 2, 3}},
        {"a pop-up cell", 5, 0, {1, 2, 3}},
        {"a date cell", 6, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mouse m;
        m.v->store().setCellType(2, 0, c.cellType);
        // Selected through the store, so the press on row 2 is the first one the view sees and
        // meets a selection it did not make.
        for (std::int64_t r : {1, 2, 3}) m.v->store().setSelected(r, true);
        EXPECT_TRUE(m.Press(2));
        // The press cannot yet tell a click from the start of a drag, so all three rows must still
        // be selected here; the release decides.
        EXPECT_EQ(m.Rows(), (Rows{1, 2, 3}));
        m.ReleaseAt(Mouse::X(0) + c.releaseDx, Mouse::Y(2));
        EXPECT_EQ(m.Rows(), c.after);
    }
}

TEST(ViewMouse, PressesBesideTheRows) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        const char* name;
        std::int64_t selectionType;
        bool requiresSelection;
        Qt::KeyboardModifiers keys;
        Rows after;
    };
    const std::vector<Case> cases = {
        {"multiple selection clears", 1, false, {}, {}},
        {"a required selection stays", 1, true, {}, {1}},
        {"shift keeps it", 1, false, Qt::ShiftModifier, {1}},
        {"single selection keeps it", 0, false, {}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mouse m(c.selectionType);
        PropertiesOf(*m.v).Set(&ViewSettings::IRequiresSelection, c.requiresSelection);
        m.Click(1);
        // Held only after the first click, so row 1 is selected by a plain click and the keys act
        // on the second press alone.
        Held held(c.keys);
        // Five rows of 20 under the heading end at y 120, so 250 is inside the canvas but on no
        // row. Such a press is reported as not taken, whether or not it clears the selection.
        EXPECT_FALSE(m.PressAt(50, 250));  // below the last row
        EXPECT_EQ(m.Rows(), c.after);
    }
}

// ---- the double click ----

TEST(ViewMouse, ADoubleClickRaisesOnceAtTheSecondRelease) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    m.Click(2, 1);
    EXPECT_EQ(TimerOf(*m.v, ViewTimer::Hovering).Mode(), 0);  // column type 0: no edit on hover
    m.Press(2, 1);
    // The double click arrives between the second press and its release and only marks the
    // gesture. The log therefore still holds just the two clicks at this point.
    m.v->Event_DoubleClick(Mouse::X(1), Mouse::Y(2));
    EXPECT_EQ(m.events, (Events{"click 2,1 at 50,10", "click 2,1 at 50,10"}));
    m.Release(2, 1);
    EXPECT_EQ(m.events.back(), "double 2,1");
    // Two clicks and one double click: neither the double click event nor the release raised it a
    // second time.
    EXPECT_EQ(m.events.size(), 3u);
}

TEST(ViewMouse, ADoubleClickOnATextCellOpensTheEditorUnlessTheOwnerHandlesIt) {
    fw::ScopedVirtualScheduler clock;
    for (bool handled : {false, true}) {
        SCOPED_TRACE(handled ? "handled" : "not handled");
        Mouse m;
        // Column type 3 makes the column a text column, whose cells can be edited. With type 0, as
        // in the test before, a click does not arm the edit delay.
        m.v->store().setColumnType(0, 3);
        m.v->DoubleClick = [handled](std::int64_t, std::int64_t) { return handled; };
        m.Click(1);
        EXPECT_EQ(TimerOf(*m.v, ViewTimer::Hovering).Mode(), 1);  // a single click only arms the edit delay
        EXPECT_FALSE(Editing(*m.v).EditedCell());
        m.Press(1);
        m.v->Event_DoubleClick(Mouse::X(0), Mouse::Y(1));
        // The double click disarms the delay that the first click started, so the editor cannot
        // also open from the timer.
        EXPECT_EQ(TimerOf(*m.v, ViewTimer::Hovering).Mode(), 0);
        m.Release(1);
        // The editor opens on the second release, and only if DoubleClick returned false. An owner
        // that returns true keeps it closed.
        EXPECT_EQ(Editing(*m.v).EditedCell().has_value(), !handled);
    }
}

TEST(ViewMouse, ACheckBoxPressDoesNotCountAsHalfOfADoubleClick) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    m.v->store().setColumnType(1, 2);
    for (std::int64_t r = 0; r < 5; ++r)
        SelectionOf(*m.v).RecordHitArea(CellHitArea::CheckBox, r, DisplayColumn(1), fw::Rect(2, 2, 16, 16));
    // This click lands at x 150, in the cell but beside its box, which covers x 102 to 118. The
    // press at 110 hits the box in the same cell, and the pair must not count as a double click.
    m.Click(2, 1);
    m.PressAt(110, Mouse::Y(2));
    EXPECT_TRUE(PointerGestureOf(*m.v).PreventDoubleClick);
    m.v->Event_DoubleClick(110, Mouse::Y(2));
    EXPECT_FALSE(PointerGestureOf(*m.v).inDoubleClick);
    m.ReleaseAt(110, Mouse::Y(2));
    EXPECT_EQ(std::count(m.events.begin(), m.events.end(), "double 2,1"), 0);
}

// ---- check boxes ----

namespace {

// Column 1 holds check boxes drawn at (2, 2, 16, 16) in every row; its box
// is pressed at x 110.
void CheckBoxes(Mouse& m, std::int64_t column = 1) {
    // The column is the shown position, both for the store and for the hit area. The box is
    // relative to its cell: in column 1, row 2 it covers (102, 62) to (118, 78), so (110, 70) is
    // inside.
    m.v->store().setColumnType(column, 2);
    for (std::int64_t r = 0; r < 5; ++r)
        SelectionOf(*m.v).RecordHitArea(CellHitArea::CheckBox, r, DisplayColumn(column), fw::Rect(2, 2, 16, 16));
}

}  // namespace

TEST(ViewMouse, ACheckBoxClickTogglesOnlyThatBox) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        std::int64_t before;
        bool enabled;
        std::int64_t after;
    };
    // Unchecked goes to checked, checked to unchecked, and the mixed state 2 goes to checked. A
    // disabled box keeps its state.
    const std::vector<Case> cases = {{0, true, 1}, {1, true, 0}, {2, true, 1}, {1, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + (c.enabled ? " enabled" : " disabled"));
        Mouse m;
        CheckBoxes(m);
        // Row 2 is pressed inside a selection of three rows. Neither the boxes of the others nor
        // the selection itself may change with it.
        for (std::int64_t r : {1, 2, 3}) m.v->store().setSelected(r, true);
        m.v->store().setCellState(2, 1, c.before);
        m.v->store().setCellCheckEnabled(2, 1, c.enabled);
        EXPECT_TRUE(m.PressAt(110, Mouse::Y(2)));
        EXPECT_EQ(m.v->store().CellState(2, 1), c.before);  // nothing on the press
        // The release is one point off in both directions and still inside the box, so the click
        // counts; it need not end on the exact point of the press.
        m.ReleaseAt(111, Mouse::Y(2) + 1);
        EXPECT_EQ(m.v->store().CellState(2, 1), c.after);
        EXPECT_EQ(m.v->store().CellState(1, 1), 0);
        EXPECT_EQ(m.Rows(), (Rows{1, 2, 3}));
        // CellAction is raised for the disabled box as well, although its state did not change.
        EXPECT_EQ(m.events.back(), "action 2,1");
        EXPECT_TRUE(PointerGestureOf(*m.v).PreventDoubleClick);
        EXPECT_FALSE(SelectionOf(*m.v).PressedCheckBox());
        EXPECT_FALSE(PointerGestureOf(*m.v).LastClickedCell);
    }
}

TEST(ViewMouse, ACheckBoxReleasedBesideTheBoxChangesNothing) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    CheckBoxes(m);
    m.PressAt(110, Mouse::Y(2));
    // Still the same cell, but past the right edge of the box at 118. The toggle needs both the
    // press and the release on the box.
    m.ReleaseAt(150, Mouse::Y(2));
    EXPECT_EQ(m.v->store().CellState(2, 1), 0);
    EXPECT_EQ(std::count(m.events.begin(), m.events.end(), "action 2,1"), 0);
}

TEST(ViewMouse, ACheckBoxClickPassesTheStateToChildrenAndParent) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    // With automatic boxes a click also sets the boxes of the children and works out the state of
    // the parent.
    m.v->setiAutomaticCheckBoxes(true);
    CheckBoxes(m, 0);
    // Row 0 a folder with children 1 and 2 (expanded).
    m.v->setiRowIsFolder(0, true);
    m.v->store().setRowExpanded(0, true);
    // AddRow attaches new rows to this parent. It is set back to -1 afterwards so that later rows
    // would be added at the top level again.
    m.v->store().CurrentParent = 0;
    m.v->store().AddRow();
    m.v->store().AddRow();
    m.v->store().CurrentParent = -1;
    // Runs to the store's count instead of 5, since the two children make seven rows. The box is
    // further right here, x 40 to 56, and the presses at 45 fall inside it.
    for (std::int64_t r = 0; r < m.v->store().Count(); ++r)
        SelectionOf(*m.v).RecordHitArea(CellHitArea::CheckBox, r, DisplayColumn(0), fw::Rect(40, 2, 16, 16));
    // The rows were added straight to the store, so their positions are worked out again before a
    // press has to find one by its y.
    GridRowsOf(*m.v).reset_rowtops(0);
    ASSERT_EQ(m.v->store().RowParent(1), 0);
    // The child's box: the parent becomes mixed.
    m.PressAt(45, Mouse::Y(1));
    m.ReleaseAt(45, Mouse::Y(1));
    EXPECT_EQ(m.v->store().CellState(1, 0), 1);
    // One child is checked and the other is not, which gives the parent the mixed state 2.
    EXPECT_EQ(m.v->store().CellState(0, 0), 2);
    // The parent's box: every child follows.
    m.PressAt(45, Mouse::Y(0));
    m.ReleaseAt(45, Mouse::Y(0));
    EXPECT_EQ(m.v->store().CellState(0, 0), 1);
    EXPECT_EQ(m.v->store().CellState(1, 0), 1);
    // Clicking the mixed parent checks it and passes that on, so child 2 changes from 0 to 1 while
    // child 1 stays checked.
    EXPECT_EQ(m.v->store().CellState(2, 0), 1);
}

TEST(ViewMouse, ACheckBoxOfAMovedColumnTogglesTheBoxUnderThePointer) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    PropertiesOf(*m.v).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    m.v->store().MoveColumn(1, 0);  // the second column inserted is now shown first
    // The column was moved in the store directly, so the cached widths still belong to the old
    // order. They are dropped and worked out again before the press looks for its column.
    ColumnLayoutOf(*m.v).CachedColumnWidths.clear();
    m.v->Calculate_ColumnWidths();
    CheckBoxes(m, 0);
    m.PressAt(10, Mouse::Y(2));
    m.ReleaseAt(10, Mouse::Y(2));
    // The store counts columns as shown, so the box under the pointer is column 0 there. The
    // owner's events use the insertion number, which is still 1 for this column.
    EXPECT_EQ(m.v->store().CellState(2, 0), 1);
    EXPECT_EQ(m.v->store().CellState(2, 1), 0);
    EXPECT_EQ(m.events.back(), "action 2,1");  // the owner's number of the column
}

// ---- folders, pop-up cells, the timers ----

TEST(ViewMouse, TheDisclosureTriangleOpensAndClosesTheFolderOnTheRelease) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    m.v->setiRowIsFolder(1, true);
    std::int64_t expanded = 0;
    // Adds a row while the view is in the middle of expanding, as an owner that fills its folders
    // on demand would. The count shows that it runs once, on the release.
    m.v->ExpandRow = [&](std::int64_t row) {
        ++expanded;
        m.v->store().AddRow();
        EXPECT_EQ(row, 1);
    };
    SelectionOf(*m.v).RecordHitArea(CellHitArea::Disclosure, 1, DisplayColumn(0), fw::Rect(2, 2, 12, 16));
    // The triangle covers x 2 to 14 in the first column, so 8 hits it. The press only remembers
    // the triangle and rules out a double click.
    EXPECT_TRUE(m.PressAt(8, Mouse::Y(1)));
    EXPECT_EQ(expanded, 0);
    EXPECT_TRUE(PointerGestureOf(*m.v).PreventDoubleClick);
    m.ReleaseAt(8, Mouse::Y(1));
    EXPECT_EQ(expanded, 1);
    EXPECT_TRUE(m.v->store().RowExpanded(1));
    EXPECT_TRUE(AnimationsOf(*m.v).FolderAnimationTimer);
    EXPECT_TRUE(AnimationsOf(*m.v).FolderAnimationExpanding);
    EXPECT_FALSE(SelectionOf(*m.v).PressedDisclosure());
    EXPECT_TRUE(m.Rows().empty());  // the triangle does not select

    // The clock has not moved, so the opening animation is still under way. Its progress is set to
    // 1 by hand before the triangle is clicked again.
    AnimationsOf(*m.v).FolderAnimationpercent = 1;
    m.PressAt(8, Mouse::Y(1));
    m.ReleaseAt(8, Mouse::Y(1));
    EXPECT_FALSE(m.v->store().RowExpanded(1));
    // Closing the folder does not call ExpandRow, so the count stays at one.
    EXPECT_EQ(expanded, 1);
}

TEST(ViewMouse, APopupCellWaitsForTheReleaseAndAPressWhileItsChoiceIsPendingClosesIt) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    m.v->store().setCellType(2, 0, 5);
    // A pop-up cell is only remembered on the press. No row is selected, and the choices wait for
    // the release.
    EXPECT_TRUE(m.Press(2));
    ASSERT_TRUE(PointerGestureOf(*m.v).LastClickedPopup);
    EXPECT_EQ(*PointerGestureOf(*m.v).LastClickedPopup, (GridCell{2, 0}));
    EXPECT_TRUE(m.Rows().empty());
    m.Release(2);
    EXPECT_FALSE(PointerGestureOf(*m.v).LastClickedPopup);
    // The cell has been given no list of choices, and the release must still leave no pop-up
    // pending and the flag down.
    EXPECT_FALSE(RendererState(*m.v).inPopup);

    // A date cell's choice pending: pressing the cell again closes it and
    // the press goes on as a plain one.
    m.v->store().setCellType(3, 0, 6);
    // Puts the view in the state it has while a date choice is open for this cell, without opening
    // one.
    Editing(*m.v).HoldDateChoice(GridCell{3, 0});
    EXPECT_TRUE(m.Press(3));
    EXPECT_FALSE(Editing(*m.v).DateChoiceCell());
    EXPECT_FALSE(PointerGestureOf(*m.v).LastClickedPopup);
    // A press on a pop-up cell selects nothing, but this one was spent on closing the choice and
    // goes on as a plain press, so row 3 is selected.
    EXPECT_EQ(m.Rows(), (Rows{3}));
}

TEST(ViewMouse, AReleaseOnAPopUpCellShowsItsChoicesAndStoresTheOneTaken) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    auto saved = ZarvoDataView::Internal::CellEditing::PopupMenuShower();
    bool inPopupWhileShown = false;
    // Replaces the function that shows the menu, so that the test picks an entry itself and no
    // real menu waits for input. It is shared beyond this view and captures locals, so the saved
    // one must be put back before the test ends.
    ZarvoDataView::Internal::CellEditing::PopupMenuShower() = [&](ZarvoDataView::Internal::DataViewInternals& view,
                                       const std::vector<std::string>&, std::int64_t, fw::Point,
                                       std::int64_t) -> std::int64_t {
        // Read inside the call because the flag is up only while the menu is shown; after the
        // release it is down again.
        inPopupWhileShown = RendererState(view).inPopup;
        return 1;
    };
    m.v->store().setCellType(2, 0, 5);
    m.v->store().setCellOptionList(
        2, 0, std::make_shared<ZarvoDataView::OptionList>(-1, std::vector<std::string>{"bash", "zsh"}));
    EXPECT_TRUE(m.Press(2));
    m.Release(2);
    EXPECT_TRUE(inPopupWhileShown);
    EXPECT_FALSE(RendererState(*m.v).inPopup);
    // The list starts at -1 and the replaced function returned 1, so the index stored is the entry
    // taken, counted from zero: "zsh".
    EXPECT_EQ(m.v->store().CellOptionList(2, 0)->Index, 1);
    ZarvoDataView::Internal::CellEditing::PopupMenuShower() = saved;
}

TEST(ViewMouse, TheOwnerMayTakeACellPress) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    // With true the view keeps the cell as the target of later drags. It neither selects the row
    // nor arms the hold timer.
    m.v->CellClick = [](std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return true; };
    EXPECT_TRUE(m.Press(2, 1));
    ASSERT_TRUE(PointerGestureOf(*m.v).DragCell);
    EXPECT_EQ(*PointerGestureOf(*m.v).DragCell, (GridCell{2, 1}));
    EXPECT_TRUE(m.Rows().empty());
    EXPECT_EQ(TimerOf(*m.v, ViewTimer::Holding).Mode(), 0);
}

TEST(ViewMouse, APressArmsTheHoldTimerOnlyWhenRowsMayBeDragged) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        bool reorder, drag;
        std::int64_t selectionType;
        bool armed;
    };
    // Reordering arms the timer with selection type 2. Dragging arms it with type 1 but not with
    // type 2, and with neither option on it stays off.
    const std::vector<Case> cases = {
        {false, false, 1, false}, {true, false, 2, true}, {false, true, 1, true}, {false, true, 2, false}};
    for (const Case& c : cases) {
        Mouse m(c.selectionType);
        PropertiesOf(*m.v).Set(&ViewSettings::mEnableDragReorder, c.reorder);
        PropertiesOf(*m.v).Set(&ViewSettings::mEnableDrag, c.drag);
        m.Press(1);
        EXPECT_EQ(TimerOf(*m.v, ViewTimer::Holding).Mode() != 0, c.armed);
        m.Release(1);
        // Checked in every case: the release stops the timer, so a quick click cannot turn into a
        // row drag later.
        EXPECT_EQ(TimerOf(*m.v, ViewTimer::Holding).Mode(), 0);
    }
}

TEST(ViewMouse, APressOnTheHeadingSelectsNothing) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    // The release on a heading may sort, which could move the selected row. Turning that off for
    // column 0 leaves the selection as the only thing tested.
    m.v->store().Column(0)->SortDirection = 0;  // its release sorts nothing
    m.Click(1);
    EXPECT_TRUE(m.PressAt(50, 10));  // a column press, taken for its release
    m.ReleaseAt(50, 10);
    // Row 1 stays selected: the heading press neither selects another row nor clears the
    // selection, as a press below the rows does in this mode.
    EXPECT_EQ(m.Rows(), (Rows{1}));
}

TEST(ViewMouse, AShiftRangeLeavesOutRowsThatAreNotShown) {
    fw::ScopedVirtualScheduler clock;
    for (bool cells : {false, true}) {
        SCOPED_TRACE(cells ? "cells" : "rows");
        Mouse m;
        SelectionOf(*m.v).SetCellMode(cells);
        m.v->store().setRowHidden(2, true);
        // Hiding a row in the store changes where the rows after it lie, so the row positions are
        // worked out again before the clicks.
        GridRowsOf(*m.v).reset_rowtops(0);
        m.Click(0);
        Held held(Qt::ShiftModifier);
        m.PressAt(Mouse::X(0), 30 + 20 * 3);
        // With row 2 hidden, y 90 no longer belongs to row 3 by the usual sum. The view is asked
        // which row lies there, and the checks below use its answer.
        const OptionalCell pressed = SelectionOf(*m.v).CellAt(Mouse::X(0), 30 + 20 * 3, true, false);
        ASSERT_TRUE(pressed);
        if (cells) {
            EXPECT_FALSE(m.v->isCellSelected(2, DisplayColumn(0)));
            EXPECT_TRUE(m.v->isCellSelected(1, DisplayColumn(0)));
            EXPECT_TRUE(m.v->isCellSelected(pressed->row, DisplayColumn(0)));
        } else {
            EXPECT_FALSE(m.v->iSelected(2));
            EXPECT_TRUE(m.v->iSelected(1));
            EXPECT_TRUE(m.v->iSelected(pressed->row));
        }
    }
}

// ---- locked rows and columns ----

TEST(ViewMouse, APressOverALockedRowOfAScrolledGridSelectsThatRow) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    // Brings the grid to 35 rows, 700 points high, so that there is room to scroll in a canvas of
    // 300.
    for (int i = 0; i < 30; ++i) m.v->store().AddRow();
    GeometryOf(*m.v).SetLockedRowCount(1);
    GridRowsOf(*m.v).reset_rowtops(0);
    // The layer takes its size from the content, so the row positions come first, then the size,
    // and only then the scroll position.
    GeometryOf(*m.v).AdjustScrollingLayerSize();
    m.v->setScrollPositionY(40);
    // The press is at a view point. With the scroll of 40 added it would be y 70 in the content,
    // which is row 2; over a locked row the scroll must not count.
    EXPECT_TRUE(m.PressAt(50, 30));  // over the locked row 0, below the heading
    m.ReleaseAt(50, 30);
    EXPECT_EQ(m.Rows(), (Rows{0}));
    m.Click(4);  // an ordinary row: the scroll counts
    // Click(4) presses at view y 110. Adding the scroll gives 150, and (150 - 20) / 20 is 6.5, so
    // row 6 is hit.
    EXPECT_EQ(m.Rows(), (Rows{6}));
}

TEST(ViewMouse, APressJustRightOfTheLockedColumnsCountsAsOverThem) {
    fw::ScopedVirtualScheduler clock;
    auto v = canvas_testing::OpenCanvas<MouseView>(400, 300, canvas_testing::TransientHost());
    SizingOf(*v).mAllowsUnderflow = true;
    Grid(*v, {"50", "50", "400", "400"}, 5, true);
    GeometryOf(*v).SetLockedColumnCount(2);
    v->setScrollPositionX(100);
    // The locked columns are 100 wide and the scroll is 100, so their right edge is at content x
    // 200. A press half a point beyond it still counts as over them, one and a half points beyond
    // does not.
    for (const auto& [x, locked] : std::vector<std::pair<double, bool>>{{200.5, true}, {201.5, false}}) {
        v->MouseDownScrollingLayer(x, 50);
        EXPECT_EQ(PointerGestureOf(*v).DragInLockedCol, locked) << x;
        // Stops the wait for a release that never comes here, so the second press does not start
        // inside the first gesture.
        v->dragTimer->setMode(0);
    }
}

TEST(ViewMouse, ADoubleClickReleasedBelowTheRowsNamesNoRow) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    m.Click(4);
    m.Press(4);
    m.v->Event_DoubleClick(Mouse::X(0), Mouse::Y(4));
    // The rows end at y 120, so the second release is on no row although the double click itself
    // was on row 4.
    m.ReleaseAt(Mouse::X(0), 250);
    // Matches by the start of the text, so a double click logged for any cell would be found, not
    // just one for row 4.
    EXPECT_EQ(std::count_if(m.events.begin(), m.events.end(),
                            [](const std::string& e) { return e.rfind("double", 0) == 0; }),
              0);
}

TEST(ViewMouse, AClickInsideACellSelectionOfMovedColumnsKeepsThePressedCell) {
    fw::ScopedVirtualScheduler clock;
    Mouse m;
    SelectionOf(*m.v).SetCellMode(true);
    PropertiesOf(*m.v).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    m.v->store().MoveColumn(1, 0);
    ColumnLayoutOf(*m.v).CachedColumnWidths.clear();
    m.v->Calculate_ColumnWidths();
    // Both cells of row 2 are selected. If the release mixed up the shown column and the insertion
    // number, it would leave (2, 0) instead, which a smaller selection might not reveal.
    m.v->store().setSelected(1, 0, true);
    m.v->store().setSelected(2, 0, true);
    m.v->store().setSelected(2, 1, true);
    m.Press(2, 1);
    EXPECT_EQ(m.Cells().size(), 3u);
    m.Release(2, 1);
    // The press kept all three cells, and the release without movement reduces them to the one
    // pressed, which also becomes the focused cell.
    EXPECT_EQ(m.Cells(), (Cells{{2, 1}}));
    ASSERT_TRUE(m.v->FocusedCell());
    EXPECT_EQ(*m.v->FocusedCell(), (GridCell{2, 1}));
}
