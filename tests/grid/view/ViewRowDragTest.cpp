// Reordering rows by dragging them inside the grid, driven through the
// canvas as the widget drives it: the press-and-hold pick-up (in virtual
// time), a press inside the selection that moves, the insertion line and the
// folder the rows would join, and the drop at the release.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GalleryTesting.h"
#include "ViewInputTesting.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/GridSelection.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Keyboard.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/ColumnSizing.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/EditDragState.h"
#include "support/TimerKRM.h"

using ZarvoDataView::Internal::ViewTimer;

using ZarvoDataView::Internal::ViewSettings;

using input_testing::GridCell;
using input_testing::Grid;
using view_testing::DataSource;

namespace {

using DragView = input_testing::DragInputView;

using Texts = std::vector<std::string>;

// Columns of 100 and 100 under a 20-point heading, rows of 20 from content
// y 20 (row r is pressed at y 30 + 20 r, ten points into the row), nothing
// scrolled, zoom 1. Rows are reordered inside the grid; none leave it.
struct RowDrag {
    // The declaration order matters: v is initialised first because store is a reference bound
    // through it. When a RowDrag is returned from a function the shared pointer keeps the view
    // alive, so the reference stays valid.
    std::shared_ptr<DragView> v = canvas_testing::OpenCanvas<DragView>(400, 300, canvas_testing::TransientHost());
    DataSource& store = v->store();

