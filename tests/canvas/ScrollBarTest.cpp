// The drawn scroll bar: layout and mapping as the bar sees the canvas,
// drawing the knob, fading and its answers to the mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <memory>
#include <vector>

#include "canvas/ZarvoScrollerClass.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

namespace {

class BarCanvas : public ZarvoScrollingCanvas {
public:
    using ZarvoScrollingCanvas::mScrollerBounds;

    int pageUps = 0, pageDowns = 0, pageLefts = 0, pageRights = 0;
    void PageUp() override { ++pageUps; }
    void PageDown() override { ++pageDowns; }
    void PageLeft() override { ++pageLefts; }
    void PageRight() override { ++pageRights; }
};

struct Setup {
    std::int64_t viewW = 400, viewH = 300;
    std::int64_t contentW = 1000, contentH = 1000;
    bool autoHide = false;
};

// An open canvas of the given view size and content size, laid out as the
// application's lists are (content at the top left; drawn bars 10 points
// thick, bordered).
std::shared_ptr<BarCanvas> OpenCanvas(const Setup& s) {
    auto c = std::make_shared<BarCanvas>();
    c->AlignmentHorizonal = 1;
    c->AlignmentVertical = 1;
    c->handle_openEvent();
    c->setAutoHideScrollers(s.autoHide);
    c->setScrollBarSize(10);
    c->setScrollBarsHaveBorder(true);
    bool changed = false;
    c->SizeStep(s.viewW, s.viewH, changed);
    c->setScrollingLayerSize(std::make_shared<fw::Size>(s.contentW, s.contentH));
    c->AdjustBounds(nullptr);
    return c;
}

// Records the bar's repaint requests.
std::shared_ptr<std::vector<ZarvoGeometry::DoubleRect>> RecordRefreshes(ZarvoScrollerClass& bar) {
    auto areas = std::make_shared<std::vector<ZarvoGeometry::DoubleRect>>();
    bar.Refresh = [areas](const ZarvoGeometry::DoubleRect& r) { areas->push_back(r); };
    return areas;
}

}  // namespace

TEST(ScrollBarLayout, KnobLengthScaleAndTrackFollowTheOverflow) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        std::int64_t viewH, contentH;
        double maximum;
        std::int64_t knob;
        double scale;
    };
    // Scroller area 300 high with the horizontal bar present: 290 points to
    // travel, a minimum knob of 50.
    const std::vector<Case> cases = {
        {300, 300, 0, 290, 1},            // no overflow: the knob fills the range
        {300, 400, 100, 190, 1},          // shrinks point for point
        {300, 1000, 700, 50, 700.0 / 240},  // minimum knob, scaled travel
        {70, 1000, 930, 30, 930.0 / 30},    // a 60-point range: minimum knob 30
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.contentH);
        auto c = OpenCanvas({400, k.viewH, 1000, k.contentH});
        ZarvoScrollerClass& v = *c->ScrollV;
        EXPECT_TRUE(v.HasCounterpart);
        EXPECT_DOUBLE_EQ(v.Maximum(), k.maximum);
        EXPECT_EQ(v.Scrollength(), k.knob);
        EXPECT_DOUBLE_EQ(v.Scale, k.scale);
        EXPECT_EQ(v.Width(), 10);
        // Right edge one border width inside the scroller area.
        EXPECT_DOUBLE_EQ(v.Left(), 400 - 10 - 1);
        ASSERT_TRUE(v.TrackBounds);
        EXPECT_DOUBLE_EQ(v.TrackBounds->top(), 0);
        EXPECT_DOUBLE_EQ(v.TrackBounds->height(), static_cast<double>(k.viewH - 8));
        EXPECT_EQ(*v.Bounds, ZarvoGeometry::DoubleRect(v.Left(), v.Top(), 10, static_cast<double>(k.knob)));
    }
}

TEST(ScrollBarLayout, HorizontalRangeIsOnePointShorterAndItsTrackKeepsFullWidth) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000});
    ZarvoScrollerClass& h = *c->ScrollH;
    ZarvoScrollerClass& v = *c->ScrollV;
    EXPECT_DOUBLE_EQ(v.Maximum(), 700);
    EXPECT_DOUBLE_EQ(h.Maximum(), 599);
    EXPECT_EQ(h.AvailableRange(), 390);
    EXPECT_DOUBLE_EQ(h.Scale, 599.0 / 340);
    EXPECT_DOUBLE_EQ(h.Top(), 300 - 10);
    ASSERT_TRUE(h.TrackBounds);
    EXPECT_DOUBLE_EQ(h.TrackBounds->left(), 0);
    EXPECT_DOUBLE_EQ(h.TrackBounds->width(), 400);
}

