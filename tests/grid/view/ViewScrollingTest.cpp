// The grid view's handling of size, scroll and zoom changes, scrolling a
// cell or a row into view and the row-based scroll position.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OpenGridView.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Picture.h"
#include "grid/view/ColumnSizing.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/EditDragState.h"
#include "support/TimerKRM.h"

using ZarvoDataView::Internal::ViewTimer;

using ZarvoDataView::Internal::ViewSettings;

// The grid view's fixture under the names these tests use (OpenGridView.h).
using namespace grid_view_testing;

namespace {

// Runs the canvas's scroll animation to its end.
void Settle(GridView& v, fw::VirtualScheduler& clock) {
    // The loop ends as soon as no scroll timer is left. The cap of 200 steps of 16 ms, 3.2 s of
    // virtual time, keeps an animation that never finishes from hanging the test.
    for (int i = 0; i < 200 && v.ScrollToTimer(); ++i) {
        clock.AdvanceMs(16);
        v.Tick();
    }
}

TEST(ViewScrolling, ASizeChangeRelaysTheViewOutAndTellsTheOwnerFirstAndLast) {
    // Declared before the view, so it is destroyed after it, and virtual time moves only where a
    // test advances it.
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"100", "*"}, 50);
    std::vector<std::string> log;
    v->Resizing = [&] { log.push_back("Resizing"); };
    v->AdjustScrollerBounds = [&](fw::Rect&) { log.push_back("AdjustScrollerBounds"); };
    v->ScrollingLayerSizeChanged = [&] { log.push_back("ScrollingLayerSizeChanged"); };
    v->Resized = [&] { log.push_back("Resized"); };
    v->setHelpTag("tip");
    // A 1 by 1 rectangle cannot be mistaken for the real cell, which is 100 wide and 20 high.
    CoverageOf(*v).gridLineRects[ZarvoDataView::Internal::ViewCellKey::Make(0, 0)] = fw::Rect(0, 0, 1, 1);
    auto rows = RendererState(*v).mRenderedRows;
    v->PaintAt(600, 300);
    // An assertion that stops the test, because front() and back() on an empty vector are
    // undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Resizing");
    EXPECT_EQ(log.back(), "Resized");
    EXPECT_EQ(GeometryOf(*v).ScrollerBounds().Width, 600);
    // The fixed column keeps its 100 and the star column takes the rest: 600 - 100 = 500, where it
    // had 300 before.
    EXPECT_EQ(v->ColumnWidths(), (std::vector<std::int64_t>{100, 500}));
    EXPECT_EQ(v->HelpTag(), "");
    // The planted cell rectangle was dropped (the paint after the resize
    // lays out the cells it needs again).
    const auto planted = CoverageOf(*v).gridLineRects.find(ZarvoDataView::Internal::ViewCellKey::Make(0, 0));
    EXPECT_TRUE(planted == CoverageOf(*v).gridLineRects.end() || planted->second != fw::Rect(0, 0, 1, 1));
    EXPECT_NE(RendererState(*v).mRenderedRows, rows);
    EXPECT_EQ(v->ScrollingLayerHeight(), 50 * 20);
}

TEST(ViewScrolling, AZoomChangeReRendersOnce100msLater) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*"}, 10);
    int zooms = 0;
    v->ZoomChanged = [&] { ++zooms; };
    EditDragOf(*v).DraggingRowsImage = fw::Picture::Create(2, 2);
    // The qualified name reaches the canvas's method; a plain v->ZoomChanged names the callback
    // assigned above.
    v->ZarvoScrollingCanvas::ZoomChanged();
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(EditDragOf(*v).DraggingRowsImage, nullptr);
    EXPECT_TRUE(ColumnLayoutOf(*v).CachedColumnWidths.empty());
    EXPECT_EQ(TimerOf(*v, ViewTimer::ZoomRerender).Mode(), 1);
    // Taken after the zoom call, so the two checks below show that the heading is still the old
    // one at 99 ms and replaced at 100 ms.
    auto heading = HeadingState(*v).RenderedHeading;
    clock.AdvanceMs(99);
    EXPECT_EQ(HeadingState(*v).RenderedHeading, heading);
    clock.AdvanceMs(1);
    EXPECT_NE(HeadingState(*v).RenderedHeading, heading);
}