    // Builds an empty grid. Keyboard state is global to the process, so it is reset first, or a
    // modifier left by an earlier test would change what a click selects. Tests that need folders
    // start here and add their own rows; the other constructor delegates here and then fills in
    // flat rows.
    RowDrag() {
        fw::Keyboard::Reset();
        SizingOf(*v).mAllowsUnderflow = true;
        PropertiesOf(*v).Set(&ViewSettings::mSelectionType, 1);
        PropertiesOf(*v).Set(&ViewSettings::mEnableDragReorder, true);
        Grid(*v, {"100", "100"}, 0, true);
        store.iHierarchical = true;
        store.ChildrenPersist = true;
    }
    explicit RowDrag(const Texts& rows) : RowDrag() {
        for (const std::string& text : rows) store.AddRow(text);
        Settle();
    }
    // Virtual time moves on by 50 ms to let pending timers run, then the layer size is brought in
    // line with the rows. The cast gives null under any other scheduler, and then no time is
    // advanced. A test has to create its virtual clock before its RowDrag for this to work.
    void Settle() {
        if (auto* clock = dynamic_cast<fw::VirtualScheduler*>(&fw::CurrentScheduler())) clock->AdvanceMs(50);
        GeometryOf(*v).AdjustScrollingLayerSize();
    }
    // Row 1, for example, covers 40 to 60 and is pressed at 50. The ten points into the row come
    // back as the grab offset in the tests below.
    static std::int64_t Y(std::int64_t row) { return 30 + 20 * row; }
    // The pointer position and button are fed before the mouse-down event, so code that asks for
    // the pointer while handling the event sees the same point.
    void PressAt(std::int64_t x, std::int64_t y) {
        v->FeedPointer(x, y, true);
        v->Event_MouseDown(x, y);
    }
    // Moves and releases both go through PollPointer; the last argument says whether the button is
    // still down, and passing false is what ends the drag.
    void MoveTo(std::int64_t x, std::int64_t y) { v->PollPointer(x, y, true); }
    void ReleaseAt(std::int64_t x, std::int64_t y) { v->PollPointer(x, y, false); }
    // x 150 lies in the second column, well away from the left edge, where drops into folders are
    // refused.
    void Click(std::int64_t row) {
        PressAt(150, Y(row));
        ReleaseAt(150, Y(row));
    }
    // A click on the row with Shift held (the selection extended to it).
    void ShiftClick(std::int64_t row) {
        // The guard's destructor runs after Click has returned, so Shift is down for both the
        // press and the release and cannot leak into the next step.
        struct Held {
            Held() { fw::Keyboard::NoteEvent(Qt::ShiftModifier); }
            ~Held() { fw::Keyboard::Reset(); }
        } shift;
        Click(row);
    }
    // A press on the row and a first small movement: picks the selection (or
    // a pressed group row) up.
    void PickUp(std::int64_t row) {
        // One point of movement is enough when the pressed row is already selected. No virtual
        // time passes here, so the press-and-hold timer plays no part in the pick-up.
        PressAt(150, Y(row));
        MoveTo(150, Y(row) + 1);
    }
    // The pointer y that puts the top of the dragged block `depth` points
    // into row r.
    std::int64_t YFor(std::int64_t row, std::int64_t depth) {
        // Call this after the pick-up, since DragReorderYOffset, the distance from the block's top
        // to the pointer, is set there. The 20 is the heading. With an offset of 10 and a depth of
        // 15 the pointer is 45 points below RowTop(row), which puts the block's top in the lower
        // half of the row.
        return GridRowsOf(*v).RowTop(row) + 20 + depth + RendererState(*v).DragReorderYOffset;
    }
    Texts Order() const {
        // Hidden rows are listed too, so the order can be compared whether or not rows are still
        // picked up.
        Texts texts;
        for (std::int64_t r = 0; r < store.Count(); ++r) texts.push_back(store.CellText(r, 0));
        return texts;
    }
    bool AnyHidden() const {
        for (std::int64_t r = 0; r < store.Count(); ++r)
            if (store.RowHidden(r)) return true;
        return false;
    }
    // The drag state is back to idle.
    void ExpectIdle() const {
        // The two sentinels differ: a DropInsertionAfterRow of -2 means there is no drop place,
        // while -1 is a real place above the first row. For ParentForDrag, -1 means no folder.
        EXPECT_FALSE(RendererState(*v).DragReordering);
        EXPECT_TRUE(RendererState(*v).DraggingRows.empty());
        EXPECT_EQ(EditDragOf(*v).DropInsertionAfterRow, -2);
        EXPECT_EQ(GridRowsOf(*v).ParentForDrag(), -1);
        EXPECT_FALSE(EditDragOf(*v).DraggingRowsImage);
        EXPECT_TRUE(store.PickedUpRows().empty());
    }
};

// Finds a row by its text after a drop has changed the indexes. The first match wins, so texts
// should be unique within a test; -1 means no such row.
std::int64_t RowOf(const RowDrag& d, const std::string& text) {
    for (std::int64_t r = 0; r < d.store.Count(); ++r)
        if (d.store.CellText(r, 0) == text) return r;
    return -1;
}

// Each text names the row's starting index, so an order after a drop shows directly which row went
// where.
const Texts kEight = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"};

// a, b, F (a folder, open) with the children c and d, e.
RowDrag WithFolder(std::int64_t folderAt = 2) {
    // With the default the rows are a 0, b 1, F 2, c 3, d 4, e 5; with folderAt 1 they are a 0, F
    // 1, c 2, d 3, e 4. Other values do not fit, because one or two rows are put before the folder
    // and its flags are set by index.
    RowDrag d;
    Texts before = folderAt == 2 ? Texts{"a", "b"} : Texts{"a"};
    for (const std::string& t : before) d.store.AddRow(t);
    d.store.AddRow(std::string("F"));
    // The row is made an open folder before its children are added under it.
    d.store.setisFolder(folderAt, true);
    d.store.setRowExpanded(folderAt, true);
    d.store.AddChildRow(folderAt, std::string("c"));
    d.store.AddChildRow(folderAt, std::string("d"));
    d.store.AddRow(std::string("e"));
    d.Settle();
    return d;
}

}  // namespace

// ---- the pick-up ----

