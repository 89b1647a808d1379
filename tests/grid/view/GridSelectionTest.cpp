// The grid's selection through its own face, over a real store and a host
// that lays rows of 20 points and columns of 50 out below a heading of 10:
// the cell under a point, the pressed check box, where a keyboard move
// lands, whether a column shows, and the steps of a drag selection with
// what each step repaints.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/GridSelection.h"

using ZarvoDataView::Internal::CellCoverage;
using ZarvoDataView::Internal::CellHitArea;
using ZarvoDataView::Internal::ColumnLayout;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DisplayColumn;
using ZarvoDataView::Internal::GridCell;
using ZarvoDataView::Internal::GridSelection;
using ZarvoDataView::Internal::GridSelectionHost;
using ZarvoDataView::Internal::OptionalCell;
using ZarvoDataView::Internal::SelectionViewport;
using ZarvoDataView::Internal::ViewCellKey;

namespace {

// Drives a GridSelection against a recording host whose geometry is plain arithmetic, so each
// expected cell can be worked out by hand. Fixture wires the store, host, coverage maps and column
// layout to one selection; a test changes the store, the maps or the host's flags, calls the
// selection, then reads the answer and what the host recorded. Host and selection work on the same
// store, so a dragged selection is read back from there. The recorded lists and counters add up
// over calls, so a test clears them or starts a fresh fixture to look at a single step.
constexpr std::int64_t kRow = 20, kColumn = 50, kHeading = 10;

struct Host : GridSelectionHost {
    std::shared_ptr<DataSource> store = std::make_shared<DataSource>();
    std::int64_t pendingLayouts = 0, columnLayouts = 0, redraws = 0, changes = 0, clears = 0, allRows = 0;
    std::vector<std::int64_t> rowsRepainted;
    std::vector<OptionalCell> focus;
    bool editableOnly = false;
    // The owner's redirect: moves the target one column right when set.
    bool redirect = false;

    void SelectionLayOutPendingRows() override { ++pendingLayouts; }
    void SelectionLayOutColumnsIfNone() override { ++columnLayouts; }
    std::int64_t SelectionContentWidth() const override { return store->ColumnCount() * kColumn; }
    std::int64_t SelectionHeadingSpace() override { return kHeading; }
    std::int64_t SelectionHeadingBelow() const override { return kHeading; }
    // Takes y from the top of the rows, the heading already off: a point at y = 5 arrives as 5 -
    // 10 = -5. The sign is tested first because integer division rounds towards zero, and -5 / 20
    // would read as row 0.
    std::int64_t SelectionRowAt(std::int64_t y, bool clampToCount) override {
        const std::int64_t row = y < 0 ? -1 : y / kRow;
        return clampToCount || row < store->Count() ? row : store->Count();
    }
    // Measured without the heading, while the cell rectangle below includes it: row 2 starts at 40
    // here and at 50 there.
    std::int64_t SelectionRowTop(std::int64_t row) override { return row * kRow; }
    // Checks no bounds: with three columns x = 151 gives 3 and x = -1 gives 0. The empty answers
    // expected for points beside the content must therefore come from the selection, not from this
    // lookup.
    std::int64_t GridColumnAt(std::int64_t x, bool, bool) const override { return x / kColumn; }
    fw::Rect SelectionCellRect(std::int64_t row, DisplayColumn column) override {
        return fw::Rect(column.value * kColumn, row * kRow + kHeading, kColumn, kRow);
    }
    SelectionViewport SelectionView() const override { return {.zoom = 1, .left = 0, .width = 120, .backingScale = 1}; }
    std::int64_t SelectionCellPadding() const override { return 3; }
    bool SelectionTabToEditableOnly() const override { return editableOnly; }
    void SelectionWillNavigate(const GridCell&, std::int64_t, std::int64_t, GridCell& target) override {
        if (redirect) ++target.column;
    }
    // Really empties the store besides counting, so a rectangle selected afterwards is all that
    // the store reports as selected.
    void SelectionClearAll() override {
        ++clears;
        store->ClearSelections();
    }
    void SelectionSetFocusedCell(OptionalCell cell) override { focus.push_back(cell); }
    void SelectionRepaintRowNow(std::int64_t row) override { rowsRepainted.push_back(row); }
    void SelectionRepaintAllRows() override { ++allRows; }
    void SelectionRedrawNow() override { ++redraws; }
    void SelectionChanged() override { ++changes; }
};

struct Fixture {
    Host host;
    CellCoverage coverage;
    ColumnLayout columns;
    // Must stay the last member: it is constructed from the ones above, and members are
    // initialised in the order they are declared.
    GridSelection selection{host, host.store, coverage, columns};

