// The grid view's rows collaborator through its own face, over a store and a
// recording host (no view): the batched layout pass and row repaints in
// virtual time, row tops after a height change, the sort record, the
// owner's bounded sort, folders opened with a failing owner and the cost
// bound of dropping row pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellRules.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewAnimations.h"
#include "platform/core/Scheduler.h"
#include "support/TimerKRM.h"

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::FloatingGroupRow;
using ZarvoDataView::Internal::GridRows;
using ZarvoDataView::Internal::GridRowsHost;
using ZarvoDataView::Internal::RowLayoutHost;

namespace {

// Records what the rows ask; each answer is a field a test sets.
struct RecordingHost final : GridRowsHost, RowLayoutHost {
    // The fixture hands this same store to GridRows, so rows and heights changed here are the ones
    // it lays out.
    std::shared_ptr<DataSource> store = std::make_shared<DataSource>();
    // ---- RowLayoutHost ----
    const DataSource& LayoutStore() const override { return *store; }
    std::int64_t LayoutRowHeight(std::int64_t row) override { return LaidOutRowHeight(*store, row, false); }
    // No floating group, no scrolling, zoom 1 and no heading space, so a row's top is simply the
    // sum of the heights above it.
    FloatingGroupRow LayoutFloatingGroup() const override { return {}; }
    double LayoutScrollPositionY() const override { return 0; }
    double LayoutAppliedZoom() const override { return 1; }
    std::int64_t LayoutHeadingSpaceScaled() override { return 0; }
    bool LayoutRowTopsFrozen() const override { return false; }
    void LayoutSetTotalHeight(std::int64_t height) override { store->setTotalRowsHeight(height); }

    // ---- GridRowsHost ----
    int moved = 0, invalidatedAll = 0, redraws = 0, sorts = 0, layouts = 0, expansions = 0;
    std::vector<std::int64_t> invalidatedRows, droppedPictures;
    // One set for each call, so the number of elements is the number of batches and each set shows
    // which rows went together.
    std::vector<std::set<std::int64_t>> repaints;
    // Far more than the rows any test adds; the test of dropped pictures lowers it to 3 to reach
    // the limit.
    std::int64_t budget = 1000;
    // -1 means that no column is sorted, and the layout pass then leaves the order alone.
    std::int64_t sortColumn = -1;
    bool descending = false;
    bool ownerSorts = false;
    // Must be set before a test turns ownerSorts on: RowsOwnerCompare calls it unchecked, and an
    // empty std::function throws. The expand hook below is optional and is checked first.
    std::function<void(std::int64_t, std::int64_t, std::int64_t&)> compare;
    std::function<void(std::int64_t)> expand;
    bool canRepaint = true;
    std::function<void()> duringRepaint;
    bool resizing = false;

