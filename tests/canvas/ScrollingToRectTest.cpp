// Animated scrolling of the scrolling canvas to a rectangle and by pages,
// on virtual time, and the in-bounds report the snap-back relies on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas/ZarvoScrollerClass.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "CanvasTesting.h"
#include "platform/core/Scheduler.h"

namespace {

// Checks how the canvas scrolls to a rectangle or by a page, and how it reports and corrects a
// view that lies outside its content. A request sets a target and turns a timer on; the tests
// advance the virtual clock and call Tick by hand, so a step sees exactly the elapsed time its
// expected numbers are worked from. Where a test uses a scheduler, it is declared before the
// canvas, so it exists first and is destroyed last. Scroll positions are offsets into the content,
// while mbounds holds the content's place in the view, with the opposite sign.
class RectCanvas : public canvas_testing::HandTickedCanvas {
public:
    using ZarvoScrollingCanvas::ScrollToViewBounds;
};

constexpr auto OpenCanvas = &canvas_testing::OpenSized<RectCanvas>;

TEST(ScrollingToRect, DurationZeroMovesWithinTheCall) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 1000, 1000);
    int scrolled = 0;
    c->Scrolled = [&] { ++scrolled; };
    // The target ends at 320 across and 420 down, so a view of 100 must start at 220 and 320 to
    // just contain it.
    c->ScrollToRect(300, 400, 20, 20, 0);
    // The target's right and bottom edges come to the view's.
    EXPECT_EQ(c->ScrollPositionX(), 220);
    EXPECT_EQ(c->ScrollPositionY(), 320);
    EXPECT_EQ(scrolled, 1);
    EXPECT_FALSE(c->ScrollTargetRect());
    EXPECT_TRUE(c->ScrollToTimer());  // until the next tick's step turns it off
    c->Tick();
    EXPECT_FALSE(c->ScrollToTimer());
    EXPECT_EQ(scrolled, 1);
}

TEST(ScrollingToRect, AnimatesOverScrollToDurationWithEaseOut) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 100, 2000);
    c->ScrollToDuration = 1;
    // A duration of -1 takes ScrollToDuration, here one second, so 250 ms is a quarter of the way:
    // 1 - 0.75 x 0.75 = 0.4375.
    c->ScrollToRect(0, 900, 100, 100, -1);
    ASSERT_TRUE(c->ScrollTargetRect());
    EXPECT_EQ(*c->ScrollTargetRect(), fw::Rect(0, 900, 100, 100));
    EXPECT_EQ(c->ScrollPositionY(), 0);
    clock.AdvanceMs(250);
    c->Tick();
    EXPECT_EQ(c->ScrollPositionY(), 393);  // 900 x 0.4375 = 393.75, cut to whole points
    EXPECT_TRUE(c->Scrolling);
    clock.AdvanceMs(750);
    c->Tick();
    EXPECT_EQ(c->ScrollPositionY(), 900);
    EXPECT_FALSE(c->ScrollToTimer());
    EXPECT_FALSE(c->ScrollTargetRect());
    EXPECT_FALSE(c->Scrolling);
}

TEST(ScrollingToRect, AVisibleRectangleStartsNothing) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 1000, 1000);
    int scrolled = 0;
    c->Scrolled = [&] { ++scrolled; };
    c->ScrollToRect(10, 10, 50, 50, 0.5);
    EXPECT_FALSE(c->ScrollTargetRect());
    EXPECT_FALSE(c->ScrollToTimer());
    EXPECT_EQ(scrolled, 0);
}

TEST(ScrollingToRect, ANewRequestFirstCompletesTheRunningOne) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 100, 2000);
    // At 100 ms this scroll is still under way, so the second request has something to complete.
    c->ScrollToRect(0, 900, 100, 100, 0.5);
    clock.AdvanceMs(100);
    c->Tick();
    std::vector<double> seen;
    c->Scrolled = [&] { seen.push_back(c->ScrollPositionY()); };
    // The jump to 900 raises Scrolled before the new target is in place, which is why the first
    // recorded position is the old goal.
    c->ScrollToRect(0, 1500, 100, 100, 0.5);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 900);
    EXPECT_EQ(*c->ScrollTargetRect(), fw::Rect(0, 1500, 100, 100));
    clock.AdvanceMs(500);
    c->Tick();
    EXPECT_EQ(c->ScrollPositionY(), 1500);
}