    Fixture(int rows, int columnCount) {
        // Keeps the store's heights equal to the 20 points the host's arithmetic assumes;
        // otherwise the two would disagree on where a cell ends.
        host.store->setDefaultRowHeight(kRow);
        host.store->setColumnCount(columnCount);
        for (int i = 0; i < rows; ++i) host.store->AddRow("r" + std::to_string(i));
    }
    std::vector<std::int64_t> Selected() const { return host.store->SelectedRows(false); }
};

std::string Show(const OptionalCell& cell) {
    return cell ? std::to_string(cell->row) + "," + std::to_string(cell->column) : "none";
}

}  // namespace

// With 4 rows and 3 columns the content ends at x = 150 and y = 10 + 4 x 20 = 90. The points at y
// = 95 fall in row (95 - 10) / 20 = 4, one past the last, and the two flags decide whether that
// reads as -1, -2 or the last row, 3. The column is still reported in all three.
TEST(GridSelection, TheCellUnderAPointFollowsTheRowsBelowTheHeadingAndMarksPointsPastThem) {
    struct Case {
        const char* what;
        std::int64_t x, y;
        bool belowLastMarked, belowLastIsLastRow;
        std::string expected;
    };
    const Case cases[] = {
        {"row 0 below the heading", 10, kHeading + 5, false, false, "0,0"},
        {"row 2, column 1", 60, kHeading + 2 * kRow + 5, false, false, "2,1"},
        {"past the last column", 149, kHeading + 5, false, false, "0,2"},
        {"left of the content", -1, kHeading + 5, false, false, "none"},
        {"right of the content", 151, kHeading + 5, false, false, "none"},
        {"above the first row", 10, 5, false, false, "-1,0"},
        {"below the last row", 10, kHeading + 4 * kRow + 5, false, false, "-1,0"},
        {"below the last row, marked", 10, kHeading + 4 * kRow + 5, true, false, "-2,0"},
        {"below the last row, the last row", 10, kHeading + 4 * kRow + 5, true, true, "3,0"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps the layout count below at exactly one per call.
        Fixture f(4, 3);
        EXPECT_EQ(Show(f.selection.CellAt(c.x, c.y, c.belowLastMarked, c.belowLastIsLastRow)), c.expected) << c.what;
        EXPECT_EQ(f.host.pendingLayouts, 1) << c.what;  // the pending rows are laid out first, always
    }
}

TEST(GridSelection, ACellReachingDownOrAcrossAnswersForThePointsItCovers) {
    Fixture f(4, 3);
    // Row 1's cell in column 2 is two rows tall; row 2's cell in column 0 spans two columns.
    f.host.store->setCellHeight(1, 2, 2 * kRow);
    // The covered cell is the key and the cell that covers it the value, in both maps; keys are
    // made from row, then column.
    f.coverage.OverlappedCells[ViewCellKey::Make(2, 2)] = ViewCellKey::Make(1, 2);
    f.coverage.SpannedCells[ViewCellKey::Make(2, 1)] = ViewCellKey::Make(2, 0);
    // x = 110 is column 2 and y = 55 is row 2 by the host's arithmetic, so the covered cell is
    // found first and then traded for the tall one above it.
    EXPECT_EQ(Show(f.selection.CellAt(110, kHeading + 2 * kRow + 5, false, false)), "1,2");
    EXPECT_EQ(Show(f.selection.CellAt(60, kHeading + 2 * kRow + 5, false, false)), "2,0");
    // Hidden, the tall cell is passed over.
    f.host.store->setRowHidden(1, true);
    // The host's row lookup ignores hiding, so the same point still reads as row 2; only the step
    // up to the covering cell falls away.
    EXPECT_EQ(Show(f.selection.CellAt(110, kHeading + 2 * kRow + 5, false, false)), "2,2");
}

TEST(GridSelection, ACheckBoxHitIsRecordedAndAMissAgainstARecordedBoxForgetsIt) {
    Fixture f(3, 2);
    const GridCell cell{1, 1};
    const GridCell earlier{0, 0};
    // An earlier press is planted to tell two misses apart: one without a recorded box keeps it,
    // one against a recorded box drops the press.
    f.selection.SetPressedCheckBox(earlier);
    EXPECT_FALSE(f.selection.HitsCheckBox(cell, 10, 8));  // no box recorded: left alone
    EXPECT_EQ(f.selection.PressedCheckBox(), earlier);

    // The box covers x 4 to 16 and y 2 to 14, so (10, 8) is its centre, and x = 4 further down
    // lies on the left edge, which does not count as inside.
    f.selection.RecordHitArea(CellHitArea::CheckBox, 1, DisplayColumn(1), fw::Rect(4, 2, 12, 12));
    EXPECT_TRUE(f.selection.HitsCheckBox(cell, 10, 8));
    EXPECT_EQ(f.selection.PressedCheckBox(), cell);
    EXPECT_FALSE(f.selection.HitsCheckBox(cell, 4, 8));  // on the edge
    EXPECT_EQ(f.selection.PressedCheckBox(), std::nullopt);

    // The painter takes the box away, then every area goes.
    f.selection.RecordHitArea(CellHitArea::CheckBox, 1, DisplayColumn(1), std::nullopt);
    EXPECT_FALSE(f.selection.HitArea(CellHitArea::CheckBox, 1, DisplayColumn(1)));
    f.selection.RecordHitArea(CellHitArea::Disclosure, 2, DisplayColumn(5), fw::Rect(0, 0, 10, 10));
    // Recorded under column 5 yet found under column 0: a triangle is looked up by its row,
    // whatever column is named.
    EXPECT_EQ(f.selection.HitArea(CellHitArea::Disclosure, 2, DisplayColumn(0)), fw::Rect(0, 0, 10, 10));
    f.selection.ForgetHitAreas();
    EXPECT_FALSE(f.selection.HasHitAreas(CellHitArea::Disclosure));
}

TEST(GridSelection, AFolderWithoutARecordedTriangleIsHitInTheBandOfItsDepth) {
    Fixture f(3, 2);
    f.host.store->setisFolder(1, true);
    f.host.store->setRowDepth(1, 2);  // the band starts at 2 x 15 + the padding 3
    // The band begins at 33, so x = 38 is inside it and x = 50 is beyond its end. The hit records
    // the pressed cell and the miss after it drops that again.
    EXPECT_TRUE(f.selection.HitsDisclosure(GridCell{1, 0}, 38, 10));
    EXPECT_EQ(f.selection.PressedDisclosure(), (GridCell{1, 0}));
    EXPECT_FALSE(f.selection.HitsDisclosure(GridCell{1, 0}, 50, 10));
    EXPECT_EQ(f.selection.PressedDisclosure(), std::nullopt);
    EXPECT_FALSE(f.selection.HitsDisclosure(GridCell{0, 0}, 38, 10));  // no folder
}

TEST(GridSelection, KeyboardMovesPassWhatCannotTakeTheFocusAndTheOwnerMayRedirectThem) {
    struct Case {
        const char* what;
        GridCell start;
        std::int64_t columnStep, rowStep;
        bool wrap;
        std::string expected;
    };
    // Column 1 is hidden and row 1 is a group row in each case. The group row is passed over only
    // by the vertical moves: wrapping right from the end of row 0 does land on it. Likewise a
    // vertical move keeps its column even when that is the hidden one, as the moves starting in
    // column 1 show.
    const Case cases[] = {
        {"right over the hidden column", {0, 0}, 1, 0, false, "0,2"},
        {"right at the end wraps to the next row", {0, 3}, 1, 0, true, "1,0"},
        {"down over the group row", {0, 1}, 0, 1, false, "2,1"},
        {"up over the group row", {2, 1}, 0, -1, false, "0,1"},
        {"down from the last row stays", {3, 0}, 0, 1, false, "3,0"},
    };
    for (const Case& c : cases) {
        Fixture f(4, 4);
        f.host.store->Column(1)->Hidden = true;
        f.host.store->setisGroup(1, true);
        EXPECT_EQ(Show(f.selection.NextCell(c.start, c.columnStep, c.rowStep, c.wrap)), c.expected) << c.what;
    }
    Fixture f(4, 4);
    // The step down alone leads to (1, 0); the host then moves the target one column on, and that
    // changed target is what comes back.
    f.host.redirect = true;
    EXPECT_EQ(Show(f.selection.NextCell({0, 0}, 0, 1, false)), "1,1");

    // With this flag on, a cell of the default type refuses the focus, and the same cell accepts
    // it once it is a text field.
    f.host.editableOnly = true;
    EXPECT_FALSE(f.selection.CellTakesFocus(0, DisplayColumn(0)));
    f.host.store->setCellType(0, 0, ZarvoDataView::CellTypeCode(ZarvoDataView::CellType::TextField));
    EXPECT_TRUE(f.selection.CellTakesFocus(0, DisplayColumn(0)));
}

TEST(GridSelection, AColumnShowsWhilePartOfItLiesInTheView) {
    Fixture f(1, 4);
    // Five edges for four columns: column c runs from entry c to entry c + 1, so the last column
    // needs the closing 200.
    f.columns.colx = {0, 50, 100, 150, 200};
    EXPECT_TRUE(f.selection.ColumnShows(DisplayColumn(0)));
    EXPECT_TRUE(f.selection.ColumnShows(DisplayColumn(2)));  // 100 .. 150 in a view 120 wide
    EXPECT_FALSE(f.selection.ColumnShows(DisplayColumn(3)));
}

TEST(GridSelection, ADraggedRowSelectionTouchesOnlyTheRowsWhoseSelectionChanges) {
    Fixture f(10, 2);
    const GridCell anchor{2, 0};
    // Aims 5 points into the row, clear of its edges: row 5 gives 10 + 100 + 5 = 115, which the
    // host maps back as 105 / 20 = 5.
    const auto yOf = [](std::int64_t row) { return static_cast<double>(kHeading + row * kRow + 5); };

    EXPECT_TRUE(f.selection.DragSelectTo(10, yOf(5), anchor));
    EXPECT_EQ(f.Selected(), (std::vector<std::int64_t>{2, 3, 4, 5}));
    // The anchor row is repainted too, since it was not selected before the drag; the change count
    // is likewise one per row.
    EXPECT_EQ(f.host.rowsRepainted, (std::vector<std::int64_t>{2, 3, 4, 5}));
    EXPECT_EQ(f.host.changes, 4);
    EXPECT_EQ(f.selection.DragCell(), (GridCell{5, 0}));
    EXPECT_EQ(f.host.focus.back(), std::nullopt);  // rows selected: the focus goes

    // The same row again changes nothing.
    EXPECT_FALSE(f.selection.DragSelectTo(60, yOf(5), anchor));

    // Back to row 3: only rows 4 and 5 are touched.
    f.host.rowsRepainted.clear();
    EXPECT_TRUE(f.selection.DragSelectTo(10, yOf(3), anchor));
    EXPECT_EQ(f.Selected(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(f.host.rowsRepainted, (std::vector<std::int64_t>{4, 5}));

    // Below the last row counts as the last row; the release ends the gesture.
    EXPECT_TRUE(f.selection.DragSelectTo(10, yOf(40), anchor));
    EXPECT_EQ(f.Selected().back(), 9);
    f.selection.EndDragSelection();
    EXPECT_EQ(f.selection.DragCell(), std::nullopt);
}

TEST(GridSelection, ADraggedCellSelectionSelectsTheRectangleFromTheAnchorAnewAndMovesTheFocus) {
    Fixture f(5, 3);
    f.selection.SetCellMode(true);
    const GridCell anchor{1, 0};
    // Nothing is cleared or redrawn for this call; the counts of 1 below rely on that.
    EXPECT_FALSE(f.selection.DragSelectTo(10, kHeading + kRow + 5, anchor));  // the anchor itself

    // x = 110 is column 2 and y = 75 is row 3, so the rectangle runs from (1, 0) to (3, 2). It
    // takes in all three columns, which is why the loop's expectation depends on the row alone.
    EXPECT_TRUE(f.selection.DragSelectTo(110, kHeading + 3 * kRow + 5, anchor));
    // The old selection is cleared as a whole and the rectangle set afresh, with a single redraw,
    // unlike the row drag that repaints row by row.
    EXPECT_EQ(f.host.clears, 1);
    for (std::int64_t r = 0; r < 5; ++r)
        for (std::int64_t c = 0; c < 3; ++c)
            EXPECT_EQ(f.host.store->Selected(r, c), r >= 1 && r <= 3) << r << "," << c;
    EXPECT_TRUE(f.selection.RowHasSelection(2));
    EXPECT_FALSE(f.selection.RowHasSelection(4));
    EXPECT_EQ(f.host.focus.back(), (GridCell{3, 2}));
    EXPECT_EQ(f.host.redraws, 1);
}