TEST(ViewRowDrag, HoldingThePressPicksTheRowsUpForAReorder) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d(kEight);
    // The click selects row 1 first, so that the next press falls inside the selection; a press
    // outside it starts a selection sweep instead.
    d.Click(1);
    d.PressAt(150, RowDrag::Y(1));
    // The hold time is 800 ms, checked from both sides: nothing at 799, the pick-up one
    // millisecond later, without any pointer movement.
    clock.AdvanceMs(799);
    EXPECT_FALSE(RendererState(*d.v).DragReordering);
    clock.AdvanceMs(1);
    EXPECT_TRUE(RendererState(*d.v).DragReordering);
    EXPECT_EQ(RendererState(*d.v).DraggingRows, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(d.store.PickedUpRows().size(), 1u);
    EXPECT_TRUE(d.store.RowHidden(1));
    EXPECT_EQ(RendererState(*d.v).DragReorderYOffset, 10);
    // Row 1 is picked up, so the place it came from is after row 0.
    EXPECT_EQ(EditDragOf(*d.v).DropInsertionAfterRow, 0) << "the line starts where the rows were";
    EXPECT_EQ(HeadingState(*d.v).SortColumn, -1);

    // The block's top is 15 points into row 4, past its middle, so the line goes after row 4 and
    // r1 lands between r4 and r5.
    const std::int64_t y = d.YFor(4, 15);
    d.MoveTo(150, y);
    EXPECT_EQ(EditDragOf(*d.v).DropInsertionAfterRow, 4);
    d.ReleaseAt(150, y);
    EXPECT_EQ(d.Order(), (Texts{"r0", "r2", "r3", "r4", "r1", "r5", "r6", "r7"}));
    d.ExpectIdle();
}

TEST(ViewRowDrag, HoldingWithDragsOutAllowedTriesASystemDragInstead) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d(kEight);
    // Both kinds of drag are now allowed, and the hold prefers the one that can leave the grid. No
    // reorder state may be left behind: no hidden rows, no dragged rows and no remembered cell.
    PropertiesOf(*d.v).Set(&ViewSettings::mEnableDrag, true);
    d.Click(1);
    d.PressAt(150, RowDrag::Y(1));
    clock.AdvanceMs(800);
    EXPECT_FALSE(RendererState(*d.v).DragReordering);
    EXPECT_TRUE(RendererState(*d.v).DraggingRows.empty());
    EXPECT_FALSE(PointerGestureOf(*d.v).LastClickedCell);
    EXPECT_FALSE(d.AnyHidden());
    EXPECT_EQ(d.Order(), kEight);
}

TEST(ViewRowDrag, APressInsideTheSelectionThatMovesStartsAReorderAtOnce) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d(kEight);
    d.Click(1);
    d.ShiftClick(2);
    d.PickUp(2);
    EXPECT_TRUE(RendererState(*d.v).DragReordering);
    // Once the movement has started the reorder the hold timer must be stopped, or it would fire
    // later in the same press and try a second pick-up.
    EXPECT_EQ(TimerOf(*d.v, ViewTimer::Holding).Mode(), 0);
    EXPECT_EQ(RendererState(*d.v).DraggingRows, (std::vector<std::int64_t>{1, 2}));
    // The block starts at row 1, whose top is at 40, and the press is at 70, which gives 30: the
    // whole of row 1 plus ten points of row 2.
    EXPECT_EQ(RendererState(*d.v).DragReorderYOffset, 30) << "the row above the pressed one counts";
    EXPECT_TRUE(d.store.RowHidden(1) && d.store.RowHidden(2));
}

TEST(ViewRowDrag, ATallBlockHeldFarBelowItsTopIsHeldNearerTheTop) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        std::int64_t selected;  // rows 0 .. selected - 1
        std::int64_t depth;     // into the last of them
        std::int64_t offset;
    };
    // With 60 rows the pointer is 59 * 20 + 10 = 1190 points below the block's top, and the offset
    // is cut to 200. With 50 rows it is 49 * 20 + 19 = 999 points, which is kept as it is.
    for (const Case& c : {Case{60, 10, 200}, Case{50, 19, 999}}) {
        SCOPED_TRACE(c.selected);
        Texts rows;
        for (int r = 0; r < 80; ++r) rows.push_back("r" + std::to_string(r));
        RowDrag d(rows);
        // Rows are selected through the store because most of them lie below the 300-point canvas
        // and could not be clicked.
        for (std::int64_t r = 0; r < c.selected; ++r) d.store.setSelected(r, true);
        const double y = static_cast<double>(20 + 20 * (c.selected - 1) + c.depth);
        // The layer's own handlers are called directly, as y goes past 1000 and a pointer there
        // would count as outside the grid.
        d.v->MouseDownScrollingLayer(150, y);
        d.v->MouseDragScrollingLayer(150, y + 1);
        ASSERT_TRUE(RendererState(*d.v).DragReordering);
        EXPECT_EQ(RendererState(*d.v).DragReorderYOffset, c.offset);
    }
}

