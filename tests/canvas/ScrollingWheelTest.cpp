// Wheel and touchpad scrolling of the scrolling canvas: the wheel's scale,
// the layer events, the wheel target with its limits and easing on virtual
// time, the snap-back, and the touchpad's direct and momentum scrolling.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <vector>

#include "canvas/ZarvoScrollingCanvas.h"
#include "CanvasTesting.h"
#include "platform/core/Scheduler.h"

namespace {

// Feeds wheel and touchpad input to the canvas and checks where the content goes. SwipeGesture
// scales and negates the system's deltas; the overlay layer and then the scrolling layer may take
// the input before the canvas scrolls. Without a phase, a delta adds to a target that the timer
// eases towards, while touchpad phases move mbounds directly and use the target only to bring an
// over-scrolled view back. Animated tests therefore advance the virtual clock before Tick, and
// direct ones can check mbounds straight after the call.
class WheelCanvas : public canvas_testing::HandTickedCanvas {
public:
    using ZarvoScrollingCanvas::Calculate_EaseInOut;
    using ZarvoScrollingCanvas::Calculate_EaseOut;
    using ZarvoScrollingCanvas::DoScrollWheel;
    using ZarvoScrollingCanvas::DuringScroll;
    using ZarvoScrollingCanvas::Event_MouseWheel;
    using ZarvoScrollingCanvas::HasFullSizeContentView;
    using ZarvoScrollingCanvas::PreventMomentumScrollx;
    using ZarvoScrollingCanvas::PreventMomentumScrolly;
};

// An open canvas of view w x h showing content cw x ch, aligned top-left.
constexpr auto OpenCanvas = &canvas_testing::OpenSized<WheelCanvas>;

// DoScrollWheel takes two of these last: the phase of the fingers, then that of the momentum. With
// kNoPhase for both, the input is treated as a plain wheel and animated.
constexpr std::int64_t kNoPhase = 0, kBegan = 1, kChanged = 4, kEnded = 8, kMayBegin = 32;

TEST(ScrollingWheel, EasingCurves) {
    // Ease-out is 1 - (1 - t) squared, so a quarter of the time covers 0.4375 of the way. Many
    // positions expected below rest on this factor.
    EXPECT_DOUBLE_EQ(WheelCanvas::Calculate_EaseOut(0.25, 1), 0.4375);
    EXPECT_DOUBLE_EQ(WheelCanvas::Calculate_EaseOut(0, 1), 0);
    EXPECT_DOUBLE_EQ(WheelCanvas::Calculate_EaseOut(1, 1), 1);
    // The ease-in-out values fit 8 x t to the fourth in the first half, 8 / 256 = 0.03125 at a
    // quarter, and its mirror image in the second, 1 - 0.03125 at three quarters.
    EXPECT_DOUBLE_EQ(WheelCanvas::Calculate_EaseInOut(0.25, 1), 0.03125);
    EXPECT_DOUBLE_EQ(WheelCanvas::Calculate_EaseInOut(0.5, 1), 0.5);
    EXPECT_DOUBLE_EQ(WheelCanvas::Calculate_EaseInOut(0.75, 1), 0.96875);
}

TEST(ScrollingWheel, OneUnitScrollsThreeToFifteenPointsByContentSize) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        std::int64_t contentHeight;
        std::int64_t points;
    };
    // The smallest and largest contents show the two ends of the scale, 3 and 15; a height of 1000
    // falls between them.
    for (const Case& k : std::vector<Case>{{200, 3}, {1000, 10}, {10000, 15}}) {
        auto c = OpenCanvas(100, 100, 100, k.contentHeight);
        EXPECT_TRUE(c->Event_MouseWheel(10, 10, 0, 1));
        ASSERT_TRUE(c->ScrollMouseTargetPoint());
        EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, k.points) << k.contentHeight;
    }
}

TEST(ScrollingWheel, NoDeltaIsTakenWithoutAnyEvent) {
    auto c = OpenCanvas(100, 100, 100, 1000);
    int raised = 0;
    c->MouseWheelOverlayLayer = [&](std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return ++raised, false; };
    // The result is true although nothing happens: an empty wheel event counts as handled, so
    // neither the layers nor the timer see it.
    EXPECT_TRUE(c->Event_MouseWheel(10, 10, 0, 0));
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(c->ScrollToMouseTimer());
}

