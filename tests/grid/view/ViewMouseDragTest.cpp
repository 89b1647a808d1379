// Pointer movements with the button held, driven through the canvas as the
// widget drives it (the pointer first, then the press; each drag poll that
// finds the pointer moved delivers a drag; the poll that finds the button up
// delivers the release): the gestures a press rules out, the owner's cell
// drags and drag selection of rows and cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ViewInputTesting.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridSelection.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Keyboard.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/ColumnSizing.h"

using ZarvoDataView::Internal::ViewSettings;

using input_testing::DisplayColumn;
using input_testing::GridCell;
using input_testing::Grid;
using input_testing::OptionalCell;

namespace {

// Notes down the row of each immediate repaint and then lets the base class do its work, so the
// drag runs as it would without the recorder. The list only grows, so a test clears it before the
// step it wants to measure.
class DragView : public input_testing::DragInputView {
public:
    // Rows repainted at once.
    std::vector<std::int64_t> immediate;
    void InvalidateRowImmediatly(std::int64_t row) override {
        immediate.push_back(row);
        DataViewInternals::InvalidateRowImmediatly(row);
    }
};

// Columns of 100 and 100 under a 20-point heading, rows of 20 from content
// y 20; nothing scrolled, zoom 1. Row r, column c lies at (50 + 100 c,
// 30 + 20 r).
struct Pointer {
    std::shared_ptr<DragView> v = canvas_testing::OpenCanvas<DragView>(400, 300, canvas_testing::TransientHost());

    // The keyboard is reset first because a modifier left over from an earlier test would change
    // what a press selects. A selectionType of 1 lets a drag stretch the selection, while 0 is
    // single selection.
    explicit Pointer(std::int64_t rows = 8, std::int64_t selectionType = 1) {
        fw::Keyboard::Reset();
        SizingOf(*v).mAllowsUnderflow = true;
        PropertiesOf(*v).Set(&ViewSettings::mSelectionType, selectionType);
        Grid(*v, {"100", "100"}, rows, true);
    }
    static std::int64_t X(std::int64_t column) { return 50 + 100 * column; }
    // The result is the middle of the row: row 3 covers y 80 to 100, and Y(3) is 90. Small offsets
    // such as +7 therefore stay inside the same row.
    static std::int64_t Y(std::int64_t row) { return 30 + 20 * row; }
    bool PressAt(std::int64_t x, std::int64_t y) {
        v->FeedPointer(x, y, true);
        return v->Event_MouseDown(x, y);
    }
    // The last argument is the button state. The same poll delivers a drag here and the release in
    // ReleaseAt, where it is false.
    void MoveTo(std::int64_t x, std::int64_t y) { v->PollPointer(x, y, true); }
    void ReleaseAt(std::int64_t x, std::int64_t y) { v->PollPointer(x, y, false); }
    void Press(std::int64_t row, std::int64_t column = 0) { PressAt(X(column), Y(row)); }
    void Move(std::int64_t row, std::int64_t column = 0) { MoveTo(X(column), Y(row)); }
    // Changes raised once the change timer has fired.
    int Changes() {
        // Reading the counter moves the virtual clock on by 50 ms, so two calls split the changes
        // between them into separate bursts. Under any other scheduler the cast gives null and the
        // counter is read as it stands.
        if (auto* clock = dynamic_cast<fw::VirtualScheduler*>(&fw::CurrentScheduler())) clock->AdvanceMs(50);
        return v->changes;
    }
    std::vector<std::int64_t> Rows() const { return v->iSelectedRows(); }
};

using Rows = std::vector<std::int64_t>;
using Cells = std::vector<GridCell>;

}  // namespace

// ---- what a press rules out ----