TEST(ViewScrolling, CellsOutsideTheGridAreNotScrolledTo) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"100", "*"}, 50);
    // With 50 rows and 2 columns the valid indexes are 0..49 and 0..1, so these are one past the
    // last row, one before the first and one past the last column.
    for (auto [row, column] : std::vector<std::pair<std::int64_t, std::int64_t>>{{50, 0}, {-1, 0}, {10, 2}}) {
        v->iScrollCellIntoView(row, column, 0);
        EXPECT_FALSE(v->ScrollTargetRect().has_value()) << row << ", " << column;
    }
    // The row-based calls refuse the same ends. One check after both is enough, as no time passes
    // in between.
    GeometryOf(*v).iScrollRowIntoView(50);
    GeometryOf(*v).setiScrollPosition(-1);
    EXPECT_FALSE(v->ScrollTargetRect().has_value());
}

TEST(ViewScrolling, ACellScrolledIntoViewEndsAtTheBottomOfTheScrollerArea) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"100", "*"}, 50);
    v->iScrollCellIntoView(30, 1, 0);
    Settle(*v, clock);
    // Row 30 spans 600..620: its bottom at the view's bottom.
    EXPECT_EQ(v->ScrollPositionY(), 620 - 300);
    // Column 1 spans 100..400 and already fits the 400 wide view, so only the vertical position
    // has to move.
    EXPECT_EQ(v->ScrollPositionX(), 0);
}

TEST(ViewScrolling, ACellJustBelowALockedRowStaysClearOfIt) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*"}, 50);
    v->setiLockedRowCount(1);
    v->setScrollPositionY(200);
    // Row 10 (200..220) lies under the locked row at this position.
    v->iScrollCellIntoView(10, 0, 0);
    Settle(*v, clock);
    // The locked row covers the top 20 points of the view. Row 10 starts at 200, so it is clear
    // only from position 180 upwards; the inequality leaves room for a larger margin.
    EXPECT_LE(v->ScrollPositionY(), 200 - 20);
}

TEST(ViewScrolling, ARowScrolledIntoViewKeepsTheHorizontalPosition) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(200, 300);
    SizingOf(*v).mAllowsUnderflow = true;
    Grid(*v, {"300", "300"}, 50);
    // The columns add up to 600 in a view 200 wide, so 150 lies well within the horizontal range
    // of 0..400 and any sideways move would show.
    v->setScrollPositionX(150);
    GeometryOf(*v).iScrollRowIntoView(40);
    Settle(*v, clock);
    EXPECT_EQ(v->ScrollPositionX(), 150);
    // Row 40 spans 800..820, and its bottom meets the bottom of the 300 high view at 520.
    EXPECT_EQ(v->ScrollPositionY(), 820 - 300);
}

TEST(ViewScrolling, TheScrollPositionIsTheRowAtTheTop) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*"}, 50);
    v->setScrollPositionY(600);
    // Rows are 20 high, so 600 / 20 gives row 30. The content is 1000 high and the largest
    // position 700, so 600 is not cut short.
    EXPECT_EQ(GeometryOf(*v).iScrollPosition(), 30);
    // Setting it puts the row's top one point below the top of the area.
    v->setScrollPositionY(0);
    GeometryOf(*v).setiScrollPosition(20);
    Settle(*v, clock);
    EXPECT_EQ(v->ScrollPositionY(), 400 - 1);
}

TEST(ViewScrolling, ScrollingWithTheButtonHeldSnapsToRowTops) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*"}, 50);
    PropertiesOf(*v).Set(&ViewSettings::iSnapToRowTops, true);
    v->setScrollPositionY(613);  // the wheel: no snapping
    Settle(*v, clock);
    EXPECT_EQ(v->ScrollPositionY(), 613);

    // The held button is what turns snapping on, so it has to be reported before the position
    // changes.
    v->FeedPointer(390, 100, true);
    // 653 lies 13 points into row 32, which spans 640..660, just as 613 lay 13 points into row 30
    // and stayed there without the button.
    v->setScrollPositionY(653);
    Settle(*v, clock);
    EXPECT_EQ(v->ScrollPositionY(), 640);  // row 32, under the top edge
}

}  // namespace