TEST(ScrollBarLayout, VerticalBarOnTheLeftSitsOnePointIn) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000});
    c->setScrollerOnLeft(true);
    c->AdjustBounds(nullptr);
    EXPECT_DOUBLE_EQ(c->ScrollV->Left(), 1);
}

TEST(ScrollBarLayout, KnobFollowsTheScrollPosition) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 400});
    ZarvoScrollerClass& v = *c->ScrollV;
    c->setScrollPositionY(60);
    EXPECT_DOUBLE_EQ(v.Top(), 60);  // Scale 1: one point per point
    auto tall = OpenCanvas({400, 300, 1000, 1000});
    tall->setScrollPositionY(700);
    ZarvoScrollerClass& t = *tall->ScrollV;
    // At the end of the content the knob's end meets the end of the range.
    EXPECT_DOUBLE_EQ(t.Top() + static_cast<double>(t.Height()), 290);
}

TEST(ScrollBarLayout, SizeRelaysOutOnlyWhenChanged) {
    fw::ScopedVirtualScheduler clock;
    auto c = std::make_shared<BarCanvas>();
    EXPECT_EQ(c->ScrollV->Width(), 8);  // a new canvas's bars are 8 thick
    EXPECT_EQ(c->ScrollH->Height(), 8);
    c->setScrollBarSize(10);
    EXPECT_EQ(c->ScrollV->Width(), 10);
    EXPECT_EQ(c->ScrollH->Height(), 10);
}

TEST(ScrollBarValue, ContentOffsetNeverPassesMaximum) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000});
    ZarvoScrollerClass& v = *c->ScrollV;
    const double travel = 240;  // 290 - the 50-point knob
    v.setValue(v.Maximum());
    EXPECT_DOUBLE_EQ(v.Value(), travel);
    EXPECT_DOUBLE_EQ(c->ScrollPositionY(), 700);
    v.setValue(-20);
    EXPECT_DOUBLE_EQ(v.Value(), 0);
    EXPECT_DOUBLE_EQ(c->ScrollPositionY(), 0);

    // A knob dragged to the end, then a shorter view: the travel left is
    // shorter, and the layout brings the knob back to its end.
    v.setValue(travel);
    bool changed = false;
    c->SizeStep(400, 200, changed);
    EXPECT_LE(v.Value() * v.Scale, v.Maximum() + 1e-9);
    EXPECT_DOUBLE_EQ(v.Value(), 140);
    EXPECT_DOUBLE_EQ(c->ScrollPositionY(), v.Maximum());
}

TEST(ScrollBarValue, AssigningTheCurrentPositionDoesNotReassignTheContentRectangle) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 400});
    ZarvoScrollerClass& v = *c->ScrollV;
    v.setValue(30);
    const auto before = c->scrollBounds();
    int scrolled = 0;
    c->Scrolled = [&] { ++scrolled; };
    v.setValue(30);
    EXPECT_EQ(c->scrollBounds(), before);
    EXPECT_EQ(scrolled, 0);
}

TEST(ScrollBarRefresh, RequestsTheStripGrownByTheBorder) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000});
    ZarvoScrollerClass& v = *c->ScrollV;
    auto areas = RecordRefreshes(v);
    v.doRefresh();
    ASSERT_EQ(areas->size(), 1u);
    // Track 389, 0, 10 x 292; border 1.
    EXPECT_EQ(areas->front(), ZarvoGeometry::DoubleRect(387, -2, 18, 300));
}

