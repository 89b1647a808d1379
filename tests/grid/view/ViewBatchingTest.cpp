// The grid view's batching timers, the store's notifications and
// invalidation, in virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ViewTesting.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "support/TimerKRM.h"

using ZarvoDataView::Internal::ViewTimer;

using namespace view_testing;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with a clock of its own and no
// timers left from another.
class ViewBatchingTest : public testing_support::FrameworkTest {
protected:
    // Time moves only when a test calls AdvanceMs, which makes the exact millisecond checks
    // repeatable. As a fixture member the clock exists before a test opens its view and outlives
    // it.
    fw::ScopedVirtualScheduler clock;
};

// Each batching timer: how a burst arms it (through the store where the
// store is the caller), its period, and what counts its work.
struct Batch {
    const char* name;
    std::function<void(GridView&)> arm;
    // Returns a reference, which is why the lambdas in the table spell out their return type:
    // without it they would return a copy of the timer.
    std::function<TimerKRM&(GridView&)> timer;
    // In milliseconds, the unit of AdvanceMs.
    double period;
    // A running count kept by the view. Only its difference across the burst is compared.
    std::function<int(GridView&)> work;
};

// Arming an armed timer starts its wait again. With a period of 5 the burst arms every 4 ms for 80
// ms, so a timer that kept its first deadline would fire during it and fail the check.
TEST_F(ViewBatchingTest, ABurstArmsOnceAndFiresOncePeriodAfterTheLastArming) {
    const Batch batches[] = {
        {"rows", [](GridView& v) { v.store().setCount(true, v.store().Count() + 1); },
         [](GridView& v) -> TimerKRM& { return *GridRowsOf(v).LayoutTimer(); }, 5, [](GridView& v) { return v.rowPasses; }},
        {"columns", [](GridView& v) { v.store().AddColumn("c"); },
         [](GridView& v) -> TimerKRM& { return TimerOf(v, ViewTimer::AddColumnComplete); }, 10,
         [](GridView& v) { return v.columnPasses; }},
        {"row repaints", [](GridView& v) { v.store().RaiseRowChanged(3, false); },
         [](GridView& v) -> TimerKRM& { return *GridRowsOf(v).RepaintTimer(); }, 5, [](GridView& v) { return v.refreshes; }},
        {"change", [](GridView& v) { TimerOf(v, ViewTimer::Change).setMode(1); },
         [](GridView& v) -> TimerKRM& { return TimerOf(v, ViewTimer::Change); }, 10, [](GridView& v) { return v.changes; }},
    };
    for (const Batch& b : batches) {
        SCOPED_TRACE(b.name);
        auto view = OpenView();
        clock.AdvanceMs(100);  // whatever the opening armed has run
        // Opening the view may already have run some passes, so the count does not start from
        // zero.
        const int before = b.work(*view);
        // A burst: an arming every period - 1 ms, 20 times.
        for (int i = 0; i < 20; ++i) {
            b.arm(*view);
            // Mode 1 means armed, and 0, checked after the firing, means idle.
            EXPECT_EQ(b.timer(*view).Mode(), 1);
            clock.AdvanceMs(b.period - 1);
        }
        EXPECT_EQ(b.work(*view), before) << "nothing ran during the burst";
        // For a period of 5, the last arming is 4 ms old here, 4.5 ms after this step and exactly
        // 5 ms after the next, when the work has to run.
        clock.AdvanceMs(0.5);  // one period after the last arming less a half
        EXPECT_EQ(b.work(*view), before);
        clock.AdvanceMs(0.5);
        EXPECT_EQ(b.work(*view), before + 1);
        EXPECT_EQ(b.timer(*view).Mode(), 0);
        // Long enough for many more periods, which shows that the timer fires once and does not
        // repeat.
        clock.AdvanceMs(100);
        EXPECT_EQ(b.work(*view), before + 1);
    }
}