TEST(ViewRowDrag, APressOutsideTheSelectionThatMovesNeverPicksUp) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d(kEight);
    d.Click(1);
    d.PressAt(150, RowDrag::Y(3));
    d.MoveTo(150, RowDrag::Y(5));
    // The wait is longer than the 800 ms hold, so this also shows that the timer does not turn a
    // selection sweep into a pick-up.
    clock.AdvanceMs(1000);
    EXPECT_FALSE(RendererState(*d.v).DragReordering);
    EXPECT_TRUE(RendererState(*d.v).DraggingRows.empty());
    EXPECT_EQ(d.v->iSelectedRows(), (std::vector<std::int64_t>{3, 4, 5}));
}

TEST(ViewRowDrag, CellsAreNeverPickedUpForAReorder) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d(kEight);
    SelectionOf(*d.v).SetCellMode(true);
    d.PressAt(50, RowDrag::Y(2));
    // Without this the test would prove little: a row that is not selected would not be picked up
    // anyway. Here cell mode alone has to prevent it.
    d.store.setSelected(2, true);  // the row itself selected as well
    clock.AdvanceMs(800);
    EXPECT_TRUE(RendererState(*d.v).DraggingRows.empty());
    EXPECT_FALSE(RendererState(*d.v).DragReordering);
    // The pointer then stretches the cell selection.
    d.MoveTo(150, RowDrag::Y(3));
    // From row 2, column 0 to row 3, column 1 makes two rows by two columns.
    EXPECT_EQ(d.v->iSelectedCells().size(), 4u);
    d.ReleaseAt(150, RowDrag::Y(3));
    EXPECT_FALSE(d.AnyHidden());
}

// ---- the insertion line ----

TEST(ViewRowDrag, TheInsertionLineFollowsTheTopOfTheDraggedBlock) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        const char* name;
        std::function<std::int64_t(RowDrag&)> y;
        std::int64_t line;
    };
    // Positions are functions, not numbers, because YFor needs the grab offset of a drag that has
    // already begun. In the third case the upper half of row 2 would mean after row 1, but row 1
    // is the one picked up, so the line moves on to row 0.
    const std::vector<Case> cases = {
        {"the lower half of row 3", [](RowDrag& d) { return d.YFor(3, 15); }, 3},
        {"the upper half of row 3", [](RowDrag& d) { return d.YFor(3, 5); }, 2},
        {"over the picked-up row, past it", [](RowDrag& d) { return d.YFor(2, 5); }, 0},
        {"the lower half of the last row", [](RowDrag& d) { return d.YFor(7, 15); }, 7},
        {"below the last row", [](RowDrag& d) { return d.YFor(7, 15) + 25; }, 7},
        {"above the first row", [](RowDrag&) { return std::int64_t{5}; }, -1},
        {"over the heading, just inside", [](RowDrag&) { return std::int64_t{1}; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowDrag d(kEight);
        d.Click(1);
        d.PickUp(1);
        ASSERT_TRUE(RendererState(*d.v).DragReordering);
        const std::int64_t y = c.y(d);
        // A pointer outside the layer clears the drop place to -2, so each case must stay inside
        // for its expected line to mean anything.
        ASSERT_LT(y, d.v->ScrollingLayerHeight());
        d.MoveTo(150, y);
        EXPECT_EQ(EditDragOf(*d.v).DropInsertionAfterRow, c.line);
        EXPECT_FALSE(PointerGestureOf(*d.v).DragIsOut);
        EXPECT_EQ(GridRowsOf(*d.v).ParentForDrag(), -1);
    }
}

TEST(ViewRowDrag, AZoomedGridPlacesTheLineByWhatItShows) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d(kEight);
    d.v->setZoom(2);
    // The frame is painted at the new zoom before anything is measured; the assertion below makes
    // sure that the zoom has taken effect.
    d.v->PaintAt(400, 300);
    ASSERT_EQ(d.v->lZoom, 2);
    d.store.setSelected(1, true);
    // Row tops come from the grid's own geometry and not from YFor, whose fixed heading height and
    // view-point offset hold at zoom 1.
    const auto top = [&](std::int64_t row) {
        return static_cast<double>(GeometryOf(*d.v).Calculate_RectFromCell(row, input_testing::DisplayColumn(0)).Top);
    };
    d.v->MouseDownScrollingLayer(30, top(1) + 10);
    d.v->MouseDragScrollingLayer(30, top(1) + 11);
    ASSERT_TRUE(RendererState(*d.v).DragReordering);
    EXPECT_EQ(RendererState(*d.v).DragReorderYOffset, 20) << "ten content points are twenty view points";
    for (const auto& [depth, line] : std::vector<std::pair<double, std::int64_t>>{{15, 3}, {5, 2}}) {
        // The added 10 is the grab distance in content points, so depth is again how far the
        // block's top lies inside row 3: 15 is past the middle, 5 is before it.
        d.v->MouseDragScrollingLayer(30, top(3) + depth + 10);
        EXPECT_EQ(EditDragOf(*d.v).DropInsertionAfterRow, line) << depth;
    }
}