    void RowsMoved() override { ++moved; }
    void RowsInvalidateAll() override { ++invalidatedAll; }
    void RowsRedraw() override { ++redraws; }
    void RowsInvalidateRow(std::int64_t row) override { invalidatedRows.push_back(row); }
    void RowsDropPicture(std::int64_t row) override { droppedPictures.push_back(row); }
    std::int64_t RowsPictureBudget() const override { return budget; }
    std::int64_t RowsSortColumn() const override { return sortColumn; }
    bool RowsSortDescending() const override { return descending; }
    bool RowsOwnerSorts() override { return ownerSorts; }
    void RowsOwnerCompare(std::int64_t a, std::int64_t b, std::int64_t& result) override { compare(a, b, result); }
    void RowsSorted(bool) override { ++sorts; }
    void RowsLaidOut() override { ++layouts; }
    void RowsRaiseExpand(std::int64_t row) override {
        if (expand) expand(row);
    }
    void RowsExpanded(std::int64_t) override { ++expansions; }
    std::vector<std::int64_t> invalidatedCells;
    std::vector<double> scrolledUpTo;
    int gridLinesForgotten = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> repaintedBelow;
    void RowsInvalidateCell(std::int64_t row) override { invalidatedCells.push_back(row); }
    void RowsScrollUpTo(double top) override { scrolledUpTo.push_back(top); }
    void RowsForgetGridLines() override { ++gridLinesForgotten; }
    void RowsRepaintBelow(std::int64_t row, std::int64_t top) override { repaintedBelow.emplace_back(row, top); }
    bool RowsCanRepaint() const override { return canRepaint; }
    void RowsRepaint(const std::set<std::int64_t>& rows) override {
        // Recorded before the hook runs, so the batch is kept as it was when the repaint began,
        // whatever the hook queues.
        repaints.push_back(rows);
        if (duringRepaint) duringRepaint();
    }
    bool RowsRepaintWhileResizing(std::int64_t) override { return resizing; }
    std::int64_t RowsLockedCount() const override { return 0; }
    double RowsZoom() const override { return 1; }
    // Cells are 50 wide in columns side by side; the view shows 100 x 60 points at zoom 2.
    fw::Rect RowsCellRect(std::int64_t row, ZarvoDataView::Internal::DisplayColumn column) override {
        // Works in zoomed units, twice the points: column 1 starts at 100, and a row whose top is
        // 100 points lies at 200, beyond the view's height of 120.
        return {column.value * 100, rowsTop(row) * 2, 100, store->CellHeight(row, column.value) * 2};
    }
    // Places every row at the top until a test supplies real positions, so tests that depend on
    // what is in view must replace it.
    std::function<std::int64_t(std::int64_t)> rowsTop = [](std::int64_t) { return 0; };
    ZarvoDataView::Internal::RowsViewArea RowsView() const override { return {2, 0, 0, 200, 120}; }
    ZarvoDataView::Internal::DisplayColumn RowsDisplayColumn(ZarvoDataView::Internal::OwnerColumn c) const override {
        // Owner and display columns are the same here, so no test depends on a changed column
        // order.
        return ZarvoDataView::Internal::DisplayColumn(c.value);
    }
    std::vector<fw::Rect> storedAreas;
    void RowsCellHeightStored(std::int64_t, ZarvoDataView::Internal::DisplayColumn, fw::Rect area) override {
        storedAreas.push_back(area);
    }
    // Plain proportion in place of a curve, so expected values can be worked out by hand: half the
    // time gives half the way.
    double RowsEase(double elapsed, double duration) const override { return elapsed / duration; }
    double RowsFolderEase(double elapsed, double duration) const override { return elapsed / duration; }
    std::vector<std::int64_t> widths;
    const std::vector<std::int64_t>& RowsColumnWidths() override { return widths; }
    std::int64_t RowsMeasureCell(std::int64_t, ZarvoDataView::Internal::DisplayColumn, std::int64_t width) override {
        return width;  // a text that needs as many points down as it is given across
    }
};

class GridRowsTest : public ::testing::Test {
protected:
    GridRowsTest() { rows.MakeTimers(); }
    // Runs before the members are destroyed, so the timers are detached while the clock, the host
    // and the rows still exist.
    ~GridRowsTest() override { rows.DetachTimers(); }

    void AddRows(const std::vector<std::string>& texts) {
        // The column is added on the first call only, so a test can add more rows without widening
        // the store.
        if (host.store->ColumnCount() == 0) host.store->AddColumn("name");
        for (const std::string& text : texts) host.store->AddRow(text);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (std::int64_t r = 0; r < host.store->Count(); ++r) texts.push_back(host.store->CellText(r, 0));
        return texts;
    }