TEST(ScrollingWheel, FullSizeContentViewDeclinesTheTitleBarStrip) {
    auto c = OpenCanvas(100, 100, 100, 1000);
    c->HasFullSizeContentView = true;
    // The strip includes y = 22, and the first row that scrolls is 23. False tells the caller that
    // the canvas did not take the event.
    EXPECT_FALSE(c->Event_MouseWheel(10, 22, 0, 1));
    EXPECT_TRUE(c->Event_MouseWheel(10, 23, 0, 1));
}

TEST(ScrollingWheel, LayersAreAskedInOrderAndCountTheBurst) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 100, 1000);
    std::vector<std::int64_t> seen;
    bool overlayTakes = false;
    int scrollingRaised = 0;
    // DuringScroll is already counted up when the overlay is asked, so the first tick of a burst
    // sees 1. A second tick 50 ms later still belongs to the same burst and sees 2.
    c->MouseWheelOverlayLayer = [&](std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
        seen.push_back(c->DuringScroll);
        return overlayTakes;
    };
    // The deltas come by reference, so a layer can change the scroll and still decline it; the
    // canvas goes on with the changed values.
    c->MouseWheelScrollingLayer = [&](double, double, double& dx, double& dy) {
        ++scrollingRaised;
        dx /= 2;
        dy /= 2;
        return false;
    };
    EXPECT_TRUE(c->DoScrollWheel(10, 10, 0, 40, kNoPhase, kNoPhase));
    clock.AdvanceMs(50);
    EXPECT_TRUE(c->DoScrollWheel(10, 10, 0, 40, kNoPhase, kNoPhase));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));
    // The scrolling layer halved both ticks: 20 + 20.
    EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, 40);

    // Once the overlay takes the tick, the scrolling layer is not asked and the target stays at
    // 40, yet the call still returns true.
    overlayTakes = true;
    const double before = c->ScrollPositionY();
    const int scrollingBefore = scrollingRaised;
    EXPECT_TRUE(c->DoScrollWheel(10, 10, 0, 40, kNoPhase, kNoPhase));
    EXPECT_EQ(scrollingRaised, scrollingBefore);
    EXPECT_EQ(c->ScrollPositionY(), before);
    EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, 40);
}

TEST(ScrollingWheel, TicksAddUpAndTheAnimationEasesOutToTheTarget) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 100, 1000);
    int scrolled = 0;
    c->Scrolled = [&] { ++scrolled; };
    // Ticks add to the target and not to the current position, so three quick ones give 3 x 30 =
    // 90 although the content has not moved yet.
    for (int i = 0; i < 3; ++i) c->DoScrollWheel(10, 10, 0, 30, kNoPhase, kNoPhase);
    EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, 90);
    EXPECT_EQ(c->ScrollPositionY(), 0);  // the first step runs at once, at no elapsed time

    // 125 ms is a quarter of the 500 ms the wheel animation lasts. Scrolled stands at 1 after it,
    // so the three steps at no elapsed time raised nothing.
    clock.AdvanceMs(125);
    c->Tick();
    EXPECT_EQ(c->ScrollPositionY(), 39);  // 90 x 0.4375 = 39.375
    EXPECT_EQ(scrolled, 1);

    clock.AdvanceMs(375);
    c->Tick();  // the last step: at the target, no Scrolled of its own
    EXPECT_EQ(c->ScrollPositionY(), 90);
    EXPECT_EQ(scrolled, 1);
    EXPECT_FALSE(c->ScrollToMouseTimer());
    EXPECT_FALSE(c->ScrollMouseTargetPoint());
}

TEST(ScrollingWheel, TargetLimitsPastTheEnds) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        bool scrollPast;
        std::int64_t low, high;
    };
    // Content 3000 wide in a 600-point view: with ScrollPast a sixth of the
    // view past either end; without it, the content's own extent.
    for (const Case& k : std::vector<Case>{{true, -100, 2500}, {false, 0, 2400}}) {
        auto c = OpenCanvas(600, 100, 3000, 100);
        c->ScrollPast = k.scrollPast;
        // Both deltas are far larger than the content, so the targets show the limits alone: -600
        // / 6 = -100 and 3000 - 600 + 100 = 2500, or 0 and 2400 without ScrollPast.
        c->DoScrollWheel(10, 10, -5000, 0, kNoPhase, kNoPhase);
        EXPECT_EQ(c->ScrollMouseTargetPoint()->X, k.low) << k.scrollPast;
        c->DoScrollWheel(10, 10, 50000, 0, kNoPhase, kNoPhase);
        EXPECT_EQ(c->ScrollMouseTargetPoint()->X, k.high) << k.scrollPast;
    }
}

