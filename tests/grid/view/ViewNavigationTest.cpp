// Keyboard moves from cell to cell over hidden rows and columns, group rows,
// spans and cells that cannot take the focus; the owner's redirect; and
// whether a column is in the visible part of the content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "grid/view/GridSelection.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"

// The input tests' fixture under the names these tests use (ViewInputTesting.h).
using namespace input_testing;

namespace {

// Gives the row first and then the column, the order in which the tables below write both their
// start cells and their expected strings.
std::string Show(const GridCell& c) { return std::to_string(c.row) + "," + std::to_string(c.column); }

struct Move {
    GridCell start;
    // The column step stands before the row step, the reverse of the order inside GridCell: {{0,
    // 2}, 0, -1, ...} starts at row 0, column 2 and steps one row up.
    std::int64_t columnStep, rowStep;
    // With true, a column step past the end of a row goes on in the neighbouring row, as Tab does;
    // with false it comes round to the other end of the same row, as the arrow keys do.
    bool wrap;
    std::string expected;
    const char* what;
};

// Asks NextCell directly with each entry's own start, so no move depends on the result of the one
// before. EXPECT_EQ lets the rest of the table run after a mismatch, and the entry's text tells
// which move failed.
void Check(GridView& v, const std::vector<Move>& moves) {
    for (const Move& m : moves)
        EXPECT_EQ(Show(SelectionOf(v).NextCell(m.start, m.columnStep, m.rowStep, m.wrap)), m.expected) << m.what;
}

// Five rows by four columns.
std::shared_ptr<GridView> FiveByFour() {
    auto v = OpenInputView(400, 300);
    Grid(*v, {"100", "100", "100", "100"}, 5, false);
    return v;
}

TEST(ViewNavigation, TabArrowsAndTheEndsOfRowsAndColumns) {
    // Declared before the view, so that it is destroyed after this function's hold on the view is
    // released.
    fw::ScopedVirtualScheduler clock;
    auto v = FiveByFour();
    // The column comes round at both ends while the row stops at the first and last: with wrap,
    // (4, 3) plus one column gives column 0 but keeps row 4, and (0, 0) minus one gives (0, 3).
    // Row steps do not come round at all.
    Check(*v, {
                  {{0, 1}, 1, 0, true, "0,2", "tab"},
                  {{0, 3}, 1, 0, true, "1,0", "tab from the last column"},
                  {{4, 3}, 1, 0, true, "4,0", "tab from the last cell stays on the last row"},
                  {{2, 0}, -1, 0, true, "1,3", "shift-tab from the first column"},
                  {{0, 0}, -1, 0, true, "0,3", "shift-tab from the first cell"},
                  {{2, 3}, 1, 0, false, "2,0", "right from the last column"},
                  {{2, 0}, -1, 0, false, "2,3", "left from the first column"},
                  {{0, 2}, 0, -1, false, "0,2", "up from the first row"},
                  {{4, 2}, 0, 1, false, "4,2", "down from the last row"},
                  {{1, 1}, 1, 1, false, "2,2", "both: the column move first"},
                  {{3, 1}, 0, 0, false, "3,1", "no steps"},
              });
}

TEST(ViewNavigation, HiddenColumnsAndCoveredCellsArePassedOver) {
    fw::ScopedVirtualScheduler clock;
    auto v = FiveByFour();
    v->setiColumnHidden(1, true);
    v->setiColumnHidden(3, true);
    v->setiColumnSpan(2, 0, 3);  // (2, 1) and (2, 2) are covered
    v->setiColumnSpan(3, 2, 2);  // (3, 3) is covered
    // Columns 0 and 2 are left to land on. From (2, 0) a tab finds column 1 hidden and covered,
    // column 2 covered and column 3 hidden, so it goes on to (3, 0). Moving down from (1, 2)
    // passes the covered (2, 2) and stops at (3, 2), because the cell that begins a span still
    // takes the focus.
    Check(*v, {
                  {{0, 0}, 1, 0, true, "0,2", "over a hidden column"},
                  {{0, 2}, 1, 0, true, "1,0", "past hidden columns to the next row"},
                  {{0, 0}, -1, 0, true, "0,2", "shift-tab from the first cell: the last passable column"},
                  {{2, 0}, 1, 0, true, "3,0", "every later cell blocked: column 0 of the next row"},
                  {{1, 2}, 0, 1, false, "3,2", "down over a covered cell"},
              });
}

TEST(ViewNavigation, HiddenAndGroupRowsArePassedOverByRowMoves) {
    fw::ScopedVirtualScheduler clock;
    auto v = FiveByFour();
    v->setiRowHidden(1, true);
    v->setiRowIsGroup(2, true);
    // Only row steps pass over group rows. A start on hidden row 1 is first moved to row 2,
    // although that is a group row, and the column step is then taken there: (1, 1) plus one
    // column gives (2, 2).
    Check(*v, {
                  {{0, 1}, 0, 1, false, "3,1", "down over a hidden and a group row"},
                  {{3, 1}, 0, -1, false, "0,1", "up over them"},
                  {{1, 1}, 0, 0, false, "2,1", "a start on a hidden row moves to the next row"},
                  {{1, 1}, 1, 0, false, "2,2", "column moves ignore group rows"},
              });
    // With no row above to go to, the start is returned, even though it is a group row itself.
    v->setiRowIsGroup(0, true);
    Check(*v, {{{0, 1}, 0, -1, false, "0,1", "up from a group row 0"}});

    // Nothing passable below: the start row.
    v->setiRowHidden(3, true);
    v->setiRowHidden(4, true);
    // The two entries end at row 0 for different reasons. The first keeps its start row; the
    // second cannot keep hidden row 3 and falls back to row 0, not to row 2, the nearest shown row
    // above it.
    Check(*v, {
                  {{0, 1}, 0, 1, false, "0,1", "every following row blocked"},
                  {{3, 1}, 0, 0, false, "0,1", "a hidden start with no visible row below"},
              });
}

TEST(ViewNavigation, OnlyFocusableCellsWhenTabbingToEditableCells) {
    fw::ScopedVirtualScheduler clock;
    auto v = FiveByFour();
    // Pairs of a cell type and whether such a cell takes the focus while tabbing is limited to
    // editable cells.
    const std::vector<std::pair<std::int64_t, bool>> types = {{0, false}, {1, false}, {2, true}, {3, true},
                                                              {4, false}, {5, true},  {6, true}, {7, false},
                                                              {8, true},  {9, false}};
    for (const auto& [type, focusable] : types) {
        v->store().setCellType(0, 0, type);
        grid_fixture::SetTabToEditableCellsOnly(*v, false);
        // Without the setting each of these types takes the focus, so a false below comes from the
        // setting and not from the cell.
        EXPECT_TRUE(SelectionOf(*v).CellTakesFocus(0, DisplayColumn(0))) << type;
        grid_fixture::SetTabToEditableCellsOnly(*v, true);
        EXPECT_EQ(SelectionOf(*v).CellTakesFocus(0, DisplayColumn(0)), focusable) << type;
    }

    // Type 1 does not take the focus under the setting, and the loop left (0, 0) with type 9,
    // which does not either. That leaves two cells to land on: (0, 3) and (3, 1).
    for (std::int64_t c = 0; c < 4; ++c) v->setiColumnType(c, 1);
    v->store().setCellType(0, 3, 3);
    v->store().setCellType(3, 1, 2);
    grid_fixture::SetTabToEditableCellsOnly(*v, true);
    Check(*v, {
                  {{0, 0}, 1, 0, true, "0,3", "to the only text cell of the row"},
                  {{0, 1}, 0, 1, false, "3,1", "down to the check box"},
              });
    grid_fixture::SetTabToEditableCellsOnly(*v, false);
    // The same start and step as the first move above, which went to column 3; now the next column
    // is enough.
    Check(*v, {{{0, 0}, 1, 0, true, "0,1", "every cell without the setting"}});
}

TEST(ViewNavigation, TheOwnerMayRedirectOrCancelTheMove) {
    fw::ScopedVirtualScheduler clock;
    auto v = FiveByFour();
    std::vector<std::int64_t> told;
    // The last two parameters are references that arrive holding the cell the move would reach and
    // leave holding the cell NextCell returns.
    v->WillNavigateToCell = [&](std::int64_t startRow, std::int64_t startColumn, std::int64_t columnStep,
                                std::int64_t rowStep, std::int64_t& row, std::int64_t& column) {
        // Copied before the references are overwritten, or the proposed cell would be lost.
        // Writing the start back is how the owner cancels a move.
        told = {startRow, startColumn, columnStep, rowStep, row, column};
        row = startRow;
        column = startColumn;
    };
    EXPECT_EQ(Show(SelectionOf(*v).NextCell({1, 1}, 1, 0, true)), "1,1");
    // Start (1, 1), one column step, no row step, and the proposed cell (1, 2).
    EXPECT_EQ(told, (std::vector<std::int64_t>{1, 1, 1, 0, 1, 2}));

    // Any other cell is obeyed, even a hidden one.
    v->setiRowHidden(4, true);
    v->WillNavigateToCell = [](std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t& row,
                               std::int64_t& column) {
        row = 4;
        column = 3;
    };
    // Without the owner this move would end at (1, 0). The answer is not passed through the
    // hidden-row check again, so (4, 3) comes back as given.
    EXPECT_EQ(Show(SelectionOf(*v).NextCell({0, 0}, 0, 1, false)), "4,3");
}

TEST(ViewNavigation, TheOwnerSeesAndSetsItsOwnColumnNumbers) {
    fw::ScopedVirtualScheduler clock;
    auto v = FiveByFour();
    grid_fixture::SetAccessColumnsByInsertionOrder(*v, true);
    v->store().MoveColumn(0, 3);  // shown: 1, 2, 3, 0 by insertion order
    // The numbers below hold only for this column order, so the test stops here if the move did
    // not produce it.
    ASSERT_EQ(v->mapColumnGet(DisplayColumn(3)).value, 0);
    std::vector<std::int64_t> told;
    v->WillNavigateToCell = [&](std::int64_t, std::int64_t startColumn, std::int64_t, std::int64_t,
                                std::int64_t&, std::int64_t& column) {
        told = {startColumn, column};
        if (column == 0) column = 1;  // the owner's column 1: shown first
    };
    // Shown column 2 is the owner's 3, and the proposed shown column 3 is the owner's 0. The owner
    // answers 1, which is mapped back to shown column 0. An answer left unmapped would give "0,1".
    EXPECT_EQ(Show(SelectionOf(*v).NextCell({0, 2}, 1, 0, false)), "0,0");
    EXPECT_EQ(told, (std::vector<std::int64_t>{3, 0}));
}

TEST(ViewNavigation, ColumnsAreVisibleWhenAnyPartIsInTheView) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView(300, 200);
    v->mBackingScale = 2;
    // Entry i is the left edge of column i and entry i + 1 its right edge, so five entries
    // describe four columns. The edges are divided by the backing scale before they are compared
    // with the 300-point width.
    grid_fixture::ColumnEdges(*v) = {0, 400, 600, 1000, 1200};  // backing pixels: edges at 0, 200, 300, 500, 600 points
    EXPECT_TRUE(SelectionOf(*v).ColumnShows(DisplayColumn(0)));
    EXPECT_TRUE(SelectionOf(*v).ColumnShows(DisplayColumn(1)));
    EXPECT_TRUE(SelectionOf(*v).ColumnShows(DisplayColumn(2)));  // its left edge on the view's right edge
    EXPECT_FALSE(SelectionOf(*v).ColumnShows(DisplayColumn(3)));
    EXPECT_FALSE(SelectionOf(*v).ColumnShows(DisplayColumn(4)));  // the last entry: its left edge only
    // An index past the end of the edges gives false as well.
    EXPECT_FALSE(SelectionOf(*v).ColumnShows(DisplayColumn(5)));

    // Scrolled 200 points sideways: column 0 ends exactly at the view's left.
    v->mbounds->setLeft(-200);
    // The two sides differ. Column 0 now ends at 200 - 200 = 0, on the view's left edge, and does
    // not show; column 3 begins at 500 - 200 = 300, on the right edge, and does.
    EXPECT_FALSE(SelectionOf(*v).ColumnShows(DisplayColumn(0)));
    EXPECT_TRUE(SelectionOf(*v).ColumnShows(DisplayColumn(3)));
}

}  // namespace