    // The order of these members matters. The virtual clock is built first and destroyed last, so
    // it covers the timers' whole life, and rows comes last because it holds on to the host and
    // the animations.
    fw::ScopedVirtualScheduler clock;
    RecordingHost host;
    ZarvoDataView::Internal::ViewAnimations animations;
    // The host is passed twice because it plays two parts, one for each interface it implements.
    GridRows rows{host, host, host.store, animations};
};

TEST_F(GridRowsTest, ABurstOfChangesIsLaidOutOnceAPeriodAfterTheLastAndARunNowCancelsTheFiring) {
    AddRows({"a", "b"});
    // Arming again restarts the wait. The period is 5 ms and the calls come every 4 ms, so after
    // ten rounds 40 ms have passed without a single pass.
    for (int i = 0; i < 10; ++i) {
        rows.ArmLayout();
        EXPECT_TRUE(rows.LayoutPending());
        clock.AdvanceMs(4);
    }
    EXPECT_EQ(host.layouts, 0);
    // Four ms have gone by since the last arming, so this one completes the 5 ms and the burst
    // ends in one pass.
    clock.AdvanceMs(1);
    EXPECT_EQ(host.layouts, 1);
    EXPECT_FALSE(rows.LayoutPending());

    rows.ArmLayout();
    // Lays out at once and takes back the pending firing, so the 50 ms that follow bring no second
    // pass.
    rows.LayOutNow();
    EXPECT_EQ(host.layouts, 2);
    EXPECT_FALSE(rows.LayoutPending());
    clock.AdvanceMs(50);
    EXPECT_EQ(host.layouts, 2) << "the pending firing was cancelled";
    // With nothing pending this does nothing, so the count stays at 2.
    rows.LayOutIfPending();
    EXPECT_EQ(host.layouts, 2);
}

TEST_F(GridRowsTest, QueuedRowsAreRepaintedOnceAndRowsQueuedDuringTheRepaintWaitForTheNext) {
    AddRows({"a", "b", "c"});
    host.canRepaint = false;
    // The queue is a set, so five requests for row 3 become one entry. -1 is queued like any other
    // number and not filtered out.
    for (int i = 0; i < 5; ++i) rows.QueueRepaint(3);
    rows.QueueRepaint(-1);
    // The timer fires while the host cannot repaint. The rows must stay queued, or their changes
    // would never reach the screen.
    clock.AdvanceMs(5);
    EXPECT_TRUE(host.repaints.empty());
    EXPECT_EQ(rows.QueuedRows(), (std::set<std::int64_t>{-1, 3})) << "kept for a firing that can repaint";

    host.canRepaint = true;
    host.duringRepaint = [&] {
        host.duringRepaint = nullptr;
        rows.QueueRepaint(9);
    };
    // The rows left from the refused firing go out together with this one, in a single call with
    // -1, 3 and 5.
    rows.QueueRepaint(5);
    clock.AdvanceMs(5);
    ASSERT_EQ(host.repaints.size(), 1u);
    EXPECT_EQ(host.repaints[0], (std::set<std::int64_t>{-1, 3, 5}));
    // Row 9 was queued from inside the repaint. It is neither part of the running batch nor lost,
    // which requires the queue to be emptied before the host is called and not after.
    EXPECT_EQ(rows.QueuedRows(), (std::set<std::int64_t>{9}));
    // Mode 1 is armed: queuing from inside a firing starts the timer again, and row 9 goes out 5
    // ms later.
    EXPECT_EQ(rows.RepaintTimer()->Mode(), 1);
    clock.AdvanceMs(5);
    ASSERT_EQ(host.repaints.size(), 2u);
    EXPECT_EQ(host.repaints[1], (std::set<std::int64_t>{9}));
    EXPECT_TRUE(rows.QueuedRows().empty());
}

// Live resizing changes only part of the work: the row tops move and the host is told in both
// cases, but the row's invalidation and the layout pass are left out while resizing.
TEST_F(GridRowsTest, AChangedRowHeightMovesTheRowsBelowItAndIsLaidOutUnlessLiveResizing) {
    AddRows({"a", "b", "c", "d", "e"});
    const std::int64_t d = host.store->DefaultRowHeight();
    EXPECT_EQ(rows.RowTop(4), 4 * d);
    struct Case {
        bool resizing;
        std::int64_t height;
        bool laidOut;
    };
    for (const Case c : {Case{false, 40, true}, Case{true, 60, false}}) {
        SCOPED_TRACE(c.resizing);
        host.resizing = c.resizing;
        // Both cases run on the same grid, so the list is cleared and the running count of moves
        // is noted before each change.
        host.invalidatedRows.clear();
        const int moved = host.moved;
        rows.setiRowHeight(2, c.height);
        // Rows 0 and 1 keep the default height d, so row 3 starts at 2d + 40 in the first case and
        // at 2d + 60 in the second.
        EXPECT_EQ(rows.RowTop(3), 2 * d + c.height);
        EXPECT_EQ(rows.RowTop(4), 3 * d + c.height);
        // One unit above the top of row 3 still belongs to row 2, so the tops and the lookup by
        // position agree at the border.
        EXPECT_EQ(rows.RowFromY(2 * d + c.height - 1, true), 2);
        EXPECT_EQ(host.moved, moved + 1);
        EXPECT_EQ(rows.LayoutPending(), c.laidOut);
        EXPECT_EQ(host.invalidatedRows, c.laidOut ? std::vector<std::int64_t>{2} : std::vector<std::int64_t>{});
        // Takes back the pass armed by the first case, which would otherwise still be pending when
        // the second one checks that none is.
        rows.CancelLayout();
    }
    const int moved = host.moved;
    // Row 2 is already 60 high from the second case, so this sets the height it has.
    rows.setiRowHeight(2, 60);
    EXPECT_EQ(host.moved, moved) << "an unchanged height changes nothing";
    EXPECT_FALSE(rows.LayoutPending());
}

TEST_F(GridRowsTest, TheLayoutPassSortsOnlyRowsThatNoLongerStandAsTheOwnersLastSortLeftThem) {
    AddRows({"b", "c", "a"});
    host.sortColumn = 0;
    host.store->Column(0)->SortDirection = 1;
    // The pass sorts because there is a sort column and no record yet; the host counts each
    // finished sort.
    rows.LayOutNow();
    EXPECT_EQ(host.sorts, 1) << "no sort recorded yet";
    rows.RememberSort();
    // Records the present order and direction as sorted. While both still hold, the next pass
    // skips the sort, so the count stays at 1.
    EXPECT_TRUE(rows.StillSorted());
    rows.LayOutNow();
    EXPECT_EQ(host.sorts, 1);

    host.descending = !host.descending;
    EXPECT_FALSE(rows.StillSorted()) << "another direction";
    host.descending = !host.descending;
    // Exchanging two rows breaks the record and exchanging them back restores it: the check
    // compares the rows' present order and does not merely note that something moved.
    host.store->SwapRows(0, 1);
    EXPECT_FALSE(rows.StillSorted()) << "the rows moved";
    host.store->SwapRows(0, 1);
    EXPECT_TRUE(rows.StillSorted());
    // Drops the record itself, so the next pass sorts again even though order and direction are
    // unchanged.
    rows.ForgetSort();
    EXPECT_FALSE(rows.StillSorted()) << "a cell changed";
    rows.LayOutNow();
    EXPECT_EQ(host.sorts, 2);

    host.sortColumn = -1;
    rows.LayOutNow();
    EXPECT_EQ(host.sorts, 2) << "no sort column";
}

TEST_F(GridRowsTest, TheOwnersSortOrdersByItsComparisonAndStopsOnOneThatNeverSettles) {
    AddRows({"d", "b", "e", "a", "c"});
    host.sortColumn = 0;
    host.store->Column(0)->SortDirection = -1;  // ascending: a row greater than the next moves down
    host.ownerSorts = true;
    int comparisons = 0;
    // The comparison gets row numbers and looks up the texts as they stand at that moment, since
    // the sort moves rows within the store. It answers through result: negative, zero or positive.
    host.compare = [&](std::int64_t a, std::int64_t b, std::int64_t& result) {
        ++comparisons;
        const std::string x = host.store->CellText(a, 0), y = host.store->CellText(b, 0);
        result = x < y ? -1 : x > y ? 1 : 0;
    };
    rows.doSort();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(host.sorts, 1);

    // Always "greater": every pair is exchanged, for ever.
    comparisons = 0;
    host.compare = [&](std::int64_t, std::int64_t, std::int64_t& result) {
        ++comparisons;
        result = 1;
    };
    rows.doSort();
    const std::int64_t n = host.store->Count();
    // The sort limits its comparisons so that an inconsistent owner cannot hang it. With 5 rows
    // the limit is 25 + 10 + 16 = 51, and it must be used up exactly.
    EXPECT_EQ(comparisons, n * n + 2 * n + 16);
    std::vector<std::string> texts = Texts();
    // Where the rows stand when the limit is reached does not matter, so a sorted copy is
    // compared: no row may be lost or doubled.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "d", "e"})) << "still the same rows";
}

TEST_F(GridRowsTest, AFolderOpensUnderItsOwnRowAndAFailingOwnerLeavesTheCurrentParentAsItWas) {
    AddRows({"folder", "other"});
    host.store->setisFolder(0, true);
    host.store->iHierarchical = true;
    // Plays the owner filling the folder. CurrentParent names the opened row during the call, and
    // that is what makes a plain AddRow create a child of it.
    host.expand = [&](std::int64_t row) {
        EXPECT_EQ(host.store->CurrentParent, row);
        host.store->AddRow(std::string("child"));
    };
    rows.doExpandRow(0);
    // The child goes in directly below its folder and pushes "other" from row 1 to row 2.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"folder", "child", "other"}));
    EXPECT_EQ(host.store->RowParent(1), 0);
    // Back to -1, so rows added later are top-level rows again.
    EXPECT_EQ(host.store->CurrentParent, -1);
    EXPECT_EQ(host.expansions, 1);
    EXPECT_EQ(host.layouts, 1) << "laid out at once";

    // "other" now stands at row 2 because the child took row 1.
    host.store->setisFolder(2, true);
    host.expand = [](std::int64_t) { throw std::runtime_error("owner failed"); };
    // The owner's exception reaches the caller, but CurrentParent must be put back on the way out,
    // or later rows would land under row 2. The count of expansions stays at 1, as the host is not
    // told of one that failed.
    EXPECT_THROW(rows.doExpandRow(2), std::runtime_error);
    EXPECT_EQ(host.store->CurrentParent, -1);
    EXPECT_EQ(host.expansions, 1);
}

TEST_F(GridRowsTest, ACellInViewGrowsOverFramesAndOneOutOfViewAtOnce) {
    AddRows({"a", "b"});
    host.store->AddColumn("second");
    host.rowsTop = [&](std::int64_t row) { return row == 0 ? 0 : 100; };  // row 1 below the view
    const double start = fw::Microseconds();
    // Cell (0, 1) lies in view, so this only starts a change of height: the store keeps the old
    // height, one running entry is listed and a redraw is asked for.
    rows.setiCellHeight(0, ZarvoDataView::Internal::OwnerColumn(1), true, 40);
    EXPECT_EQ(host.store->CellHeight(0, 1), host.store->DefaultRowHeight()) << "not yet";
    ASSERT_EQ(rows.RunningCellHeights().size(), 1u);
    EXPECT_EQ(rows.RunningCellHeights()[0].first, ZarvoDataView::Internal::ViewCellKey::Make(0, 1));
    EXPECT_TRUE(rows.CellHeightsAnimating());
    EXPECT_EQ(host.redraws, 1);

    const std::int64_t from = host.store->DefaultRowHeight();
    clock.AdvanceMs(100);
    rows.StepCellHeights();
    // The change takes 200 ms, so after 100 ms half of the difference is added. From a height of
    // 20, for example, that would be 20 + (40 - 20) / 2 = 30.
    EXPECT_EQ(host.store->CellHeight(0, 1), from + (40 - from) / 2);
    // Brings the total to 201 ms, just past the end, so the step must store exactly 40 and remove
    // the entry.
    clock.AdvanceMs(101);
    rows.StepCellHeights();
    EXPECT_EQ(host.store->CellHeight(0, 1), 40);
    EXPECT_TRUE(rows.RunningCellHeights().empty());
    // One more step with nothing left running; after it the rows no longer count as animating.
    rows.StepCellHeights();
    EXPECT_FALSE(rows.CellHeightsAnimating());
    EXPECT_GE(fw::Microseconds() - start, 200000);

    // Row 1 starts at 100 points and the view shows 60, so there is nothing to animate and the
    // height is stored directly.
    rows.setiCellHeight(1, ZarvoDataView::Internal::OwnerColumn(0), true, 70);
    EXPECT_EQ(host.store->CellHeight(1, 0), 70) << "out of view: at once";
    // Just one area in total: the host is told of the height stored at once, but not of those
    // stored by the frames above.
    ASSERT_EQ(host.storedAreas.size(), 1u);
    const fw::Rect area = host.storedAreas[0];
    // The host's rectangle is 200 down and 140 high at zoom 2, halved to 100 and 70. The 140
    // already contains the new height, so the rectangle is asked for after the height is stored.
    EXPECT_EQ(area.Top, 100) << "unzoomed";
    EXPECT_EQ(area.Height, 70);
    EXPECT_TRUE(rows.RunningCellHeights().empty());
}

TEST_F(GridRowsTest, AMeasuredRowIsAsTallAsItsTallestCellInItsColumnsWidthsWithSpans) {
    AddRows({"a"});
    host.store->AddColumn("b");
    host.store->AddColumn("c");
    // The host measures a cell as tall as it is wide, so these widths are also the heights the
    // columns ask for.
    host.widths = {10, 30, 25};
    const std::int64_t d = host.store->DefaultRowHeight();
    // Without measuring, the row keeps the default height, whatever its cells would need.
    EXPECT_EQ(rows.EffectiveRowHeight(0, false, {}, {}, -1), d);
    EXPECT_EQ(rows.EffectiveRowHeight(0, true, {}, {}, -1), std::max<std::int64_t>(d, 30));
    // Only the listed columns are measured: 0 and 2 ask for 10 and 25, so the 30 of column 1 does
    // not count. The default height stays the lower limit.
    EXPECT_EQ(rows.EffectiveRowHeight(0, true, {0, 2}, {}, -1), std::max<std::int64_t>(d, 25));
    // The widths passed in replace the host's, so the cells ask for 5 and 7 and not 10 and 30, and
    // the default height holds.
    EXPECT_EQ(rows.EffectiveRowHeight(0, true, {0, 1}, {5, 7}, 12), d) << "the given widths";
    // The cell in column 1 now covers column 2 as well and is measured at 30 + 25 = 55, more than
    // any single column asks for.
    host.store->setColumnSpan(0, 1, 2);
    EXPECT_EQ(rows.EffectiveRowHeight(0, true, {}, {}, -1), std::max<std::int64_t>(d, 55)) << "a span adds its columns";
}

TEST_F(GridRowsTest, AFolderAnimationRepaintsBelowTheFolderEachFrameAndEndsOnceItsTimeIsUp) {
    AddRows({"a", "folder", "child"});
    const std::int64_t d = host.store->DefaultRowHeight();
    host.rowsTop = [&](std::int64_t row) { return row * d; };
    // Sets the state of a running animation by hand: folder in row 1, last moving row 2, 200 ms
    // long, starting now.
    animations.mFolderAnimationDuration = 0.2;
    animations.FolderAnimationStartTime = fw::Microseconds();
    animations.FolderAnimationStartRow = 1;
    animations.FolderAnimationEndRow = 2;
    animations.FolderAnimationMax = 40;
    animations.FolderAnimationTimer = true;
    clock.AdvanceMs(50);
    rows.StepFolderAnimation();
    // 50 of 200 ms is a quarter, as the host's easing is linear.
    EXPECT_DOUBLE_EQ(animations.FolderAnimationpercent, 0.25);
    EXPECT_EQ(host.repaintedBelow, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, d}})) << "unzoomed";
    // Each frame before the last also gives the host the folder's top, in points like the repaint.
    EXPECT_EQ(host.scrolledUpTo, (std::vector<double>{static_cast<double>(d)}));
    EXPECT_TRUE(animations.FolderAnimationTimer);

    // Makes the elapsed time exactly 200 ms; reaching the duration ends the animation, without
    // having to pass it.
    clock.AdvanceMs(150);
    rows.StepFolderAnimation();
    EXPECT_FALSE(animations.FolderAnimationTimer);
    EXPECT_EQ(animations.FolderAnimationpercent, 1);
    // The rows go back to -1 and the extent to 0, the values that mean no animation, while the
    // percentage stays at its end value of 1.
    EXPECT_EQ(animations.FolderAnimationStartRow, -1);
    EXPECT_EQ(animations.FolderAnimationEndRow, -1);
    EXPECT_EQ(animations.FolderAnimationMax, 0);
    EXPECT_EQ(host.invalidatedCells, std::vector<std::int64_t>{1});
    EXPECT_EQ(host.gridLinesForgotten, 1);
    EXPECT_EQ(host.redraws, 1);
    EXPECT_EQ(host.repaintedBelow.size(), 1u) << "the last frame repaints through the redraw";
}

TEST_F(GridRowsTest, DroppingThePicturesFromARowCostsNoMoreThanThePicturesKept) {
    AddRows({"a", "b", "c", "d", "e", "f"});
    host.budget = 3;
    // Rows 3 to 5 are three pictures, just within the budget of 3, so they are dropped one by one.
    rows.Clear_CachedRowsAfter(3);
    EXPECT_EQ(host.droppedPictures, (std::vector<std::int64_t>{3, 4, 5}));
    EXPECT_EQ(host.invalidatedAll, 0);
    host.droppedPictures.clear();
    // A start before the first row covers all six rows, more than the budget, so a single call
    // invalidates everything and no row is dropped by itself.
    rows.Clear_CachedRowsAfter(-4);
    EXPECT_TRUE(host.droppedPictures.empty());
    EXPECT_EQ(host.invalidatedAll, 1);
}

}  // namespace