TEST(ScrollingToRect, ALargeRectangleShowsItsTopLeft) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 1000, 1000);
    // Lining up the far edges would give 700 and 800 and hide the rectangle's start, so its near
    // edges win when it exceeds the view.
    c->ScrollToRect(500, 600, 300, 300, 0);
    EXPECT_EQ(c->ScrollPositionX(), 500);
    EXPECT_EQ(c->ScrollPositionY(), 600);
}

TEST(ScrollingToRect, PagingStepsByTheViewAndStopsAtTheEnds) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 250, 250);
    auto settle = [&] {
        clock.AdvanceMs(500);
        c->Tick();
        c->Tick();
    };
    c->PageDown();
    settle();
    EXPECT_EQ(c->ScrollPositionY(), 100);
    // A full page would reach 200, but 250 of content in a view of 100 ends at 150. Paging up then
    // counts from 150, giving 50.
    c->PageDown();
    settle();
    EXPECT_EQ(c->ScrollPositionY(), 150);  // held at the content's bottom
    c->PageDown();
    settle();
    EXPECT_EQ(c->ScrollPositionY(), 150);
    c->PageUp();
    settle();
    EXPECT_EQ(c->ScrollPositionY(), 50);
    c->PageRight();
    settle();
    EXPECT_EQ(c->ScrollPositionX(), 100);
    c->PageLeft();
    settle();
    EXPECT_EQ(c->ScrollPositionX(), 0);

    // Content shorter than the view leaves no room to scroll; the position must stay 0 and not
    // become 60 - 100 = -40.
    auto small = OpenCanvas(100, 100, 80, 60);
    small->PageDown();
    clock.AdvanceMs(500);
    small->Tick();
    EXPECT_EQ(small->ScrollPositionY(), 0);
}

TEST(ScrollingToRect, PageScrollReachesBothBars) {
    auto c = OpenCanvas(100, 100, 250, 250);
    c->setPageScroll(true);
    EXPECT_TRUE(c->PageScroll());
    EXPECT_TRUE(c->ScrollH->PageScroll);
    EXPECT_TRUE(c->ScrollV->PageScroll);
}

TEST(ScrollingInBounds, EdgesRoundUpAndWrapAroundCountsAsInside) {
    auto c = OpenCanvas(100, 100, 1000, 1000);
    struct Case {
        double left, top;
        std::int64_t wrap;
        std::int64_t expected;
    };
    // Bit 1 reports the horizontal axis out of bounds and bit 2 the vertical. A left of 0.5 rounds
    // up to 1 and is out, -0.5 rounds up to 0 and is in; at -950 the far edge lies at 50, short of
    // the view's 100. Wrap mode 1 silences the horizontal bit, mode 2 the vertical.
    for (const Case& k : std::vector<Case>{{0, 0, 0, 0},
                                           {0.5, 0, 0, 1},
                                           {-0.5, 0, 0, 0},
                                           {0, 3, 0, 2},
                                           {-950, -950, 0, 3},
                                           {20, 20, 1, 2},
                                           {20, 20, 2, 1}}) {
        c->WrapAroundMode = k.wrap;
        c->mbounds->setLeft(k.left);
        c->mbounds->setTop(k.top);
        EXPECT_EQ(c->ViewIsInBounds(), k.expected) << k.left << " " << k.top << " " << k.wrap;
    }
}

TEST(ScrollingInBounds, SnapBackTargetsTheNearestEndButNotAWrappingAxis) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 1000, 1000);
    c->mbounds->setLeft(30);
    // The bottom edge is at 1000 - 960 = 40, so the nearest valid offset is 1000 - 100 = 900.
    c->mbounds->setTop(-960);
    c->ScrollToViewBounds();
    ASSERT_TRUE(c->ScrollMouseTargetPoint());
    EXPECT_EQ(*c->ScrollMouseTargetPoint(), fw::Point(0, 900));

    // The old target must go first, or the last check would find it. The left is still 30, but
    // that axis now wraps.
    c->setScrollMouseTargetPoint(std::nullopt);
    c->WrapAroundMode = 1;
    c->mbounds->setTop(0);
    c->ScrollToViewBounds();
    EXPECT_FALSE(c->ScrollMouseTargetPoint());
}

}  // namespace