TEST(ViewRowDrag, TheLineNeverGoesAboveTheFirstRowWhenThePointerComesBack) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d(kEight);
    d.Click(0);
    d.PickUp(0);
    // y 1000 is far below the 300-point canvas. The drag goes on while the pointer is out, but it
    // has no drop place and no parent.
    d.MoveTo(150, 1000);
    EXPECT_TRUE(PointerGestureOf(*d.v).DragIsOut);
    EXPECT_EQ(EditDragOf(*d.v).DropInsertionAfterRow, -2);
    EXPECT_EQ(GridRowsOf(*d.v).ParentForDrag(), -1);
    for (const std::int64_t y : {std::int64_t{1}, std::int64_t{6}}) {
        // The pointer leaves again before each y, so both positions are tested as a return from
        // outside and not as a move within the grid.
        d.MoveTo(150, 1000);
        d.MoveTo(150, y);
        EXPECT_FALSE(PointerGestureOf(*d.v).DragIsOut);
        EXPECT_EQ(EditDragOf(*d.v).DropInsertionAfterRow, -1) << y;
        EXPECT_EQ(RendererState(*d.v).DragRowAnimationOffset, 0.0) << "no animation on the way back in";
    }
    d.ReleaseAt(150, 6);
    // Row 0 dropped above the first row is where it started, so the order stays the same though
    // the release is a normal drop.
    EXPECT_EQ(d.Order(), kEight);
    d.ExpectIdle();
}

TEST(ViewRowDrag, TheLineAnimatesInTheDirectionItMoves) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d(kEight);
    d.Click(1);
    d.PickUp(1);
    struct Step {
        std::int64_t row;
        double offset;
        bool timer;
    };
    // Cleared by hand so that the first step proves that a move of the line starts the timer.
    AnimationsOf(*d.v).DragRowAnimationTimer = false;
    // The line starts at row 0, where row 1 was picked up. Going to 4 is downwards and gives 1;
    // going from 4 back to 2 is upwards and gives -1.
    for (const Step& s : {Step{4, 1.0, true}, Step{2, -1.0, true}}) {
        clock.AdvanceMs(10);
        d.MoveTo(150, d.YFor(s.row, 15));
        EXPECT_EQ(EditDragOf(*d.v).DropInsertionAfterRow, s.row);
        EXPECT_EQ(RendererState(*d.v).DragRowAnimationOffset, s.offset);
        EXPECT_EQ(RendererState(*d.v).DragRowAnimationPercent, 0.0);
        // An exact comparison works because virtual time stands still between the move and this
        // check. The 10 ms before each move give each step its own start time.
        EXPECT_EQ(PointerGestureOf(*d.v).DragRowAnimationStartTime, fw::Microseconds());
        EXPECT_TRUE(AnimationsOf(*d.v).DragRowAnimationTimer);
    }
}

// ---- folders ----