TEST(ViewMouseDrag, PressesThatNeverBecomeADragSelection) {
    // The clock is declared before the view, so it is destroyed after it; the timers of the view
    // live wholly under virtual time.
    fw::ScopedVirtualScheduler clock;
    struct Case {
        const char* name;
        // Runs between the press and the first move. The press has by then selected row 1 in the
        // ordinary way, so only the drag meets the state set here.
        std::function<void(DragView&)> afterPress;
        Rows selected;
    };
    const std::vector<Case> cases = {
        {"a plain press stretches the selection", [](DragView&) {}, {1, 2, 3}},
        {"a check box press", [](DragView& v) { SelectionOf(v).SetPressedCheckBox(GridCell{1, 0}); }, {1}},
        {"a disclosure press", [](DragView& v) { SelectionOf(v).SetPressedDisclosure(GridCell{1, 0}); }, {1}},
        {"a system drag under way",
         [](DragView& v) { PointerGestureOf(v).CurrentDragItem = std::make_shared<fw::DragItem>(); }, {1}},
        {"the owner took the cell", [](DragView& v) { PointerGestureOf(v).DragCell = GridCell{1, 0}; }, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pointer p;
        p.Press(1);
        c.afterPress(*p.v);
        // A drag selection from row 1 to row 3 would give {1, 2, 3}, as the first case shows.
        // Where the state rules it out, only the pressed row stays selected.
        p.Move(3);
        EXPECT_EQ(p.Rows(), c.selected);
    }
}

TEST(ViewMouseDrag, AnUnchangedPositionDoesNothing) {
    fw::ScopedVirtualScheduler clock;
    Pointer p;
    p.Press(1);
    // The last drag position is kept in two places, y with the gesture and x with the heading.
    // Both are set to the point passed below, as if a drag had just ended there.
    PointerGestureOf(*p.v).DragY = Pointer::Y(3);
    HeadingState(*p.v).dragx = Pointer::X(0);
    // Calls the drag handler directly, because the poll would not deliver a drag for a pointer
    // that has not moved. Row 3 lies under this point, yet the selection stays at the pressed row.
    p.v->MouseDragScrollingLayer(Pointer::X(0), Pointer::Y(3));
    EXPECT_EQ(p.Rows(), (Rows{1}));
    EXPECT_FALSE(PointerGestureOf(*p.v).PreventDoubleClick);
    // One point further down, y 91 is still in row 3, but the position differs, so the whole drag
    // runs: it selects, stores the new y and rules out a double click.
    p.v->MouseDragScrollingLayer(Pointer::X(0), Pointer::Y(3) + 1);
    EXPECT_EQ(p.Rows(), (Rows{1, 2, 3}));
    EXPECT_EQ(PointerGestureOf(*p.v).DragY, Pointer::Y(3) + 1);
    EXPECT_TRUE(PointerGestureOf(*p.v).PreventDoubleClick);
}

TEST(ViewMouseDrag, APendingPopupEndsOnceThePointerLeavesItsCell) {
    fw::ScopedVirtualScheduler clock;
    Pointer p;
    p.v->store().setCellType(2, 1, 5);
    p.Press(2, 1);
    ASSERT_TRUE(PointerGestureOf(*p.v).LastClickedPopup);
    // The cell covers x 100 to 200 and y 60 to 80, and the pointer is at (170, 63 + 10), so the
    // pending pop-up survives a small movement.
    p.MoveTo(Pointer::X(1) + 20, Pointer::Y(2) + 3);  // still inside the cell
    EXPECT_TRUE(PointerGestureOf(*p.v).LastClickedPopup);
    p.Move(4, 1);
    EXPECT_FALSE(PointerGestureOf(*p.v).LastClickedPopup);
    EXPECT_FALSE(RendererState(*p.v).inPopup);
    p.Move(2, 1);
    EXPECT_FALSE(PointerGestureOf(*p.v).LastClickedPopup) << "coming back does not bring it back";
}

TEST(ViewMouseDrag, TheOwnersCellGetsItsDragsRelativeToItself) {
    fw::ScopedVirtualScheduler clock;
    Pointer p;
    // Returning true takes the press for the owner. Later drags go to CellMouseDrag instead of
    // stretching the selection.
    p.v->CellClick = [](std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return true; };
    std::vector<std::string> drags;
    p.v->CellMouseDrag = [&](std::int64_t r, std::int64_t c, std::int64_t x, std::int64_t y) {
        drags.push_back(std::to_string(r) + "," + std::to_string(c) + " " + std::to_string(x) + "," +
                        std::to_string(y));
    };
    p.Press(2, 1);  // the cell's left top is (100, 60)
    p.MoveTo(130, 75);
    p.MoveTo(20, 150);  // far outside the cell
    p.ReleaseAt(20, 150);
    // The left top of the cell is subtracted without clamping: 130 - 100 and 75 - 60 give 30,15,
    // and 20 - 100 and 150 - 60 give -80,90. The release at the last position adds no third drag.
    EXPECT_EQ(drags, (std::vector<std::string>{"2,1 30,15", "2,1 -80,90"}));
    EXPECT_TRUE(p.Rows().empty());
}

// ---- drag selection ----

TEST(ViewMouseDrag, DragSelectionOfRows) {
    fw::ScopedVirtualScheduler clock;
    struct Step {
        std::int64_t y;  // content y of the pointer
        Rows selected;
        // Rows that leave the selection come first and rows that join it follow. Going from {1, 2,
        // 3, 4} to {0, 1} repaints 2, 3, 4 and then 0; row 1 is in both and is not repainted.
        Rows repainted;  // rows repainted at once, in order
    };
    struct Case {
        const char* name;
        std::int64_t anchor;
        std::vector<Step> steps;
    };
    // This is y 230. The eight rows end at 20 + 8 * 20 = 180, so the point is below them but still
    // inside the canvas height of 300.
    const std::int64_t below = Pointer::Y(7) + 60;
    const std::vector<Case> cases = {
        {"down, up past the anchor, back to it",
         1,
         {{Pointer::Y(3), {1, 2, 3}, {2, 3}},
          {Pointer::Y(4), {1, 2, 3, 4}, {4}},
          {Pointer::Y(0), {0, 1}, {2, 3, 4, 0}},
          {Pointer::Y(1), {1}, {0}}}},
        {"moving inside a row does nothing", 2, {{Pointer::Y(4), {2, 3, 4}, {3, 4}}, {Pointer::Y(4) + 7, {2, 3, 4}, {}}}},
        {"below the last row reaches the last row", 5, {{below, {5, 6, 7}, {6, 7}}}},
        {"over the heading reaches the first row", 2, {{5, {0, 1, 2}, {0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pointer p;
        p.Press(c.anchor);
        // Fires the change timer for the press itself, so that its change is not counted with
        // those of the drag.
        const int before = p.Changes();
        for (const Step& s : c.steps) {
            p.v->immediate.clear();
            p.MoveTo(Pointer::X(0), s.y);
            EXPECT_EQ(p.Rows(), s.selected) << s.y;
            Rows repainted = p.v->immediate;
            EXPECT_EQ(repainted, s.repainted) << s.y;
            // Selecting by row leaves the focused cell empty, unlike the cell mode, where it
            // follows the pointer.
            EXPECT_FALSE(p.v->FocusedCell());
        }
        // The clock stands still during the steps, so all of them fall to one run of the change
        // timer, however many rows they touched.
        EXPECT_EQ(p.Changes(), before + 1) << "one Change for the burst";
        EXPECT_TRUE(PointerGestureOf(*p.v).ShouldAutoscroll);
    }
}

TEST(ViewMouseDrag, ComingBackToTheAnchorDeselectsWhatElseWasSelected) {
    fw::ScopedVirtualScheduler clock;
    Pointer p;
    p.Press(5);
    // Writes to the store directly, past the drag's own record of what it selected. The next step
    // must still end with exactly the rows between anchor and pointer.
    p.v->store().setSelected(0, true);  // selected by other means
    p.Move(6);
    EXPECT_EQ(p.Rows(), (Rows{5, 6}));
    p.v->store().setSelected(1, true);  // again, between two steps
    p.Move(5);
    EXPECT_EQ(p.Rows(), (Rows{5}));
}

TEST(ViewMouseDrag, SingleSelectionDragsSelectNothing) {
    fw::ScopedVirtualScheduler clock;
    for (const bool cells : {false, true}) {
        Pointer p(8, 0);
        SelectionOf(*p.v).SetCellMode(cells);
        p.Press(1);
        // Changes both row and column, so that in cell mode too the pointer leaves the pressed
        // cell. Neither mode may then grow the selection or record a drag cell.
        p.Move(4, 1);
        EXPECT_EQ(p.v->iSelCount(), 1) << cells;
        EXPECT_FALSE(SelectionOf(*p.v).DragCell());
    }
}

TEST(ViewMouseDrag, DragSelectionOfCells) {
    fw::ScopedVirtualScheduler clock;
    Pointer p;
    SelectionOf(*p.v).SetCellMode(true);
    p.Press(1, 0);
    const int before = p.Changes();
    struct Step {
        std::int64_t row, column;
        Cells selected;
        OptionalCell last;
    };
    // Each step starts from the selection the one before it left, so their order matters.
    // Returning to the anchor keeps the last rectangle, whereas a row drag shrinks to the anchor;
    // the next cell, (0, 0), then replaces the rectangle with the two cells from there to (1, 0).
    const std::vector<Step> steps = {
        {3, 1, {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}, GridCell{3, 1}},
        {1, 0, {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}, GridCell{3, 1}},  // the anchor: kept
        {0, 0, {{0, 0}, {1, 0}}, GridCell{0, 0}},
        {0, 1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, GridCell{0, 1}},
    };
    for (const Step& s : steps) {
        p.Move(s.row, s.column);
        Cells cells = p.v->iSelectedCells();
        // Sorted by row and then column so that the comparison does not depend on the order in
        // which the view lists its cells.
        std::sort(cells.begin(), cells.end(),
                  [](const GridCell& a, const GridCell& b) { return std::tie(a.row, a.column) < std::tie(b.row, b.column); });
        EXPECT_EQ(cells, s.selected) << s.row << "," << s.column;
        EXPECT_EQ(SelectionOf(*p.v).DragCell(), s.last);
        EXPECT_EQ(p.v->FocusedCell(), s.last);
    }
    EXPECT_EQ(p.Changes(), before) << "cell drag selection reports no change";
}

TEST(ViewMouseDrag, ALargeGridRepaintsOnlyTheRowsThatChange) {
    fw::ScopedVirtualScheduler clock;
    // With this many rows, a repaint of the whole grid or of the whole selected range would show
    // at once in the recorded list.
    Pointer p(100000);
    p.Press(2);
    p.Move(5);
    p.v->immediate.clear();
    p.Move(6);
    EXPECT_EQ(p.v->immediate, (Rows{6}));
    p.v->immediate.clear();
    p.Move(4);
    // Going from {2, ..., 6} to {2, 3, 4} changes rows 5 and 6 only. The rows that stay selected
    // are not repainted.
    EXPECT_EQ(p.v->immediate, (Rows{5, 6}));
    EXPECT_EQ(p.Rows(), (Rows{2, 3, 4}));
}

TEST(ViewMouseDrag, APressOnALockedColumnOfAScrolledGridDragsInViewTerms) {
    fw::ScopedVirtualScheduler clock;
    auto v = canvas_testing::OpenCanvas<DragView>(400, 300, canvas_testing::TransientHost());
    SizingOf(*v).mAllowsUnderflow = true;
    PropertiesOf(*v).Set(&ViewSettings::mSelectionType, 1);
    SelectionOf(*v).SetCellMode(true);
    Grid(*v, {"50", "50", "400", "400"}, 5, true);
    GeometryOf(*v).SetLockedColumnCount(2);
    v->setScrollPositionX(100);
    // The layer's handlers take content points, so the scroll of 100 is part of x: 125 - 100 is
    // 25, inside the first locked column of 50. Rows start at y 20, so y 50 is in row 1.
    v->MouseDownScrollingLayer(125, 50);  // view x 25: the locked column 0, row 1
    ASSERT_TRUE(PointerGestureOf(*v).DragInLockedCol);
    v->MouseDragScrollingLayer(175, 90);  // view x 75: the locked column 1, row 3
    EXPECT_EQ(SelectionOf(*v).DragCell(), (OptionalCell{GridCell{3, 1}}));
    // Rows 1 to 3 across the two locked columns make six cells. Without the shift, x 175 would
    // fall in the third column.
    EXPECT_EQ(v->iSelectedCells().size(), 6u);
    EXPECT_EQ(HeadingState(*v).dragx, 75);
    // A different y makes the repeated call count as a movement, and the handler then writes 90
    // back.
    PointerGestureOf(*v).DragY = 0;  // the unchanged-position test compares the shifted x
    v->MouseDragScrollingLayer(175, 90);
    EXPECT_EQ(PointerGestureOf(*v).DragY, 90);
}
