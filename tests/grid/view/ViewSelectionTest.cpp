// Row and cell selection of the grid view with the timing of its Change
// event (virtual time), and the focused cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ViewTesting.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRows.h"
#include "grid/view/GridSelection.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"

using ZarvoDataView::Internal::ViewSettings;

using namespace view_testing;

namespace {

// Each test gets a fresh fixture, and with it a new virtual clock, and opens its own view through
// Grid().
class ViewSelectionTest : public testing_support::FrameworkTest {
protected:
    // As a member it exists before a test body opens a view and outlives the views that body
    // holds.
    fw::ScopedVirtualScheduler clock;

    // An open view over six rows (b, f, a, e, c, d) and three columns, with
    // whatever the opening armed already run.
    std::shared_ptr<GridView> Grid(std::int64_t selectionType, bool cellMode = false) {
        // The rows go in before the selection type and mode are set. The counters are cleared
        // last, after the clock has run, so that tests count from zero; clearing them earlier
        // would let changes and queued rows from the opening leak into the expectations.
        auto view = OpenView();
        Rows(view->store(), 3, {"b", "f", "a", "e", "c", "d"});
        PropertiesOf(*view).Set(&ViewSettings::mSelectionType, selectionType);
        SelectionOf(*view).SetCellMode(cellMode);
        clock.AdvanceMs(100);
        view->changes = 0;
        GridRowsOf(*view).ForgetQueuedRows();
        return view;
    }
};

TEST_F(ViewSelectionTest, SingleSelectionKeepsOneRowAndRaisesChangeOnceAfterTheBurst) {
    auto view = Grid(0);
    view->setiSelected(1, true);
    clock.AdvanceMs(3);
    // This comes 3 ms into the first wait and starts the 10 ms again, so Change is due at 13 ms
    // instead of 10 ms.
    view->setiSelected(3, true);
    EXPECT_EQ(view->iSelectedRows(), (std::vector<std::int64_t>{3}));
    // Row 1 is queued along with row 3, because it lost its selection and has to be drawn without
    // it.
    EXPECT_EQ(GridRowsOf(*view).QueuedRows(), (std::set<std::int64_t>{1, 3}));
    // Selecting a whole row puts the last clicked cell in column 0.
    EXPECT_EQ(PointerGestureOf(*view).LastClickedCell, (OptionalCell{GridCell{3, 0}}));
    clock.AdvanceMs(9.5);
    EXPECT_EQ(view->changes, 0);
    clock.AdvanceMs(0.5);  // 10 ms after the last change
    EXPECT_EQ(view->changes, 1);
    // A further 50 ms shows that the timer fires once and does not repeat.
    clock.AdvanceMs(50);
    EXPECT_EQ(view->changes, 1);
}

TEST_F(ViewSelectionTest, KeyboardPaceSelectionRaisesChangeOnce) {
    auto view = Grid(0);
    for (std::int64_t row = 0; row < 6; ++row) {
        view->setiSelected(row, true);
        // 8 ms is shorter than the 10 ms wait, so every selection postpones the event. The last
        // one is made at 40 ms, the loop leaves the clock at 48 ms, and Change comes at 50 ms.
        clock.AdvanceMs(8);
    }
    EXPECT_EQ(view->changes, 0);
    clock.AdvanceMs(2);
    EXPECT_EQ(view->changes, 1);
    EXPECT_EQ(view->iListIndex(), 5);
}

TEST_F(ViewSelectionTest, DeselectingInSingleSelection) {
    auto view = Grid(0);
    view->setiSelected(2, true);
    clock.AdvanceMs(20);
    view->changes = 0;
    GridRowsOf(*view).ForgetQueuedRows();
    // A cell that deselecting row 4 could not produce, so the check below proves that the call
    // left it alone.
    PointerGestureOf(*view).LastClickedCell = GridCell{5, 1};
    view->setiSelected(4, false);  // not selected: nothing at all
    clock.AdvanceMs(20);
    EXPECT_EQ(view->changes, 0);
    EXPECT_TRUE(GridRowsOf(*view).QueuedRows().empty());
    EXPECT_EQ(PointerGestureOf(*view).LastClickedCell, (OptionalCell{GridCell{5, 1}}));
    EXPECT_EQ(view->iSelCount(), 1);
    // Row 2 really is selected, so this call empties the selection and arms the timer, unlike the
    // one for row 4.
    view->setiSelected(2, false);
    EXPECT_EQ(view->iSelCount(), 0);
    clock.AdvanceMs(20);
    EXPECT_EQ(view->changes, 1);
}

TEST_F(ViewSelectionTest, ARowThatMayNotBeSelectedIsStillRepaintedAndReported) {
    auto view = Grid(1);
    view->setiSelectable(2, false);
    EXPECT_FALSE(view->iSelectable(2));
    // Changing whether a row may be selected does not queue it for repainting.
    EXPECT_TRUE(GridRowsOf(*view).QueuedRows().empty());
    view->setiSelected(2, true);
    EXPECT_FALSE(view->iSelected(2));
    // The refused selection still goes through the rest of the path: the row is queued, the last
    // clicked cell moves and the timer is armed. A Change event therefore does not prove that the
    // selection differs.
    EXPECT_EQ(GridRowsOf(*view).QueuedRows(), (std::set<std::int64_t>{2}));
    EXPECT_EQ(PointerGestureOf(*view).LastClickedCell, (OptionalCell{GridCell{2, 0}}));
    clock.AdvanceMs(10);
    EXPECT_EQ(view->changes, 1);
}

TEST_F(ViewSelectionTest, SelectAllByModeAndSelectionType) {
    struct Case {
        const char* name;
        std::int64_t selectionType;
        bool cellMode;
        std::int64_t count;
        int changes;
    };
    // The grid has 6 rows and 3 columns. Multiple rows gives 6 - 1 = 5. Multiple cells gives 18 -
    // 1 = 17, since barring row 2 as a row does not bar its three cells. With single selection,
    // selecting all does nothing and raises no event.
    const Case cases[] = {
        {"single rows", 0, false, 0, 0},
        {"multiple rows", 1, false, 5, 1},  // row 2 may not be selected
        {"single cells", 0, true, 0, 0},
        {"multiple cells", 2, true, 17, 1},  // cell (4, 1) may not be selected
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure message from this round.
        SCOPED_TRACE(c.name);
        auto view = Grid(c.selectionType, c.cellMode);
        view->setiSelectable(2, false);
        view->setiSelectable(4, 1, false);
        view->iSelectAll();
        EXPECT_EQ(view->iSelCount(), c.count);
        if (c.cellMode && c.count > 0) {
            EXPECT_EQ(view->iSelectedCells().size(), 17u);
            EXPECT_FALSE(view->iSelected(4, 1));
            EXPECT_TRUE(view->iSelected(4, 2));
            // A row counts as having a selection even though one of its cells, (4, 1), is left
            // out.
            EXPECT_TRUE(SelectionOf(*view).RowHasSelection(4));
        }
        // Selecting everything waits the same 10 ms as a single selection and raises one Change
        // for the lot.
        clock.AdvanceMs(10);
        EXPECT_EQ(view->changes, c.changes);
    }
}

TEST_F(ViewSelectionTest, CellSelectionRules) {
    auto view = Grid(0, true);
    view->setiSelected(1, 2, true);
    view->setiSelected(3, 1, true);  // single: the first cell goes
    EXPECT_EQ(view->iSelCount(), 1);
    EXPECT_TRUE(view->iSelected(3, 1));
    EXPECT_TRUE(view->isCellSelected(3, DisplayColumn(1)));
    EXPECT_FALSE(view->isCellSelected(3, DisplayColumn(0)));
    EXPECT_FALSE(SelectionOf(*view).RowHasSelection(1));
    EXPECT_TRUE(SelectionOf(*view).RowHasSelection(3));
    // In cell mode the last clicked cell keeps the column that was selected, where row selection
    // sets column 0.
    EXPECT_EQ(PointerGestureOf(*view).LastClickedCell, (OptionalCell{GridCell{3, 1}}));
    // Stops the test here if the list is empty, since the next line indexes into it.
    ASSERT_EQ(view->iSelectedCells().size(), 1u);
    EXPECT_EQ(view->iSelectedCells()[0], (GridCell{3, 1}));
    // Outside the grid: false, whatever the store would say.
    EXPECT_FALSE(view->iSelected(-1, 0));
    // Rows run 0..5, so 6 is the first index past the end.
    EXPECT_FALSE(view->iSelected(6, 0));
    EXPECT_FALSE(view->iSelected(3, -1));
    EXPECT_FALSE(view->iSelectable(6, 0));
    EXPECT_FALSE(view->iSelectable(3, -1));
    EXPECT_TRUE(view->iSelectable(3, 0));
    // In row mode a cell reads its row's selection.
    SelectionOf(*view).SetCellMode(false);
    // Cell (3, 1) was selected in cell mode, but row 3 as a row was not, so the same question now
    // gets the answer false.
    EXPECT_FALSE(view->isCellSelected(3, DisplayColumn(1)));
    // Selected directly in the store, which shows that the view reads row selection from there.
    view->store().setSelected(0, true);
    EXPECT_TRUE(view->isCellSelected(0, DisplayColumn(2)));
    EXPECT_TRUE(SelectionOf(*view).RowHasSelection(0));
}

TEST_F(ViewSelectionTest, ClearingRepaintsAndRaisesNoChange) {
    auto view = Grid(1);
    view->setiSelected(1, true);
    view->setiSelected(4, true);
    clock.AdvanceMs(20);
    view->changes = 0;
    PointerGestureOf(*view).LastClickedCell = GridCell{4, 2};
    const int invalidates = view->invalidates;
    view->iClearSelections();
    EXPECT_EQ(view->iSelCount(), 0);
    // Only an increase is required; how many times clearing invalidates is left open.
    EXPECT_GT(view->invalidates, invalidates);
    EXPECT_EQ(PointerGestureOf(*view).LastClickedCell, (OptionalCell{GridCell{4, 2}}));
    clock.AdvanceMs(20);
    // Even after the 10 ms wait nothing is raised. This differs from setting the list index to -1,
    // which also empties the selection but does raise Change.
    EXPECT_EQ(view->changes, 0);
}

TEST_F(ViewSelectionTest, TheListIndex) {
    auto view = Grid(1);
    EXPECT_EQ(view->iListIndex(), -1);
    // Selected out of order on purpose: the list index is the lowest selected row, 1, and not the
    // first or the last one selected.
    for (std::int64_t row : {4, 1, 3}) view->setiSelected(row, true);
    EXPECT_EQ(view->iListIndex(), 1);
    clock.AdvanceMs(20);
    view->changes = 0;

    // Setting it: one row selected, focus and anchor moved, Change at once.
    PointerGestureOf(*view).LastClickedCell = GridCell{0, 2};
    view->setiFocusedCell(GridCell{0, 1});
    // Only the row of the two cells moves. The last clicked cell goes from (0, 2) to (2, 2) and
    // the focus from (0, 1) to (2, 1), each keeping its own column.
    view->setiListIndex(2);
    EXPECT_EQ(view->iSelectedRows(), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(PointerGestureOf(*view).LastClickedCell, (OptionalCell{GridCell{2, 2}}));
    EXPECT_EQ(view->iFocusedCell(), (OptionalCell{GridCell{2, 1}}));
    // The clock has not moved since the counter was cleared, so this event did not come from the
    // timer.
    EXPECT_EQ(view->changes, 1);
    view->setiSelected(5, true);  // the timer raises it once more
    EXPECT_EQ(view->changes, 1);
    clock.AdvanceMs(10);
    EXPECT_EQ(view->changes, 2);

    // -1: nothing selected, no focused cell, Change at once.
    view->setiListIndex(-1);
    EXPECT_EQ(view->iSelCount(), 0);
    EXPECT_EQ(view->iListIndex(), -1);
    EXPECT_FALSE(view->FocusedCell());
    EXPECT_FALSE(view->iFocusedCell());
    // The third event, again raised within the call itself.
    EXPECT_EQ(view->changes, 3);
}

TEST_F(ViewSelectionTest, MovingTheFocus) {
    auto view = Grid(0);
    // No focus, set to none: the canvas is still invalidated.
    int invalidates = view->invalidates;
    view->setFocusedCell(std::nullopt);
    EXPECT_EQ(view->invalidates, invalidates + 1);
    EXPECT_TRUE(GridRowsOf(*view).QueuedRows().empty());

    // The same cell twice: repainted and invalidated each time.
    invalidates = view->invalidates;
    view->setFocusedCell(GridCell{2, 1});
    clock.AdvanceMs(5);
    view->repainted.clear();
    view->setFocusedCell(GridCell{2, 1});
    EXPECT_EQ(GridRowsOf(*view).QueuedRows(), (std::set<std::int64_t>{2}));
    // One invalidation for each of the two calls, although the second did not move the focus.
    EXPECT_EQ(view->invalidates, invalidates + 2);
    EXPECT_EQ(view->FocusedCell(), (OptionalCell{GridCell{2, 1}}));
    EXPECT_EQ(view->iFocusedCell(), view->FocusedCell());

    // Moving it queues the old and the new row.
    clock.AdvanceMs(5);
    view->setFocusedCell(GridCell{4, 0});
    EXPECT_EQ(GridRowsOf(*view).QueuedRows(), (std::set<std::int64_t>{2, 4}));

    // Outside the rows or columns: no focused cell.
    for (GridCell outside : {GridCell{-1, 0}, GridCell{6, 0}, GridCell{1, 3}}) {
        // A valid focus is set first, so an outside cell that was merely ignored would leave (1,
        // 1) in place and fail the checks.
        view->setFocusedCell(GridCell{1, 1});
        view->setFocusedCell(outside);
        EXPECT_FALSE(view->FocusedCell());
        EXPECT_FALSE(view->iFocusedCell());
    }
    view->setiFocusedCell(GridCell{3, 2});
    EXPECT_EQ(view->FocusedCell(), (OptionalCell{GridCell{3, 2}}));
    view->setiFocusedCell(std::nullopt);
    EXPECT_FALSE(view->FocusedCell());
    EXPECT_FALSE(view->iFocusedCell());
}

TEST_F(ViewSelectionTest, TheFocusFollowsItsRowThroughASort) {
    auto view = Grid(0);
    view->setFocusedCell(GridCell{0, 2});  // "b"
    view->store().SortByColumn(0, true);   // a b c d e f
    // The sort puts "a" ahead of "b", so the focused row moves from 0 to 1 while the column stays
    // 2. The store is sorted directly, with no call on the view to carry the focus along.
    EXPECT_EQ(view->FocusedCell(), (OptionalCell{GridCell{1, 2}}));
}

}  // namespace