TEST(ScrollingWheel, WithoutScrollPastTurningBackMovesAtOnceAtTheEnd) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 100, 1000);
    c->ScrollPast = false;
    // 900 is exactly the last valid offset, 1000 - 100, so the next ticks start at the end with no
    // room left.
    c->DoScrollWheel(10, 10, 0, 900, kNoPhase, kNoPhase);
    clock.AdvanceMs(600);
    c->Tick();
    ASSERT_EQ(c->ScrollPositionY(), 900);
    // Three more ticks down at the end, then one up: the content moves up.
    for (int i = 0; i < 3; ++i) c->DoScrollWheel(10, 10, 0, 30, kNoPhase, kNoPhase);
    // The target was held at 900 through the three ticks, so one tick up gives 870. Had they piled
    // up to 990, this one would reach 960 and the content would not move.
    c->DoScrollWheel(10, 10, 0, -30, kNoPhase, kNoPhase);
    EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, 870);
    clock.AdvanceMs(600);
    c->Tick();
    EXPECT_EQ(c->ScrollPositionY(), 870);
}

TEST(ScrollingWheel, PastTheStartTheContentSpringsBack) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(120, 120, 120, 1200);
    c->DoScrollWheel(10, 10, 0, -100, kNoPhase, kNoPhase);
    EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, -20);  // a sixth of the view
    // Half the time covers 1 - 0.25 = 0.75 of the way, about -15, so the view is past the start
    // and bit 2 of the report is set.
    clock.AdvanceMs(250);
    c->Tick();
    EXPECT_LT(c->ScrollPositionY(), 0);
    EXPECT_NE(c->ViewIsInBounds() & 2, 0);
    clock.AdvanceMs(250);
    c->Tick();  // the wheel leg ends past the start: the snap-back begins
    EXPECT_EQ(c->ScrollPositionY(), -20);
    // The same timer carries both legs: it stays on when the wheel leg ends, now with the start of
    // the content as its target.
    ASSERT_TRUE(c->ScrollToMouseTimer());
    EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, 0);
    clock.AdvanceMs(125);
    c->Tick();
    EXPECT_EQ(c->ScrollPositionY(), -11);  // -20 + 20 x 0.4375
    // Only 375 ms of the return are left, so 400 ms runs past its end; the position must still
    // stop at 0.
    clock.AdvanceMs(400);
    c->Tick();
    EXPECT_EQ(c->ScrollPositionY(), 0);
    EXPECT_FALSE(c->ScrollToMouseTimer());
}

TEST(ScrollingWheel, DisabledBounceKeepsTheTargetInside) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 100, 1000);
    c->setDisableVerticalBounce(true);
    // The limit is applied when the target is assigned, before any step runs: -40 becomes 0, and
    // 5000 becomes 1000 - 100 = 900.
    c->setScrollMouseTargetPoint(fw::Point(0, -40));
    EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, 0);
    c->setScrollMouseTargetPoint(fw::Point(0, 5000));
    EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, 900);
}

TEST(ScrollingWheel, NativeScrollersLetTheLayersSpeakThenDecline) {
    auto c = OpenCanvas(100, 100, 100, 1000);
    c->setUseNativeScrollers(true);
    int raised = 0;
    c->MouseWheelOverlayLayer = [&](std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return ++raised, false; };
    c->MouseWheelScrollingLayer = [&](double, double, double&, double&) { return ++raised, false; };
    // Two events are raised, so both layers are heard before the canvas declines. The false result
    // leaves the scrolling to the native scrollers, and SwipeGesture passes the same answer on.
    EXPECT_FALSE(c->DoScrollWheel(10, 10, 0, 10, kNoPhase, kNoPhase));
    EXPECT_EQ(raised, 2);
    EXPECT_FALSE(c->SwipeGesture({.x = 10, .y = 10, .scrollingDeltaY = -3}));
}

TEST(ScrollingTrackpad, MayBeginStopsTheWheelAnimationWhereItIs) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 100, 1000);
    c->DoScrollWheel(10, 10, 0, 100, kNoPhase, kNoPhase);
    clock.AdvanceMs(125);
    c->Tick();
    const double at = c->ScrollPositionY();
    // Fingers resting on the touchpad send no delta, but the phase alone drops the timer and the
    // target. The position stays where the animation had brought it, not at its goal of 100.
    EXPECT_TRUE(c->DoScrollWheel(10, 10, 0, 0, kMayBegin, kNoPhase));
    EXPECT_FALSE(c->ScrollToMouseTimer());
    EXPECT_FALSE(c->ScrollMouseTargetPoint());
    EXPECT_EQ(c->ScrollPositionY(), at);
}