TEST(ViewRowDrag, NearTheLeftEdgeRowsNeverDropIntoAFolder) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        std::int64_t x;
        std::int64_t line, parent;
        Texts order;
        std::int64_t parentOfA;  // after the drop
    };
    // The limit lies between x 15 and 16. At 16 the row joins F after c. At 15 the same height
    // gives a line after d, past the folder's last child, so that the row cannot end up among the
    // children without a parent. The parent is 2 during the drag but 1 after the drop, because
    // taking a from above F moves F up by one.
    const std::vector<Case> cases = {
        {150, 3, 2, {"b", "F", "c", "a", "d", "e"}, 1},
        {16, 3, 2, {"b", "F", "c", "a", "d", "e"}, 1},
        {15, 4, -1, {"b", "F", "c", "d", "a", "e"}, -1},
        {5, 4, -1, {"b", "F", "c", "d", "a", "e"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        RowDrag d = WithFolder();
        d.Click(0);
        d.PickUp(0);
        const std::int64_t y = d.YFor(3, 15);  // the lower half of c
        d.MoveTo(c.x, y);
        EXPECT_EQ(EditDragOf(*d.v).DropInsertionAfterRow, c.line);
        EXPECT_EQ(GridRowsOf(*d.v).ParentForDrag(), c.parent);
        d.ReleaseAt(c.x, y);
        EXPECT_EQ(d.Order(), c.order);
        EXPECT_EQ(d.store.RowParent(RowOf(d, "a")), c.parentOfA);
        d.ExpectIdle();
    }
}

TEST(ViewRowDrag, AGroupRowNeverDropsIntoAFolder) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d = WithFolder();
    // A group row is picked up by a press and a small move without being selected first, so there
    // is no Click here.
    d.store.setisGroup(0, true);
    d.PickUp(0);
    ASSERT_TRUE(RendererState(*d.v).DragReordering);
    EXPECT_TRUE(d.store.PickedUpGroup);
    const std::int64_t y = d.YFor(3, 15);
    d.MoveTo(150, y);
    // The pointer is in the lower half of c, where a plain row would join F. The group's line is
    // pushed past d instead, as happens near the left edge.
    EXPECT_EQ(EditDragOf(*d.v).DropInsertionAfterRow, 4);
    EXPECT_EQ(GridRowsOf(*d.v).ParentForDrag(), -1);
    d.ReleaseAt(150, y);
    EXPECT_EQ(d.Order(), (Texts{"b", "F", "c", "d", "a", "e"}));
    EXPECT_EQ(d.store.RowParent(4), -1);
}

TEST(ViewRowDrag, AFolderDroppedJustUnderItselfStaysWithItsChildren) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d = WithFolder(1);  // a, F (c, d), e
    d.Click(1);
    d.PickUp(1);
    // Only the folder was clicked; its children c and d come along in the dragged rows.
    EXPECT_EQ(RendererState(*d.v).DraggingRows, (std::vector<std::int64_t>{1, 2, 3}));
    for (const std::int64_t depth : {15, 5}) {
        SCOPED_TRACE(depth);
        // The lower half of a and the upper half of e are the same gap once F and its children are
        // picked up, so neither may offer a parent, least of all F itself.
        const std::int64_t y = depth == 15 ? d.YFor(0, 15) : d.YFor(4, 5);
        d.MoveTo(150, y);
        EXPECT_EQ(GridRowsOf(*d.v).ParentForDrag(), -1);
    }
    const std::int64_t y = d.YFor(4, 5);  // the upper half of e
    d.ReleaseAt(150, y);
    EXPECT_EQ(d.Order(), (Texts{"a", "F", "c", "d", "e"}));
    EXPECT_EQ(d.store.RowParent(1), -1);
    EXPECT_EQ(d.store.RowParent(2), 1);
    EXPECT_EQ(d.store.RowParent(3), 1);
    EXPECT_FALSE(d.AnyHidden());
    d.ExpectIdle();
}