TEST(ScrollBarDrawing, KnobIsAPillAtItsOpacity) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000});
    ZarvoScrollerClass& v = *c->ScrollV;
    c->setScrollPositionY(350);
    v.setFillColor(fw::Color::RGB(255, 0, 0));
    v.setHasBorder(false);
    v.setOpacity(80);
    auto picture = fw::Picture::Create(400, 300);
    auto g = picture->Graphics();
    v.DrawInto(*g, 0, 300);
    const int top = static_cast<int>(v.Top());
    // The middle of the knob: the fill at alpha 0.64.
    const fw::Color mid = picture->Pixel(394, top + 25);
    EXPECT_EQ(mid.Red(), 255);
    EXPECT_EQ(mid.Green(), 0);
    EXPECT_NEAR(255 - mid.Alpha(), 163, 2);
    // The rounded corners leave the rectangle's corners clear.
    EXPECT_EQ(picture->Pixel(389, top).Alpha(), 255);
    EXPECT_EQ(picture->Pixel(398, top + 49).Alpha(), 255);
    // Beside the knob nothing is drawn.
    EXPECT_EQ(picture->Pixel(385, top + 25).Alpha(), 255);

    // While dragged the knob is drawn at full alpha factor (0.8).
    auto dragged = fw::Picture::Create(400, 300);
    v.Dragging = true;
    v.DrawInto(*dragged->Graphics(), 0, 300);
    EXPECT_NEAR(255 - dragged->Pixel(394, top + 25).Alpha(), 204, 2);
}

TEST(ScrollBarDrawing, KnobBeyondTheViewIsClippedButAtLeastTwentyLong) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000});
    ZarvoScrollerClass& v = *c->ScrollV;
    v.setOpacity(80);
    v.setHasBorder(true);
    struct Case {
        double top;
        std::int64_t length;
        std::vector<double> pill;
    };
    const std::vector<Case> cases = {
        {100, 50, {389, 100, 10, 50}},
        {280, 50, {389, 280, 10, 20}},   // runs off the bottom: clipped, kept 20 long
        {295, 50, {389, 280, 10, 20}},   // almost gone: still 20, inside the view
        {-30, 50, {389, 0, 10, 20}},     // above the top: clipped to the view
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.top);
        v.setTop(k.top);
        v.setHeight(k.length);
        fw::RecordingGraphics g(400, 300);
        v.DrawInto(g, 0, 300);
        std::vector<std::string> lines = g.Lines("FillPill");
        ASSERT_EQ(lines.size(), 1u);
        char expected[96];
        std::snprintf(expected, sizeof expected, "FillPill %g %g %g %g", k.pill[0], k.pill[1], k.pill[2],
                      k.pill[3]);
        EXPECT_EQ(lines[0], expected);
        EXPECT_EQ(g.Lines("StrokePill").size(), 1u);
    }
}

// ---- fading ----

TEST(ScrollBarFade, FadesInAfterTwentyThenStepsEveryTenAndOutAfterTwoHundredFifty) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000, /*autoHide=*/true});
    ZarvoScrollerClass& v = *c->ScrollV;
    ASSERT_TRUE(v.Visible());
    EXPECT_EQ(v.Opacity(), 0);
    EXPECT_DOUBLE_EQ(v.VisibleTimer->Period(), 20);
    clock.AdvanceMs(19);
    EXPECT_EQ(v.Opacity(), 0);
    clock.AdvanceMs(1);
    EXPECT_EQ(v.Opacity(), 10);
    EXPECT_DOUBLE_EQ(v.VisibleTimer->Period(), 10);
    clock.AdvanceMs(10);
    EXPECT_EQ(v.Opacity(), 20);
    clock.AdvanceMs(50);
    EXPECT_EQ(v.Opacity(), 70);
    clock.AdvanceMs(10);
    EXPECT_EQ(v.Opacity(), 80);
    clock.AdvanceMs(10);
    EXPECT_EQ(v.Opacity(), 80);
    EXPECT_EQ(v.VisibleTimer->Mode(), 0);  // shown: the timer stops

    v.Hide(false);
    EXPECT_FALSE(v.Visible());
    EXPECT_DOUBLE_EQ(v.VisibleTimer->Period(), 250);
    clock.AdvanceMs(249);
    EXPECT_EQ(v.Opacity(), 80);
    clock.AdvanceMs(1);
    EXPECT_EQ(v.Opacity(), 70);  // the first step after the wait moves one unit of 10
    clock.AdvanceMs(70);
    EXPECT_EQ(v.Opacity(), 0);
    clock.AdvanceMs(10);
    EXPECT_EQ(v.VisibleTimer->Mode(), 0);
}

TEST(ScrollBarFade, StepsScaleWithTheTimeSinceTheLastStep) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000, true});
    ZarvoScrollerClass& v = *c->ScrollV;
    clock.AdvanceMs(30);
    ASSERT_EQ(v.Opacity(), 20);
    v.LastMS = fw::Microseconds() - 25'000;  // a tick 25 ms late
    v.AnimateVisible(v.VisibleTimer.get());
    EXPECT_EQ(v.Opacity(), 45);
    // Overshooting is drawn once and settled by the next step.
    v.setOpacity(75);
    v.LastMS = fw::Microseconds() - 12'000;
    v.AnimateVisible(v.VisibleTimer.get());
    EXPECT_EQ(v.Opacity(), 87);
    v.AnimateVisible(v.VisibleTimer.get());
    EXPECT_EQ(v.Opacity(), 80);
    EXPECT_EQ(v.VisibleTimer->Mode(), 0);
}