TEST(ScrollingTrackpad, DirectDragMeetsResistancePastTheStart) {
    struct Case {
        double top, delta, topAfter;
    };
    // 5 past the top, 4 further: e = 9, the drag becomes 4 x 11 / 20 = 2.2.
    // 15 past the top: e = 19, a twentieth of it, lost in the rounding.
    for (const Case& k : std::vector<Case>{{5, -4, 7}, {15, -4, 15}, {0, 30, -30}}) {
        auto c = OpenCanvas(100, 100, 100, 1000);
        c->mbounds->setTop(k.top);
        int scrolled = 0;
        c->Scrolled = [&] { ++scrolled; };
        EXPECT_TRUE(c->DoScrollWheel(10, 10, 0, k.delta, kChanged, kNoPhase));
        EXPECT_EQ(c->mbounds->top(), k.topAfter) << k.top;
        // Scrolled follows a real change of place: the row whose move is lost in the rounding
        // raises nothing.
        EXPECT_EQ(scrolled, k.top != k.topAfter ? 1 : 0);
    }
}

TEST(ScrollingTrackpad, GestureEndSendsAnOverScrolledViewBack) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 100, 1000);
    c->mbounds->setTop(12);
    // A gesture that ends with no delta still checks the bounds. With the top at 12 it sets a
    // target of 0 and blocks vertical momentum, and the return then runs on the timer like a wheel
    // scroll.
    EXPECT_TRUE(c->DoScrollWheel(10, 10, 0, 0, kEnded, kNoPhase));
    ASSERT_TRUE(c->ScrollMouseTargetPoint());
    EXPECT_EQ(c->ScrollMouseTargetPoint()->Y, 0);
    EXPECT_TRUE(c->PreventMomentumScrolly);
    clock.AdvanceMs(500);
    c->Tick();
    EXPECT_EQ(c->mbounds->top(), 0);
}

TEST(ScrollingTrackpad, MomentumStopsAtASixthAndThenReturns) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(600, 100, 3000, 100);
    EXPECT_TRUE(c->DoScrollWheel(10, 10, 0, 0, kNoPhase, kBegan));
    // A big throw towards the start stops a sixth of the view past it.
    EXPECT_TRUE(c->DoScrollWheel(10, 10, -5000, 0, kNoPhase, kChanged));
    // A sixth of the 600-point view is 100, the same limit the wheel target has with ScrollPast.
    EXPECT_EQ(c->mbounds->left(), 100);
    // The next one finds the view out of bounds: back, without moving itself.
    EXPECT_TRUE(c->DoScrollWheel(10, 10, -50, 0, kNoPhase, kChanged));
    // The clock has not moved since the return began, so its first step covers no distance and the
    // left stays at 100.
    EXPECT_EQ(c->mbounds->left(), 100);
    EXPECT_TRUE(c->PreventMomentumScrollx);
    ASSERT_TRUE(c->ScrollMouseTargetPoint());
    EXPECT_EQ(c->ScrollMouseTargetPoint()->X, 0);
}

TEST(ScrollingTrackpad, SidewaysMomentumPullsAVerticalOverScrollBack) {
    auto c = OpenCanvas(600, 100, 3000, 1000);
    c->DoScrollWheel(10, 10, 0, 0, kNoPhase, kBegan);
    // The bounds are set directly to build the mixed case: well inside horizontally, 80 past the
    // top vertically.
    c->mbounds->setLeft(-1000);
    c->mbounds->setTop(80);
    EXPECT_TRUE(c->DoScrollWheel(10, 10, 40, 2, kNoPhase, kChanged));
    EXPECT_TRUE(c->PreventMomentumScrolly);
    // The vertical delta of 2 is not applied, or the top would be 68. The over-scroll shrinks by
    // an eighth while the sideways throw keeps its full 40.
    EXPECT_EQ(c->mbounds->top(), 70);  // 80 - ceiling(80 / 8)
    EXPECT_EQ(c->mbounds->left(), -1040);
}

TEST(ScrollingTrackpad, MomentumWaitsForAScrollToARectangle) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas(100, 100, 100, 1000);
    c->ScrollToRect(0, 500, 50, 50, 1);
    ASSERT_TRUE(c->ScrollTargetRect());
    const double top = c->mbounds->top();
    // The event is taken, so the result is true, but the rectangle's scroll keeps control:
    // momentum moves nothing while its target is set.
    EXPECT_TRUE(c->DoScrollWheel(10, 10, 0, 30, kNoPhase, kChanged));
    EXPECT_EQ(c->mbounds->top(), top);
}