TEST_F(ViewBatchingTest, ARowQueuedManyTimesIsRepaintedOnceAndACellQueuesItsRow) {
    auto view = OpenView();
    Rows(view->store(), 3, {"a", "b", "c", "d", "e", "f", "g", "h"});
    clock.AdvanceMs(100);
    // Drops the repaints recorded while the rows were set up.
    view->repainted.clear();
    for (int i = 0; i < 10; ++i) view->iInvalidateRow(7);
    view->iInvalidateCell(7, 2);
    view->iInvalidateCell(4, 0);
    view->store().RaiseCellChanged(5, 1, false);
    // The queue is a set: the eleven requests for row 7 leave one entry, and the rows come out in
    // ascending order even though 7 was queued first.
    EXPECT_EQ(GridRowsOf(*view).QueuedRows(), (std::set<std::int64_t>{4, 5, 7}));
    // One period of the repaint timer.
    clock.AdvanceMs(5);
    EXPECT_EQ(view->repainted, (std::vector<std::int64_t>{4, 5, 7}));
    EXPECT_TRUE(GridRowsOf(*view).QueuedRows().empty());
}

TEST_F(ViewBatchingTest, RowsQueuedWhileTheQueueIsRepaintedAreKeptForTheNextFiring) {
    auto view = OpenView();
    Rows(view->store(), 1, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    clock.AdvanceMs(100);
    view->repainted.clear();
    // A repaint of row 3 makes row 9 change (as an embedded container's
    // event may): row 9 must be repainted too, in a later firing.
    view->onRepaint = [&](std::int64_t row) {
        // Only row 3 queues another row, so the repaint of row 9 ends the chain.
        if (row == 3) view->iInvalidateRow(9);
    };
    view->iInvalidateRow(3);
    clock.AdvanceMs(5);
    EXPECT_EQ(view->repainted, (std::vector<std::int64_t>{3}));
    // The firing must take its rows out of the queue without clearing what was added meanwhile, or
    // row 9 would never be repainted.
    EXPECT_EQ(GridRowsOf(*view).QueuedRows(), (std::set<std::int64_t>{9}));
    // Queuing row 9 during the firing has armed the timer again, and the end of that firing must
    // not switch it off.
    EXPECT_EQ(GridRowsOf(*view).RepaintTimer()->Mode(), 1);
    clock.AdvanceMs(5);
    EXPECT_EQ(view->repainted, (std::vector<std::int64_t>{3, 9}));
    EXPECT_TRUE(GridRowsOf(*view).QueuedRows().empty());
}

TEST_F(ViewBatchingTest, WithoutAContentSizeTheQueuedRowsWait) {
    auto view = OpenView();
    clock.AdvanceMs(100);
    view->mScrollingLayerSize.reset();  // no content size
    view->repainted.clear();
    view->iInvalidateRow(2);
    // Ten periods of the repaint timer. The row is neither repainted nor lost from the queue.
    clock.AdvanceMs(50);
    EXPECT_TRUE(view->repainted.empty());
    EXPECT_EQ(GridRowsOf(*view).QueuedRows(), (std::set<std::int64_t>{2}));
}

TEST_F(ViewBatchingTest, EachNotificationDoesItsOwnWork) {
    struct Case {
        const char* name;
        std::function<void(DataSource&)> notify;
        int allCells;           // InvalidateAllCells calls at once
        bool headingRenewed;    // RenderedHeading replaced
        // Rows that must be in the repaint queue right after the notification, before any time
        // passes.
        std::set<std::int64_t> queued;
        // Which of the two layout timers the notification must have armed.
        bool rowTimer, columnTimer;
    };
    // Only a data change invalidates all cells at once. A count change just arms the row layout, a
    // column the column layout, and a cell or row change only queues its row.
    const Case cases[] = {
        {"data", [](DataSource& s) { s.RaiseDataChanged(); }, 1, true, {}, true, false},
        {"cell", [](DataSource& s) { s.RaiseCellChanged(4, 1, false); }, 0, false, {4}, false, false},
        {"row", [](DataSource& s) { s.RaiseRowChanged(6, false); }, 0, false, {6}, false, false},
        {"column", [](DataSource& s) { s.RaiseColumnAdded(77); }, 0, false, {}, false, true},
        {"count", [](DataSource& s) { s.RaiseCountChanged(); }, 0, false, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = OpenView();
        Rows(view->store(), 2, {"a", "b", "c", "d", "e", "f", "g", "h"});
        // Lets the timers armed by filling the store run out. Otherwise they would still read as
        // armed below.
        clock.AdvanceMs(100);
        view->allCells = 0;
        HeadingState(*view).RenderedHeading->emplace(0, nullptr);
        // Copies the pointer, so a renewed heading cache shows up as a different pointer, whatever
        // it contains.
        const auto heading = HeadingState(*view).RenderedHeading;
        c.notify(view->store());
        EXPECT_EQ(view->allCells, c.allCells);
        EXPECT_EQ(HeadingState(*view).RenderedHeading != heading, c.headingRenewed);
        EXPECT_EQ(GridRowsOf(*view).QueuedRows(), c.queued);
        EXPECT_EQ(GridRowsOf(*view).LayoutTimer()->Mode(), c.rowTimer ? 1 : 0);
        EXPECT_EQ(TimerOf(*view, ViewTimer::AddColumnComplete).Mode(), c.columnTimer ? 1 : 0);
        // Each notification that takes a scroll flag passes false, so nothing may be scrolled to.
        EXPECT_TRUE(view->scrolledTo.empty());
    }
}

// Scrolling happens within the notification itself, as the clock is not moved before the check.
// Cells outside the four rows and three columns are passed over without a scroll.
TEST_F(ViewBatchingTest, ANotificationWithScrollBringsTheCellIntoView) {
    auto view = OpenView();
    Rows(view->store(), 3, {"a", "b", "c", "d"});
    clock.AdvanceMs(100);
    view->store().RaiseRowChanged(2, true);
    view->store().RaiseCellChanged(3, 1, true);
    view->store().RaiseCellChanged(9, 1, true);  // no such row
    view->store().RaiseCellChanged(1, 3, true);  // no such column
    // An assertion that stops the test, since the next lines index both entries.
    ASSERT_EQ(view->scrolledTo.size(), 2u);
    // A row notification names no column, so the rectangle of the row's first cell is used.
    EXPECT_EQ(view->scrolledTo[0], GeometryOf(*view).Calculate_RectFromCell(2, DisplayColumn(0)));
    EXPECT_EQ(view->scrolledTo[1], GeometryOf(*view).Calculate_RectFromCell(3, DisplayColumn(1)));
}

TEST_F(ViewBatchingTest, ARowLayoutRunDirectlyLeavesItsTimerIdle) {
    auto view = OpenView();
    clock.AdvanceMs(100);
    view->store().RaiseCountChanged();
    ASSERT_EQ(GridRowsOf(*view).LayoutTimer()->Mode(), 1);
    view->allCells = 0;
    // Does the pass right away and also cancels the pending timer. Otherwise the same layout would
    // run a second time, 5 ms after the arming.
    GridRowsOf(*view).LayOutNow();
    EXPECT_EQ(GridRowsOf(*view).LayoutTimer()->Mode(), 0);
    EXPECT_EQ(view->allCells, 1);
    clock.AdvanceMs(50);
    // Still one: the 50 ms would have let a timer that was left armed fire and raise the count to
    // 2.
    EXPECT_EQ(view->allCells, 1);
}

TEST_F(ViewBatchingTest, TheLayoutsSortOnlyByAColumnOfTheGrid) {
    // No column, the first column, and one just past the two columns of the grid. Only 0 may cause
    // a sort.
    const std::int64_t sortColumns[] = {-1, 0, 2};
    for (std::int64_t sortColumn : sortColumns) {
        for (bool columns : {false, true}) {
            SCOPED_TRACE(std::to_string(sortColumn) + (columns ? " column layout" : " row layout"));
            auto view = OpenView();
            Rows(view->store(), 2, {"b", "c", "a"});
            // Both columns carry a sort direction, so the sort column's number alone decides
            // whether the rows move.
            for (std::int64_t c = 0; c < 2; ++c) view->store().Column(c)->SortDirection = 1;
            HeadingState(*view).SortColumn = sortColumn;
            if (columns) {
                TimerKRM& pass = TimerOf(*view, ViewTimer::AddColumnComplete);
                // Runs the column layout directly by calling the timer's action with the timer
                // itself, without waiting for the clock.
                pass.Action(pass);
            } else {
                GridRowsOf(*view).LayOutNow();
            }
            // Sort direction 1 puts the largest key first.
            const std::string expected = sortColumn == 0 ? "cba" : "bca";
            // Joins the first column's text from top to bottom: "bca" is the order of entry and
            // "cba" the sorted one.
            EXPECT_EQ(view->store().CellText(0, 0) + view->store().CellText(1, 0) + view->store().CellText(2, 0),
                      expected);
        }
    }
}

TEST_F(ViewBatchingTest, InvalidatingEverythingDropsEveryRowPictureOnceOpen) {
    // Puts one entry into each cache that is to be emptied. The pictures are null because only the
    // presence of the entries is checked.
    auto fillCaches = [](GridView& v) {
        for (auto* cache : {&RendererState(v).mRenderedRows, &RendererState(v).mRenderedRowsUnfocus, &RendererState(v).mRenderedRowsInactive,
                            &RendererState(v).mRenderedLockedColumnRows, &RendererState(v).mRenderedLockedColumnRowsUnfocus,
                            &RendererState(v).mRenderedLockedColumnRowsInactive})
            (*cache)->emplace(1, nullptr);
        CoverageOf(v).gridLineRects.emplace(ViewCellKey::Make(1, 0), fw::Rect(0, 0, 5, 5));
        RendererState(v).RowSegCacheList.emplace_back(1, 0);
        RendererState(v).CachedLockedColRows.push_back(1);
    };
    // A view that was never opened: invalidating it must leave the caches as they are.
    GridView closed;
    fillCaches(closed);
    closed.InvalidateAllCells();
    EXPECT_EQ(RendererState(closed).mRenderedRows->size(), 1u);
    EXPECT_EQ(CoverageOf(closed).gridLineRects.size(), 1u);
    EXPECT_EQ(RendererState(closed).RowSegCacheList.size(), 1u);

    auto view = OpenView();
    clock.AdvanceMs(100);
    fillCaches(*view);
    // Opening the view may already have invalidated it, so the check at the end compares with this
    // count.
    const int invalidates = view->invalidates;
    view->InvalidateAllCells();
    for (auto* cache : {&RendererState(*view).mRenderedRows, &RendererState(*view).mRenderedRowsUnfocus, &RendererState(*view).mRenderedRowsInactive,
                        &RendererState(*view).mRenderedLockedColumnRows, &RendererState(*view).mRenderedLockedColumnRowsUnfocus,
                        &RendererState(*view).mRenderedLockedColumnRowsInactive})
        EXPECT_TRUE((*cache)->empty());
    EXPECT_TRUE(CoverageOf(*view).gridLineRects.empty());
    EXPECT_TRUE(RendererState(*view).RowSegCacheList.empty());
    EXPECT_TRUE(RendererState(*view).CachedLockedColRows.empty());
    // One invalidation covers the whole call, however many caches were emptied.
    EXPECT_EQ(view->invalidates, invalidates + 1);
}

TEST_F(ViewBatchingTest, ACellRepaintedAtOnceRefreshesItsBandAcrossTheContent) {
    auto view = OpenView();
    // 200 rows, with the content size set below, give the view room to scroll.
    Rows(view->store(), 3, std::vector<std::string>(200, "r"));
    clock.AdvanceMs(100);
    view->setScrollingLayerSize(std::make_shared<fw::Size>(600, 4000));
    view->setScrollPositionY(100);
    // The expected rectangle of the locked row is built on this position, so the test stops if the
    // scroll did not take effect.
    ASSERT_EQ(view->ScrollPositionY(), 100);
    GeometryOf(*view).SetLockedRowCount(2);
    // With two locked rows, row 7 scrolls and row 1 does not.
    for (std::int64_t row : {7, 1}) {
        SCOPED_TRACE(row);
        view->refreshedRects.clear();
        // This form takes a cell key and refreshes at once, whereas the calls with row and column
        // in the tests above queue the row for the timer.
        view->iInvalidateCell(ViewCellKey::Make(row, 2));
        const fw::Rect cell = GeometryOf(*view).Calculate_RectFromCell(row, DisplayColumn(2));
        const std::int64_t shift = row < 2 ? 100 : 0;  // a locked row moves with the scroll position
        ASSERT_EQ(view->refreshedRects.size(), 1u);
        // The band spans the full content width although only column 2 changed, with 2 extra units
        // above and below. A locked cell with top 20 and height 20 would give top 118 and height
        // 24 at scroll position 100.
        EXPECT_EQ(view->refreshedRects[0], fw::Rect(0, cell.Top + shift - 2, view->ScrollingLayerWidth(), cell.Height + 4));
    }
}

}  // namespace