TEST(ViewRowDrag, ADraggedGroupKeepsItsExpansion) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d;
    d.store.AddRow(std::string("G"));
    d.store.setisFolder(0, true);
    d.store.setisGroup(0, true);
    d.store.setRowExpanded(0, true);
    d.store.AddChildRow(0, std::string("g1"));
    d.store.AddChildRow(0, std::string("g2"));
    d.store.AddRow(std::string("x"));
    d.store.AddRow(std::string("y"));
    d.Settle();
    d.PickUp(0);
    ASSERT_TRUE(RendererState(*d.v).DragReordering);
    // The group was open, and this flag carries that over the drag, during which the row itself is
    // collapsed. After the drop G is row 2 and must be open again with g1 and g2 still under it.
    EXPECT_TRUE(PointerGestureOf(*d.v).ExpandGroupOnDrop);
    EXPECT_FALSE(d.store.RowExpanded(0)) << "the group travels collapsed";
    const std::int64_t y = d.YFor(4, 15);  // the lower half of y
    d.MoveTo(150, y);
    d.ReleaseAt(150, y);
    EXPECT_EQ(d.Order(), (Texts{"x", "y", "G", "g1", "g2"}));
    EXPECT_TRUE(d.store.RowExpanded(2));
    EXPECT_FALSE(d.AnyHidden());
    EXPECT_EQ(d.store.RowParent(3), 2);
}

// ---- the release ----

TEST(ViewRowDrag, APressMoveReleaseReordersTheStore) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d({"r0", "r1", "r2", "r3", "r4"});
    std::vector<std::string> owner;
    // The owner gets the position before the rows are taken out: the line after row 3 gives 4,
    // although r1 ends at index 3. Returning false leaves the move to the grid.
    d.v->DragReorderRows = [&](const std::vector<std::int64_t>& rows, std::int64_t position) {
        owner.push_back(std::to_string(rows.size()) + " rows to " + std::to_string(position));
        return false;
    };
    d.Click(1);
    // Read after the click, so that changes raised by the selection do not count towards the one
    // expected from the drop.
    const int changes = d.v->changes;
    d.PickUp(1);
    const std::int64_t y = d.YFor(3, 15);
    d.MoveTo(150, y);
    d.ReleaseAt(150, y);
    EXPECT_EQ(owner, (std::vector<std::string>{"1 rows to 4"}));
    EXPECT_EQ(d.Order(), (Texts{"r0", "r2", "r3", "r1", "r4"}));
    EXPECT_FALSE(d.AnyHidden());
    EXPECT_EQ(d.v->changes, changes + 1) << "Change at once";
    EXPECT_FALSE(PointerGestureOf(*d.v).LastClickedCell);
    d.ExpectIdle();
}

TEST(ViewRowDrag, AnOwnerThatMovesTheRowsItselfGetsNoInsertion) {
    fw::ScopedVirtualScheduler clock;
    RowDrag d({"r0", "r1", "r2", "r3", "r4"});
    // Returning true says that the owner has dealt with the rows. This one moves nothing, so an
    // unchanged order shows that the grid did not insert them itself.
    d.v->DragReorderRows = [](const std::vector<std::int64_t>&, std::int64_t) { return true; };
    d.Click(1);
    d.PickUp(1);
    const std::int64_t y = d.YFor(3, 15);
    d.MoveTo(150, y);
    d.ReleaseAt(150, y);
    EXPECT_EQ(d.Order(), (Texts{"r0", "r1", "r2", "r3", "r4"}));
    EXPECT_TRUE(d.v->iSelectedRows().empty());
    EXPECT_FALSE(d.AnyHidden()) << "rows the owner left alone show again";
    d.ExpectIdle();
}