TEST(ScrollingGestures, SwipeScalesAndNegatesTheSystemDeltas) {
    struct Case {
        bool precise;
        double zoom;
        double dx, dy;  // what the scrolling layer receives for deltas (1, 1)
        int lines = 3;  // the desktop's wheel lines a notch
        std::int64_t contentHeight = 450;
    };
    // A notch counts the desktop's lines of 16 points on either axis,
    // whatever the content's size; pixels count as themselves.
    const std::vector<Case> cases{{false, 1, -48, -48},        {false, 1, -48, -48, 3, 50000},
                                  {false, 1, -80, -80, 5},     {false, 0.5, -24, -24},
                                  {true, 1, -1, -1},           {true, 0.5, -0.5, -0.5},
                                  {true, 2, -1, -1},           {true, 1, -1, -1, 3, 50000}};
    // The number of wheel lines belongs to the whole application, so it is saved here and put back
    // after the loop. The loop uses EXPECT and not ASSERT, since an early return would leave the
    // changed value to later tests.
    const int desktopLines = QApplication::wheelScrollLines();
    for (const Case& k : cases) {
        QApplication::setWheelScrollLines(k.lines);
        auto c = OpenCanvas(100, 100, 3000, k.contentHeight);
        c->setZoom(k.zoom);
        double gotX = 0, gotY = 0;
        // This layer sees the deltas after the scaling and before the canvas uses them; returning
        // true keeps the canvas from scrolling.
        c->MouseWheelScrollingLayer = [&](double, double, double& dx, double& dy) {
            gotX = dx;
            gotY = dy;
            return true;
        };
        EXPECT_TRUE(c->SwipeGesture(
            {.x = 5, .y = 5, .scrollingDeltaX = 1, .scrollingDeltaY = 1, .hasPreciseScrollingDeltas = k.precise}));
        EXPECT_DOUBLE_EQ(gotX, k.dx) << k.precise << " " << k.zoom << " " << k.lines << " " << k.contentHeight;
        EXPECT_DOUBLE_EQ(gotY, k.dy) << k.precise << " " << k.zoom << " " << k.lines << " " << k.contentHeight;
    }
    QApplication::setWheelScrollLines(desktopLines);
}

TEST(ScrollingGestures, QtWheelEventsMapToPreciseDeltasNotchesAndPhases) {
    // With no pixel delta the angle is used. Qt counts 120 to a notch, so -240 is two notches in
    // the negative direction.
    auto notch = ZarvoScrollingCanvas::WheelFromQt(3, 4, QPoint(), QPoint(0, -240), Qt::NoScrollPhase);
    EXPECT_FALSE(notch.hasPreciseScrollingDeltas);
    EXPECT_DOUBLE_EQ(notch.scrollingDeltaY, -2);
    EXPECT_EQ(notch.phase + notch.momentumPhase, 0);
    EXPECT_EQ(notch.x, 3);
    EXPECT_EQ(notch.y, 4);

    // When both deltas are present, the pixels win and the angle of 56 and -72 is ignored.
    auto pixels = ZarvoScrollingCanvas::WheelFromQt(0, 0, QPoint(7, -9), QPoint(56, -72), Qt::ScrollUpdate);
    EXPECT_TRUE(pixels.hasPreciseScrollingDeltas);
    EXPECT_DOUBLE_EQ(pixels.scrollingDeltaX, 7);
    EXPECT_DOUBLE_EQ(pixels.scrollingDeltaY, -9);
    EXPECT_EQ(pixels.phase, 4);
    EXPECT_EQ(ZarvoScrollingCanvas::WheelFromQt(0, 0, QPoint(), QPoint(), Qt::ScrollBegin).phase, 1);
    EXPECT_EQ(ZarvoScrollingCanvas::WheelFromQt(0, 0, QPoint(), QPoint(), Qt::ScrollEnd).phase, 8);
    // Qt has a single phase for momentum; it goes to momentumPhase as a change, so DoScrollWheel
    // can tell a throw from a drag.
    EXPECT_EQ(ZarvoScrollingCanvas::WheelFromQt(0, 0, QPoint(), QPoint(), Qt::ScrollMomentum).momentumPhase, 4);
}

}  // namespace
