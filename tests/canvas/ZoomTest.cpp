// Zoom of the scrolling canvas: the factor's mapping and limits, the zoom
// point, the elastic range and its snap-back, and the touchpad's pinch and
// rotation.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "canvas/ZarvoScrollingCanvas.h"
#include "CanvasTesting.h"
#include "platform/core/Scheduler.h"

namespace {

// Changes the canvas's zoom by assignment and by pinch, and checks the factor that results and
// where the content lands. An assigned value waits in NewZoom until it is applied, with -1 for
// none pending; applying it limits the factor, moves mbounds about the zoom point and starts
// PostResizeTimer. While touching is set the limits give way by a margin, and the end of the touch
// starts a timer that brings the factor back. That return runs one step a Tick, so its tests call
// Tick repeatedly without advancing the clock.
class ZoomCanvas : public canvas_testing::HandTickedCanvas {
public:
    using ZarvoScrollingCanvas::DoMagnify64;
    using ZarvoScrollingCanvas::lZoom;
    using ZarvoScrollingCanvas::mZoom;
    using ZarvoScrollingCanvas::NewZoom;
    using ZarvoScrollingCanvas::PostResizeTimer;
};

constexpr auto OpenCanvas = &canvas_testing::OpenSized<ZoomCanvas>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Zoom, AssignedValuesAreMappedRoundedAndLimited) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        double minZoom, maxZoom, value, zoom;
    };
    // A limit of -1 means none. Zero and negative values end at the lower limit or at 0.001, NaN
    // gives 1, and infinity gives the upper limit, or 1 where there is none. Other values keep
    // three decimals. The negative case is -3 because -1 itself would be ignored.
    for (const Case& k : std::vector<Case>{{-1, -1, 0, 0.001},
                                           {-1, -1, -3, 0.001},
                                           {0.5, -1, -3, 0.5},
                                           {-1, -1, kNaN, 1},
                                           {-1, -1, kInf, 1},
                                           {-1, 4, kInf, 4},
                                           {-1, -1, 1.23456, 1.235},
                                           {0.5, 4, 0.2, 0.5},
                                           {0.5, 4, 9, 4},
                                           {2, 2, 7, 2}}) {
        auto c = OpenCanvas(100, 100, 400, 300);
        c->MinZoom = k.minZoom;
        c->MaxZoom = k.maxZoom;
        c->setZoom(k.value);
        EXPECT_DOUBLE_EQ(c->Zoom(), k.zoom) << k.value;
        EXPECT_DOUBLE_EQ(c->lZoom, k.zoom) << k.value;
        // Without a touch the limits are hard, so there is no excess to spring back from.
        EXPECT_FALSE(c->ZoomSnapBackTimer()) << k.value;
    }
}

TEST(Zoom, AValueThatRoundsToTheZoomInForceChangesNothing) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 400, 300);
    int changed = 0;
    c->ZoomChanged = [&] { ++changed; };
    // 1.0004 rounds to 1, the factor in force, so the change stops before ZoomChanged and NewZoom
    // is not cleared. The next assignment replaces it.
    c->setZoom(1.0004);
    EXPECT_EQ(changed, 0);
    EXPECT_DOUBLE_EQ(c->NewZoom, 1.0004);  // left pending
    c->setZoom(2);
    EXPECT_EQ(changed, 1);
    EXPECT_DOUBLE_EQ(c->NewZoom, -1);
    c->setZoom(-1);  // equals "none pending": nothing at all
    EXPECT_DOUBLE_EQ(c->Zoom(), 2);
}

TEST(Zoom, ABurstOfZoomsRunsThePostResizeStepOnceAfterTheLast) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 400, 300);
    c->setZoom(2);
    // Mode 1 means the timer is armed and 0 that it is off. The second zoom comes at 60 ms, so the
    // timer is still armed 60 ms after it and has run by 100 ms after it.
    EXPECT_EQ(c->PostResizeTimer->Mode(), 1);
    clock.AdvanceMs(60);
    c->setZoom(3);
    clock.AdvanceMs(60);
    EXPECT_EQ(c->PostResizeTimer->Mode(), 1);  // put off by the second zoom
    clock.AdvanceMs(40);
    EXPECT_EQ(c->PostResizeTimer->Mode(), 0);
}