TEST(ViewRowDrag, ReleasesWithoutADropPlaceRestoreTheRows) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        const char* name;
        std::int64_t y;  // 0: over row 3
        std::function<void(RowDrag&)> beforeRelease;
    };
    // In y, 1000 is a real position, while 0 and -1 are markers: both use the height of row 3, and
    // -1 also puts x at -20, left of the grid. The last two cases stay inside and take away
    // something the drop needs just before the release.
    const std::vector<Case> cases = {
        {"let go below the grid", 1000, [](RowDrag&) {}},
        {"let go left of the grid", -1, [](RowDrag&) {}},
        {"no pressed cell left", 0, [](RowDrag& d) { PointerGestureOf(*d.v).LastClickedCell.reset(); }},
        {"no drop place inside", 0, [](RowDrag& d) { EditDragOf(*d.v).DropInsertionAfterRow = -2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowDrag d({"r0", "r1", "r2", "r3", "r4"});
        d.Click(1);
        d.ShiftClick(2);
        d.PickUp(2);
        ASSERT_TRUE(RendererState(*d.v).DragReordering);
        const std::int64_t x = c.y == -1 ? -20 : 150;
        const std::int64_t y = c.y == 0 ? d.YFor(3, 15) : c.y == -1 ? d.YFor(3, 15) : c.y;
        d.MoveTo(x, y);
        c.beforeRelease(d);
        const int changes = d.v->changes;
        d.ReleaseAt(x, y);
        EXPECT_EQ(d.Order(), (Texts{"r0", "r1", "r2", "r3", "r4"}));
        EXPECT_FALSE(d.AnyHidden());
        // Exactly one change is raised even though nothing moved.
        EXPECT_EQ(d.v->changes, changes + 1);
        d.ExpectIdle();
    }
}

// ---- a picture of a reorder under way ----

TEST(ViewRowDrag, PictureOfAReorderUnderWay) {
    fw::ScopedVirtualScheduler clock;
    gallery_testing::ScopedApplicationPalette light(fw::SystemColors::LightPalette());
    auto v = gallery_testing::OpenInPalette(fw::SystemColors::LightPalette(), 360, 240);
    PropertiesOf(*v).Set(&ViewSettings::mSelectionType, 1);
    PropertiesOf(*v).Set(&ViewSettings::mEnableDragReorder, true);
    DataSource& store = v->store();
    for (int c = 0; c < 2; ++c) {
        auto column = ZarvoDataView::ListColumn::defaults()->Clone();
        // Two columns of 180 fill the 360-point width of the view.
        column->WidthExpression = "180";
        store.AddColumn(column, -1);
    }
    v->setiHeadingHeight(20);
    v->setiHasHeading(true);
    // Cached widths are cleared first so that the calculation works from the new columns.
    ColumnLayoutOf(*v).CachedColumnWidths.clear();
    v->Calculate_ColumnWidths();
    for (int r = 0; r < 9; ++r) {
        store.AddRow(std::vector<std::string>{"Session " + std::to_string(r), "host-" + std::to_string(r) + ".lan"});
    }
    v->Settle();
    GeometryOf(*v).AdjustScrollingLayerSize();
    const auto y = [](std::int64_t row) { return static_cast<double>(30 + 20 * row); };
    // A full click selects row 2; the second press then falls inside the selection, and one point
    // of movement picks the row up.
    v->MouseDownScrollingLayer(100, y(2));
    v->MouseUpScrollingLayer(100, y(2));
    v->MouseDownScrollingLayer(100, y(2));
    v->MouseDragScrollingLayer(100, y(2) + 1);
    ASSERT_TRUE(RendererState(*v).DragReordering);
    // The same sum as RowDrag::YFor(5, 15), written out because this test uses a gallery view and
    // not the fixture.
    const std::int64_t to = GridRowsOf(*v).RowTop(5) + 20 + 15 + RendererState(*v).DragReorderYOffset;
    v->FeedPointer(100, to, true);
    v->MouseDragScrollingLayer(100, static_cast<double>(to));
    EXPECT_EQ(EditDragOf(*v).DropInsertionAfterRow, 5);
    // The gap fully open, as its animation leaves it.
    ASSERT_TRUE(EditDragOf(*v).DraggingRowsImage);
    // The animation's end values are set directly, so the picture does not depend on how much
    // virtual time has passed.
    RendererState(*v).DraggingRowsImageSpace = EditDragOf(*v).DraggingRowsImage->Height();
    RendererState(*v).DragRowAnimationPercent = 1;
    v->Settle();
    const QImage frame = v->Frame();
    gallery_testing::Save(frame, "grid-row-reorder.png");
    // A low bar that catches a blank or nearly empty frame; the details are left to the saved
    // picture.
    EXPECT_GT(gallery_testing::DistinctColours(frame), 4u);
}
