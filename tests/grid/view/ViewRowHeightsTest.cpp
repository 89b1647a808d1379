// Row heights of the grid view: a row's own height, the height it is drawn
// at with its tall cells, measuring for printing, and cell heights changed at
// once or animated frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/DataViewInternals.h"
#include "GridFixture.h"
#include "UnopenedViewTest.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataViewInternals;
using ZarvoDataView::Internal::ViewCellKey;

namespace {

// Checks row and cell heights on a view that is never opened, over five rows and three columns
// with a default height of 20. The tests write heights to the store or through the row helper,
// then read them back as drawn heights, own heights or row tops. The animation test moves the
// fixture's clock by hand, so the time that has passed at each frame is known exactly.
class ViewRowHeightsTest : public UnopenedViewTest {
protected:
    void SetUp() override {
        AddColumns({"A", "B", "C"});
        store.setDefaultRowHeight(20);
        for (int i = 0; i < 5; ++i) store.AddRow(std::string("row"));
    }

    // The false flag and the empty lists ask for the drawn height without measuring; the measuring
    // test passes true and filled lists instead.
    std::int64_t Drawn(std::int64_t row) { return GridRowsOf(*view).EffectiveRowHeight(row, false, {}, {}, -1); }
};

TEST_F(ViewRowHeightsTest, RowsAreDrawnAsTallAsTheirTallestCell) {
    for (std::int64_t r = 0; r < 5; ++r) EXPECT_EQ(Drawn(r), 20) << r;

    store.setCellHeight(1, 2, 60);
    store.setRowHeight(3, 30);
    // The cell's 60 wins over the row's own 20, while row 0 shows that neither change spreads to
    // other rows.
    EXPECT_EQ(Drawn(1), 60);
    EXPECT_EQ(Drawn(3), 30);
    EXPECT_EQ(Drawn(0), 20);

    store.setRowSpan(2, 0, 2);  // as tall as the rows it spans
    EXPECT_EQ(Drawn(2), store.CellHeight(2, 0));
    // Row 2 and row 3 are 20 and 30 high, so the spanned height is at least two default rows.
    EXPECT_GE(Drawn(2), 40);
}

TEST_F(ViewRowHeightsTest, MeasuringStartsAtTheDefaultHeight) {
    store.setRowHeight(0, 10);
    // The row's own 10 lies below the default of 20 and must not pull the measured height under
    // it.
    EXPECT_GE(GridRowsOf(*view).EffectiveRowHeight(0, true, {0, 1}, {50, 50}, -1), 20);

    // With the default still at 20, the minimum of 15 below would hold for any cell type; 8 makes
    // the type decide.
    store.setDefaultRowHeight(8);
    struct Case {
        std::int64_t type;
        std::int64_t atLeast;
    };
    for (const Case& c : {Case{4, 15}, Case{5, 15}}) {
        store.setCellType(1, 0, c.type);
        EXPECT_GE(GridRowsOf(*view).EffectiveRowHeight(1, true, {0}, {50}, -1), c.atLeast) << c.type;
    }
}

TEST_F(ViewRowHeightsTest, OwnRowHeight) {
    // Rows -1 and 5 lie just outside the five rows and get the default height.
    EXPECT_EQ(view->iRowHeight(-1), 20);
    EXPECT_EQ(view->iRowHeight(5), 20);
    store.setRowHeight(2, 33);
    EXPECT_EQ(view->iRowHeight(2), 33);

    clock.AdvanceMs(10);
    GridRowsOf(*view).setiRowHeight(2, 33);  // unchanged: nothing
    EXPECT_EQ(grid_fixture::RowCompletionTimerMode(*view), 0);
    // Fills the cached tops down to row 4, so the last check fails if the height change leaves
    // them stale: 93 with the old 33, 100 with the new 40.
    GridRowsOf(*view).RowTop(4);
    GridRowsOf(*view).setiRowHeight(2, 40);
    EXPECT_EQ(grid_fixture::RowCompletionTimerMode(*view), 1);
    EXPECT_EQ(GridRowsOf(*view).RowTop(4), 20 + 20 + 40 + 20);
}

TEST_F(ViewRowHeightsTest, CellHeightChangesAtOnceOutsideTheView) {
    EXPECT_EQ(view->iCellHeight(1, 1), 20);
    GridRowsOf(*view).setiCellHeight(1, 1, true, 70);  // the view shows nothing: no animation
    EXPECT_EQ(store.CellHeight(1, 1), 70);
    EXPECT_EQ(view->iCellHeight(1, 1), 70);
    EXPECT_TRUE(GridRowsOf(*view).RunningCellHeights().empty());
    EXPECT_FALSE(GridRowsOf(*view).CellHeightsAnimating());
    EXPECT_EQ(Drawn(1), 70);
}

// Each frame stores the eased height of every running animation; at most one
// finished animation ends per frame, and the flag drops one frame later.
TEST_F(ViewRowHeightsTest, AnimationFramesStepTheCellHeights) {
    const double start = fw::Microseconds();
    const auto keyA = ViewCellKey::Make(1, 0), keyB = ViewCellKey::Make(3, 2);
    // The three numbers are the start time, the height to start from and the height to reach.
    GridRowsOf(*view).AnimateCellHeight(keyA, {start, 20, 120});
    GridRowsOf(*view).AnimateCellHeight(keyB, {start, 20, 60});
    EXPECT_TRUE(GridRowsOf(*view).CellHeightsAnimating());

    clock.AdvanceMs(100);
    GridRowsOf(*view).StepCellHeights();
    // Both times are in microseconds: 100 ms of a 200 ms run. The eased share is applied to the
    // distance, 100 for one cell and 40 for the other, then cut to a whole number.
    const double e = ZarvoDataView::Internal::ViewAnimations::Calculate_EaseInOutShort(100000, 200000);
    EXPECT_EQ(store.CellHeight(1, 0), std::max<std::int64_t>(20, static_cast<std::int64_t>(20 + 100 * e)));
    EXPECT_EQ(store.CellHeight(3, 2), std::max<std::int64_t>(20, static_cast<std::int64_t>(20 + 40 * e)));

    // At 250 ms both animations are past their 200 ms, yet this frame removes just the first one
    // added.
    clock.AdvanceMs(150);
    GridRowsOf(*view).StepCellHeights();
    EXPECT_EQ(store.CellHeight(1, 0), 120);
    ASSERT_EQ(GridRowsOf(*view).RunningCellHeights().size(), 1U);
    EXPECT_EQ(GridRowsOf(*view).RunningCellHeights().front().first, keyB);

    // This frame empties the list but still leaves the flag set; the next call finds nothing
    // running and clears it.
    GridRowsOf(*view).StepCellHeights();
    EXPECT_EQ(store.CellHeight(3, 2), 60);
    EXPECT_TRUE(GridRowsOf(*view).RunningCellHeights().empty());
    EXPECT_TRUE(GridRowsOf(*view).CellHeightsAnimating());
    GridRowsOf(*view).StepCellHeights();
    EXPECT_FALSE(GridRowsOf(*view).CellHeightsAnimating());
}

}  // namespace