TEST(Zoom, TheZoomPointStaysUnderItsViewPoint) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(400, 200, 1000, 1000);
    // The content point (100, 50) moves to (200, 100) at zoom 2, so the content must shift by -100
    // and -50 to keep it under the same view point.
    c->setZoomPoint(fw::Point(100, 50));  // at view (100, 50) while nothing is scrolled
    c->setZoom(2);
    EXPECT_DOUBLE_EQ(c->mbounds->left(), -100);
    EXPECT_DOUBLE_EQ(c->mbounds->top(), -50);
    EXPECT_DOUBLE_EQ(c->mbounds->width(), 2000);
    EXPECT_DOUBLE_EQ(c->mbounds->height(), 2000);
    // The zoom point is held in unscaled content coordinates, so the zoom leaves it as it was.
    EXPECT_EQ(c->ZoomPoint(), fw::Point(100, 50));

    // Content point (200, 100) under view point (100, 50): 1 -> 2 gives
    // left = 100 - 400 and top = 50 - 200.
    auto d = OpenCanvas(400, 200, 1000, 1000);
    // The scroll must come before the zoom point: the view point that stays fixed follows from the
    // scroll position, here (200 - 100, 100 - 50).
    d->setScrollPositionX(100);
    d->setScrollPositionY(50);
    d->setZoomPoint(fw::Point(200, 100));
    d->setZoom(2);
    EXPECT_DOUBLE_EQ(d->mbounds->left(), -300);
    EXPECT_DOUBLE_EQ(d->mbounds->top(), -150);
}

TEST(Zoom, WithoutAZoomPointTheTopLeftCornerStays) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(400, 200, 1000, 1000);
    c->setScrollPositionY(30);
    c->setZoom(3);
    EXPECT_DOUBLE_EQ(c->mbounds->left(), 0);
    // The offset in view points is kept as it is and not tripled to -90.
    EXPECT_DOUBLE_EQ(c->mbounds->top(), -30);
}

TEST(Zoom, PastTheLowerLimitWhileTouchingThenSpringsBack) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 400, 300);
    c->MinZoom = 0.5;
    c->settouching(true);
    // 0.2 is below even the elastic range, so it stops at 0.5 x 0.8 = 0.4.
    c->setZoom(0.2);
    EXPECT_DOUBLE_EQ(c->Zoom(), 0.4);  // 80 % of the limit
    EXPECT_TRUE(c->ZoomSnapBackTimer());
    c->Tick();  // fingers still down: the snap-back stops itself
    EXPECT_FALSE(c->ZoomSnapBackTimer());
    EXPECT_DOUBLE_EQ(c->Zoom(), 0.4);

    // The end of the touch turns the snap-back on again, now free to run.
    c->TouchEnded({});
    EXPECT_FALSE(c->touching());
    std::vector<double> zooms;
    // The count ends the loop even if the timer never turns off. Each later step covers half the
    // gap: 0.1 gives 0.05 and 0.45, then 0.025 and 0.475.
    for (int i = 0; i < 8 && c->ZoomSnapBackTimer(); ++i) {
        c->Tick();
        zooms.push_back(c->Zoom());
    }
    ASSERT_GE(zooms.size(), 3u);
    EXPECT_DOUBLE_EQ(zooms[0], 0.4);  // the first tick computes the step
    EXPECT_DOUBLE_EQ(zooms[1], 0.45);
    EXPECT_DOUBLE_EQ(zooms[2], 0.475);
    EXPECT_GE(c->Zoom(), 0.5);
    EXPECT_FALSE(c->ZoomSnapBackTimer());
}

TEST(Zoom, PastTheUpperLimitWhileTouchingReturnsByHalves) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 400, 300);
    c->MaxZoom = 4;
    c->settouching(true);
    c->setZoom(10);
    EXPECT_DOUBLE_EQ(c->Zoom(), 5.2);  // 130 % of the limit
    c->TouchEnded({});
    // The first tick computes the step and the second applies it: the excess of 1.2 is halved, and
    // 5.2 becomes 4.6.
    c->Tick();
    c->Tick();
    EXPECT_DOUBLE_EQ(c->Zoom(), 4.6);
    for (int i = 0; i < 30 && c->ZoomSnapBackTimer(); ++i) c->Tick();
    EXPECT_LE(c->Zoom(), 4);
    // The return may stop slightly below the limit, so the check allows a small band and not
    // exactly 4.
    EXPECT_GT(c->Zoom(), 3.98);
}

// ---- the pinch and the rotation ----

TEST(ZoomGestures, PinchStepsCompoundAndKeepTheirFloor) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        double zoom, pending, magnification, expected;
    };
    // A pinch multiplies by 1 + magnification. -0.9 would give 0.1 and is held at 0.3; with 2
    // pending the base is 2 and not the zoom of 1, so 0.1 gives 2.2.
    for (const Case& k : std::vector<Case>{{1, -1, -0.9, 0.3}, {2, -1, 0.5, 3}, {1, 2, 0.1, 2.2}, {1, -1, 0.1, 1.1}}) {
        auto c = OpenCanvas(100, 100, 400, 300);
        c->setZoom(k.zoom);
        // Set after setZoom, which uses the same field and would overwrite it.
        c->NewZoom = k.pending;
        c->DoMagnify64(k.magnification, {10, 10});
        EXPECT_NEAR(c->Zoom(), k.expected, 1e-12) << k.zoom << " " << k.magnification;
    }
}