TEST(ScrollBarFade, WithoutAutoHideABarWithARangeIsFullAtOnce) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000, false});
    ZarvoScrollerClass& v = *c->ScrollV;
    EXPECT_EQ(v.Opacity(), 80);
    v.Hide(false);
    v.Hide(true);
    EXPECT_EQ(v.Opacity(), 80);
    clock.AdvanceMs(500);
    EXPECT_EQ(v.Opacity(), 80);
    // Switched off for its orientation (the lists' horizontal bar): never shown.
    EXPECT_EQ(c->ScrollH->Opacity(), 80);
    auto lists = std::make_shared<BarCanvas>();
    lists->handle_openEvent();
    lists->ScrollBarHorizontal = false;
    lists->setAutoHideScrollers(false);
    bool changed = false;
    lists->SizeStep(400, 300, changed);
    lists->setScrollingLayerSize(std::make_shared<fw::Size>(1000, 1000));
    EXPECT_EQ(lists->ScrollH->Opacity(), 0);
    EXPECT_EQ(lists->ScrollV->Opacity(), 80);
}

// A fade whose step finds the bar at the opacity it goes to ends without a
// repaint: a shown bar asked to hide and show again before its wait ended,
// and a hidden one asked to hide again; a step that moves the opacity asks
// for its repaint.
TEST(ScrollBarFade, AStepThatFindsTheBarWhereItGoesAsksForNoRepaint) {
    const struct {
        const char* name;
        bool autoHide;
        std::vector<bool> asked;  // setVisible's calls, in order
        std::int64_t opacity;     // where the bar ends
        bool repainted;
    } cases[] = {
        {"shown, hidden and shown again", false, {false, true}, 80, false},
        {"hidden at once, hidden again", true, {false}, 0, false},
        {"shown from hidden", true, {true}, 80, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fw::ScopedVirtualScheduler clock;
        auto canvas = OpenCanvas({400, 300, 1000, 1000, c.autoHide});
        ZarvoScrollerClass& v = *canvas->ScrollV;
        clock.AdvanceMs(500);
        if (c.autoHide) v.Hide(true);
        ASSERT_EQ(v.VisibleTimer->Mode(), 0);
        auto areas = RecordRefreshes(v);
        for (const bool visible : c.asked) v.setVisible(visible);
        ASSERT_NE(v.VisibleTimer->Mode(), 0) << "no fade was asked for";
        clock.AdvanceMs(500);
        EXPECT_EQ(v.Opacity(), c.opacity);
        EXPECT_EQ(v.VisibleTimer->Mode(), 0);
        EXPECT_EQ(!areas->empty(), c.repainted) << areas->size() << " repaints";
    }
}

TEST(ScrollBarFade, HideAtOnceKeepsVisibleSoOnlyAssigningVisibleFadesBackIn) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000, true});
    ZarvoScrollerClass& v = *c->ScrollV;
    clock.AdvanceMs(200);
    ASSERT_EQ(v.Opacity(), 80);
    v.Hide(true);
    EXPECT_EQ(v.Opacity(), 0);
    EXPECT_TRUE(v.Visible());
    v.Show(true);
    v.Show(false);
    EXPECT_EQ(v.Opacity(), 0);
    v.setVisible(true);
    clock.AdvanceMs(10);
    EXPECT_EQ(v.Opacity(), 10);
    // A hide that does not wait for the fade changes nothing while it runs;
    // neither does any hide while the knob is dragged.
    v.Hide(false);
    EXPECT_TRUE(v.Visible());
    v.Dragging = true;
    v.Hide(true);
    EXPECT_EQ(v.Opacity(), 10);
}

// ---- the mouse ----

TEST(ScrollBarMouse, PressBandEdgesAndNoRange) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000});
    ZarvoScrollerClass& v = *c->ScrollV;
    ZarvoScrollerClass& h = *c->ScrollH;
    // Vertical: Left 389, border 1 -> the band starts after 386.
    EXPECT_FALSE(v.MouseDown(386, 10));
    EXPECT_FALSE(v.Dragging);
    EXPECT_TRUE(v.MouseDown(387, 10));
    EXPECT_TRUE(v.Dragging);
    // Horizontal: Top 290 -> the band starts at 287 inclusive.
    EXPECT_FALSE(h.MouseDown(10, 286));
    EXPECT_TRUE(h.MouseDown(10, 287));

    auto small = OpenCanvas({400, 300, 300, 200});
    small->ScrollV->Dragging = true;
    EXPECT_FALSE(small->ScrollV->MouseDown(395, 10));
    EXPECT_FALSE(small->ScrollV->MouseMove(395, 10));
    EXPECT_TRUE(small->ScrollV->Dragging);  // nothing changed
}

TEST(ScrollBarMouse, PressBesideTheKnobPagesWithPageScrollAndIgnoresItsDrags) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000});
    ZarvoScrollerClass& v = *c->ScrollV;
    v.PageScroll = true;
    c->ScrollH->PageScroll = true;
    c->setScrollPositionY(350);
    ASSERT_GT(v.Top(), 50);
    EXPECT_TRUE(v.MouseDown(394, 5));
    EXPECT_EQ(c->pageUps, 1);
    EXPECT_TRUE(v.Dragging);
    const double before = c->ScrollPositionY();
    v.MouseDrag(394, 200);
    EXPECT_DOUBLE_EQ(c->ScrollPositionY(), before);
    EXPECT_TRUE(v.MouseDown(394, 295));
    EXPECT_EQ(c->pageDowns, 1);
    c->setScrollPositionX(300);
    ASSERT_GT(c->ScrollH->Left(), 5);
    EXPECT_TRUE(c->ScrollH->MouseDown(5, 295));
    EXPECT_EQ(c->pageLefts, 1);
}

TEST(ScrollBarMouse, JumpCentresTheKnobAndDraggingKeepsTheGrip) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000});
    ZarvoScrollerClass& v = *c->ScrollV;
    ASSERT_DOUBLE_EQ(v.Top(), 0);
    EXPECT_TRUE(v.MouseDown(394, 100));  // 100 points below the top of a 50-point knob
    EXPECT_DOUBLE_EQ(v.Value(), 75);
    EXPECT_DOUBLE_EQ(v.Top(), 75);
    EXPECT_EQ(v.MouseDownY, 25);
    EXPECT_DOUBLE_EQ(c->ScrollPositionY(), std::trunc(75 * 700.0 / 240));
    v.MouseDrag(394, 150);
    EXPECT_DOUBLE_EQ(v.Top(), 125);  // the pointer stays 25 points into the knob
    // Past the end of the track the knob stops where the content ends.
    v.MouseDrag(394, 1000);
    EXPECT_DOUBLE_EQ(v.Value(), 240);
    EXPECT_DOUBLE_EQ(c->ScrollPositionY(), 700);
    // A move with no button ends the press.
    v.MouseMove(394, 150);
    EXPECT_FALSE(v.Dragging);
}

TEST(ScrollBarMouse, HoverRevealsWithAutoHideAndRestoresTheCursor) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas({400, 300, 1000, 1000, true});
    ZarvoScrollerClass& v = *c->ScrollV;
    clock.AdvanceMs(200);
    v.Hide(false);
    clock.AdvanceMs(400);
    ASSERT_EQ(v.Opacity(), 0);
    ASSERT_FALSE(v.Visible());
    c->setMouseCursor(fw::MouseCursor::IBeam);
    EXPECT_TRUE(v.MouseMove(395, 10));
    EXPECT_EQ(v.Opacity(), 80);
    EXPECT_TRUE(v.Visible());
    EXPECT_EQ(c->MouseCursor(), fw::MouseCursor::Standard);
    EXPECT_FALSE(v.MouseMove(100, 10));
    EXPECT_EQ(c->MouseCursor(), fw::MouseCursor::IBeam);
    EXPECT_FALSE(v.Visible());
    clock.AdvanceMs(250);
    EXPECT_EQ(v.Opacity(), 70);

    // Without auto-hide a move only reports the band.
    auto plain = OpenCanvas({400, 300, 1000, 1000, false});
    plain->setMouseCursor(fw::MouseCursor::IBeam);
    EXPECT_TRUE(plain->ScrollV->MouseMove(395, 10));
    EXPECT_EQ(plain->MouseCursor(), fw::MouseCursor::IBeam);
}