TEST(ZoomGestures, AFixedZoomIgnoresPinches) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 400, 300);
    // Equal limits fix the zoom: the pinch ends before the Magnify handler is asked. The limits
    // are not enforced by it either, so the zoom stays 1.
    c->MinZoom = 2;
    c->MaxZoom = 2;
    int raised = 0;
    c->Magnify = [&](double, double, double) { return ++raised, false; };
    c->ZoomGesture({.x = 10, .y = 10, .magnification = 0.5});
    EXPECT_EQ(raised, 0);
    EXPECT_DOUBLE_EQ(c->Zoom(), 1);
}

TEST(ZoomGestures, LimitsHoldOnlyAgainstThePinchesDirection) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 400, 300);
    c->MinZoom = 0.5;
    c->setZoom(0.6);
    // The step would give 0.6 x 0.5 = 0.3. Called directly, without the gesture that sets
    // touching, it stops at the limit itself and not at the elastic 0.4.
    c->DoMagnify64(-0.5, {10, 10});
    EXPECT_DOUBLE_EQ(c->Zoom(), 0.5);
}

TEST(ZoomGestures, AMagnifyHandlerThatTakesThePinchLeavesEverything) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 400, 300);
    c->setScrollPositionX(50);
    c->setZoom(2);
    double gotX = 0, gotY = 0;
    c->Magnify = [&](double, double x, double y) {
        gotX = x;
        gotY = y;
        return true;
    };
    const fw::Point before = c->ZoomPoint();
    c->ZoomGesture({.x = 30, .y = 40, .magnification = 0.5});
    // The handler receives content coordinates: the finger's place less the content's, divided by
    // the zoom. Vertically that is (40 - 0) / 2 = 20.
    EXPECT_DOUBLE_EQ(gotX, (30 - c->mbounds->left()) / 2);
    EXPECT_DOUBLE_EQ(gotY, 20);
    EXPECT_DOUBLE_EQ(c->Zoom(), 2);
    EXPECT_EQ(c->ZoomPoint(), before);
    // The gesture is marked as touching even though the handler took it, so a TouchEnded is still
    // due.
    EXPECT_TRUE(c->touching());
}

TEST(ZoomGestures, PinchZoomsAboutTheFingers) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(200, 200, 1000, 1000);
    // A magnification of 1 doubles the zoom. The point under the fingers moves to (120, 160), so
    // the content shifts by -60 and -80.
    c->ZoomGesture({.x = 60, .y = 80, .magnification = 1});
    EXPECT_DOUBLE_EQ(c->Zoom(), 2);
    // The content point under the fingers stays there.
    EXPECT_DOUBLE_EQ(c->mbounds->left(), -60);
    EXPECT_DOUBLE_EQ(c->mbounds->top(), -80);
}

TEST(ZoomGestures, RotationIsOnlyReportedAtTheContentPoint) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(200, 100, 1000, 1000);
    c->RotateGesture({.x = 10, .y = 10, .rotation = 15});  // no handler: nothing at all
    c->setScrollPositionY(40);
    double got[3] = {};
    c->Rotate = [&](double r, double x, double y) {
        got[0] = r;
        got[1] = x;
        got[2] = y;
    };
    // The content is scrolled by 40, so view height 30 is content height 30 + 40 = 70 at zoom 1.
    c->RotateGesture({.x = 10, .y = 30, .rotation = 15});
    EXPECT_DOUBLE_EQ(got[0], 15);
    EXPECT_DOUBLE_EQ(got[1], 10);
    EXPECT_DOUBLE_EQ(got[2], 70);
    EXPECT_DOUBLE_EQ(c->Zoom(), 1);
    EXPECT_DOUBLE_EQ(c->ScrollPositionY(), 40);
    EXPECT_FALSE(c->touching());
}

TEST(ZoomGestures, TwoTouchesMarkTheGestureAndTheirEndSpringsBack) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 400, 300);
    // Only exactly two touches of the default type mark the gesture: three are ignored, and so are
    // two of type 12.
    c->TouchBegan({.touchCount = 3});
    EXPECT_FALSE(c->touching());
    c->TouchBegan({.type = 12, .touchCount = 2});
    EXPECT_FALSE(c->touching());
    c->TouchBegan({.touchCount = 2});
    EXPECT_TRUE(c->touching());
    // The end of the touch starts the snap-back without checking whether it is needed; the first
    // tick finds the zoom within its limits and turns it off.
    c->TouchEnded({});
    EXPECT_FALSE(c->touching());
    EXPECT_TRUE(c->ZoomSnapBackTimer());
    c->Tick();  // within the limits: the flag clears
    EXPECT_FALSE(c->ZoomSnapBackTimer());
}

}  // namespace
