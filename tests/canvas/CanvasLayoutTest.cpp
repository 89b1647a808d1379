// The canvas's model: construction defaults, the size step and scroller-area
// layout, the content rectangle, scroll position, edge reports, wrap-around
// and the mapping between view points and content units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/ZarvoScrollerClass.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "CanvasTesting.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "support/ZarvoGeometry.h"

using ZarvoGeometry::DoubleRect;

namespace {

// Checks the numbers a scrolling canvas keeps by driving it one step at a time and reading back
// its rectangles, its offsets and the events it raised. The subclass opens up inherited members
// and writes raised events to a log. The fixture opens such a canvas at a chosen view size under a
// virtual scheduler, gives it content, returns it to the origin and empties the log. Tests then
// change zoom, bounds or sizes, in places straight on the members to bypass the setters. Setup and
// test share the log, so it must be cleared before the step being measured.
class ModelCanvas : public ZarvoScrollingCanvas {
public:
    using ZarvoScrollingCanvas::AdjustBounds;
    using ZarvoScrollingCanvas::Event_Paint;
    using ZarvoScrollingCanvas::HScrollerIsVisible;
    using ZarvoScrollingCanvas::lZoom;
    using ZarvoScrollingCanvas::mbounds;
    using ZarvoScrollingCanvas::mScrollerBounds;
    using ZarvoScrollingCanvas::PostResizeTimer;
    using ZarvoScrollingCanvas::VScrollerIsVisible;

    std::vector<std::string> log;

    ModelCanvas() {
        // The handlers append in the order they are called, so comparing the whole log checks
        // order and count as well as presence.
        Resizing = [this] { log.push_back("Resizing"); };
        Resized = [this] { log.push_back("Resized"); };
        Scrolled = [this] { log.push_back("Scrolled"); };
        ScrollingLayerSizeChanged = [this] { log.push_back("SizeChanged"); };
        ScrollPastX = [this](bool left) { log.push_back(left ? "PastX left" : "PastX right"); };
        ScrollPastY = [this](bool top) { log.push_back(top ? "PastY top" : "PastY bottom"); };
    }

    // Passes the whole picture as the one area to paint. The picture's size is what the canvas
    // takes as its new view size.
    void PaintAt(int width, int height) {
        fw::Picture picture(width, height);
        auto g = picture.Graphics();
        Event_Paint(*g, {fw::Rect(0, 0, width, height)});
    }

    // Makes a new Size object on each call, so a repeated size reaches the canvas as a different
    // object with equal numbers.
    void SetContent(std::int64_t width, std::int64_t height) {
        setScrollingLayerSize(std::make_shared<fw::Size>(width, height));
    }
};

struct CanvasFixture : ::testing::Test {
    // Declared before the canvas, so it exists first and is destroyed after the fixture lets go of
    // the canvas.
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<ModelCanvas> canvas;

    // A canvas opened in a window and painted at viewW x viewH; scroll bars
    // that hide themselves unless `barsTakeRoom`.
    void OpenAt(int viewW, int viewH, bool barsTakeRoom = false) {
        auto host = std::make_shared<canvas_testing::FakeNativeHost>();
        // Set before OpenCanvas, because opening also paints and so already uses the host.
        host->transient = !barsTakeRoom;
        canvas = canvas_testing::OpenCanvas<ModelCanvas>(viewW, viewH, host);
    }

    // An open canvas of the given view size showing content of the given size.
    void Open(int viewW, int viewH, std::int64_t contentW, std::int64_t contentH, bool barsTakeRoom = false) {
        OpenAt(viewW, viewH, barsTakeRoom);
        canvas->SetContent(contentW, contentH);
        // Content set after the first paint keeps the place the layout gave the
        // default 100 x 100 content; start from the origin.
        canvas->setScrollPositionX(0);
        canvas->setScrollPositionY(0);
        // Drops the events raised by opening, sizing and scrolling to the origin, so a test sees
        // just its own.
        canvas->log.clear();
    }
};

}  // namespace

TEST(CanvasConstruction, HasTheDocumentedDefaults) {
    fw::ScopedVirtualScheduler clock;
    auto c = std::make_shared<ZarvoScrollingCanvas>();
    EXPECT_EQ(c->Width(), 0);
    EXPECT_EQ(c->Height(), 0);
    EXPECT_EQ(c->ScrollBarSize(), 10);
    EXPECT_EQ(c->ScrollbarBorderSize(), 1);
    EXPECT_TRUE(c->AutoHideScrollers());
    EXPECT_FALSE(c->Bordered());
    EXPECT_FALSE(c->ScrollerOnLeft());
    EXPECT_EQ(c->ScrollbarColor(), fw::Color::FromPacked(0x555555));
    EXPECT_EQ(c->ScrollbarBorderColor(), fw::Color::FromPacked(0x000000));
    EXPECT_EQ(c->renderMode(), 1);
    EXPECT_EQ(c->Zoom(), 1);
    EXPECT_EQ(c->ScrollingLayerWidth(), 100);
    EXPECT_EQ(c->ScrollingLayerHeight(), 100);
    const DoubleRect& b = *c->scrollBounds();
    EXPECT_EQ(std::vector<double>({b.left(), b.top(), b.width(), b.height()}), std::vector<double>({0, 0, 100, 100}));
    // The bars are built 8 thick; ScrollBarSize reads 10 until it is set.
    EXPECT_EQ(c->ScrollV->Size(), 8);
    // This is the value the getter already reports. A setter that returned early on an equal value
    // would leave the bars at 8.
    c->setScrollBarSize(10);
    EXPECT_EQ(c->ScrollV->Size(), 10);
    EXPECT_EQ(c->ScrollH->Size(), 10);
}

TEST(CanvasConstruction, ContentSizeBeforeOpeningIsIgnored) {
    fw::ScopedVirtualScheduler clock;
    auto c = std::make_shared<ModelCanvas>();
    c->SetContent(500, 500);
    EXPECT_EQ(c->ScrollingLayerWidth(), 100);
    EXPECT_EQ(c->trueLeft(), 0);
}

TEST_F(CanvasFixture, SizeStepRunsOnlyWhenThePaintSizeChanges) {
    OpenAt(300, 200);
    // Reading empties the log, so each call tells what happened since the one before. Other
    // events, such as Scrolled, are dropped.
    auto sizeEvents = [&] {
        std::vector<std::string> out;
        for (const auto& line : canvas->log)
            if (line == "Resizing" || line == "Resized") out.push_back(line);
        canvas->log.clear();
        return out;
    };
    canvas->log.clear();
    canvas->PaintAt(400, 300);
    EXPECT_EQ(sizeEvents(), (std::vector<std::string>{"Resizing", "Resized"}));
    EXPECT_EQ(canvas->Width(), 400);
    // The clock is not advanced in this test, so the timer is seen as the paint left it.
    EXPECT_EQ(canvas->PostResizeTimer->Mode(), 1);
    canvas->PaintAt(400, 300);
    EXPECT_TRUE(sizeEvents().empty());

    // A picture cannot be empty, so the zero-size rule is driven on the step itself.
    bool changed = true;
    EXPECT_FALSE(canvas->SizeStep(0, 300, changed));
    // The flag went in as true, so this shows that the step clears it when it refuses a size, not
    // merely that it leaves it alone.
    EXPECT_FALSE(changed);
    EXPECT_EQ(canvas->Width(), 400);
    canvas->PaintAt(401, 300);
    EXPECT_EQ(sizeEvents(), (std::vector<std::string>{"Resizing", "Resized"}));
}

TEST_F(CanvasFixture, ScrollPositionIsHeldInsideTheRange) {
    Open(400, 300, 1000, 800);
    // The range is content less view: 1000 - 400 = 600 across and 800 - 300 = 500 down. So 700 is
    // cut to 600, -50 is raised to 0, and 123.7 loses its fraction.
    struct Case {
        double set, expect;
    } cases[] = {{700, 600}, {-50, 0}, {123.7, 123}, {600, 600}};
    for (auto [set, expect] : cases) {
        canvas->setScrollPositionX(set);
        EXPECT_EQ(canvas->ScrollPositionX(), expect) << set;
        // The left edge is the negated position. For 0 this compares with -0.0, which equals 0.
        EXPECT_EQ(canvas->scrollBounds()->left(), -expect) << set;
    }
    EXPECT_EQ(canvas->MaxXOffset(), 600);
    EXPECT_EQ(canvas->MaxYOffset(), 500);

    // Setting the same position again neither scrolls nor reports.
    canvas->log.clear();
    // Relies on the last row of the table having left the position at 600.
    canvas->setScrollPositionX(600);
    EXPECT_TRUE(canvas->log.empty());
}

TEST_F(CanvasFixture, NarrowContentIgnoresPositionsAndExactFitEndsAtZero) {
    Open(400, 300, 300, 800);
    // Read, not assumed to be 0: the layout placed this narrow content, and the fixture's return
    // to the origin is ignored for it.
    const double before = canvas->scrollBounds()->left();
    canvas->setScrollPositionX(50);
    EXPECT_EQ(canvas->scrollBounds()->left(), before);
    EXPECT_TRUE(canvas->log.empty());
    // At an exact fit the range is 400 - 400 = 0, so the position is accepted but held to 0.
    canvas->SetContent(400, 800);
    canvas->setScrollPositionX(50);
    EXPECT_EQ(canvas->ScrollPositionX(), 0);
}

TEST_F(CanvasFixture, ScrollRangesTruncateHorizontallyAndRoundUpVertically) {
    OpenAt(100, 100);
    // Must come before the content size, whose layout uses the zoom: 101 x 1.5 = 151.5, widened to
    // 152, and 152 - 100 leaves a range of 52.
    canvas->lZoom = 1.5;
    canvas->SetContent(101, 101);
    // The layout widens the rectangle to whole points...
    EXPECT_EQ(canvas->scrollBounds()->width(), 152);
    EXPECT_EQ(canvas->MaxXOffset(), 52);
    // ...and a fractional rectangle gives the two rounding rules.
    canvas->setScrollBounds(std::make_shared<DoubleRect>(0, 0, 151.5, 151.5));
    // Here 151.5 - 100 = 51.5, which becomes 51 across and 52 down.
    EXPECT_EQ(canvas->MaxXOffset(), 51);
    EXPECT_EQ(canvas->MaxYOffset(), 52);
}

TEST_F(CanvasFixture, EdgeReportsOncePerEpisode) {
    Open(400, 300, 1000, 800);
    // Works on a clone, because moving the stored rectangle itself would not count as a scroll.
    auto assignLeft = [&](double left) {
        auto r = canvas->scrollBounds()->Clone();
        r->setLeft(left);
        canvas->setScrollBounds(r);
    };
    assignLeft(20);
    assignLeft(10);
    // Both 20 and 10 leave a gap at the left of the view, but the second continues the same
    // episode. Counting ignores the Scrolled entries in between.
    EXPECT_EQ(std::count(canvas->log.begin(), canvas->log.end(), "PastX left"), 1);
    canvas->log.clear();
    assignLeft(-100);  // covers the view: the episode ends silently
    assignLeft(-700);  // right edge at 300
    EXPECT_EQ(canvas->log, (std::vector<std::string>{"Scrolled", "Scrolled", "PastX right"}));
    canvas->log.clear();
    // A right edge at 399.6 rounds up to 400, which is not inside the view.
    assignLeft(-100);
    // The step back to -100 ended the earlier right-edge episode, so a count of zero comes from
    // the rounding and not from a report already made.
    assignLeft(-600.4);
    EXPECT_EQ(std::count(canvas->log.begin(), canvas->log.end(), "PastX right"), 0);
}

TEST_F(CanvasFixture, AssigningTheStoredRectangleBackTruncatesButDoesNotScroll) {
    Open(400, 300, 1000, 800);
    // A reference to the canvas's own pointer, so the assignment below hands the canvas the very
    // object it holds, already moved to -12.7. Truncation towards zero gives -12, and no Scrolled
    // is raised.
    auto& stored = canvas->scrollBounds();
    stored->setLeft(-12.7);
    canvas->setScrollBounds(stored);
    EXPECT_EQ(canvas->scrollBounds()->left(), -12);
    EXPECT_TRUE(canvas->log.empty());
    EXPECT_THROW(canvas->setScrollBounds(nullptr), fw::NilObjectException);
}

TEST_F(CanvasFixture, ContentSizeChangesReportOnlyRealChanges) {
    Open(400, 300, 1000, 800);
    canvas->SetContent(1000, 800);  // a new object of the same size
    EXPECT_TRUE(canvas->log.empty());
    canvas->SetContent(1200, 800);
    EXPECT_EQ(canvas->log, (std::vector<std::string>{"SizeChanged"}));
    canvas->log.clear();
    // Zero and negative widths are refused, and 1200 is the current width, so none of the three is
    // a change.
    for (std::int64_t n : {0, -5, 1200}) canvas->setScrollingLayerWidth(n);
    EXPECT_TRUE(canvas->log.empty());
    // Holds on to the old Size. If the setter wrote into it, this pointer would read 900 as well.
    auto before = canvas->ScrollingLayerSize();
    canvas->setScrollingLayerWidth(900);
    EXPECT_NE(canvas->ScrollingLayerSize(), before);  // replaced, never changed in place
    EXPECT_EQ(before->Width, 1200);
}

TEST_F(CanvasFixture, WrapAroundBringsTheContentBackOneWidthAtATime) {
    Open(400, 300, 1000, 800);
    canvas->WrapAroundMode = 1;
    // With a view of 400 and content of 1000, 450 lies past the view's right edge and moves back
    // to 450 - 1000 = -550. At -300 the content reaches 700 and covers the view, so the answer is
    // false. At 100 it stays put but leaves a gap on the left, so the answer is true.
    struct Case {
        double left;
        double after;
        bool copy;
    } cases[] = {{450, -550, true}, {-700, 400, true}, {-300, -300, false}, {100, 100, true}};
    for (auto c : cases) {
        // Written straight to the member, so that the wrap rule alone acts on the value, without
        // the setter's truncation or events.
        canvas->mbounds->setLeft(c.left);
        // The call moves the rectangle as well as answering, so it has to run before the left edge
        // is read.
        EXPECT_EQ(canvas->CheckWrapHoriz(), c.copy) << c.left;
        EXPECT_EQ(canvas->mbounds->left(), c.after) << c.left;
    }
    // Positions are not held while wrapping; the rule brings them back.
    canvas->mbounds->setLeft(0);
    canvas->setScrollPositionX(1500);
    EXPECT_EQ(canvas->mbounds->left(), -1500);
    canvas->CheckWrapHoriz();
    EXPECT_EQ(canvas->mbounds->left(), 400);

    // Content narrower than the view, 300 against 400, does not wrap even with the mode on.
    canvas->SetContent(300, 800);
    EXPECT_FALSE(canvas->CheckWrapHoriz());
}

TEST(CanvasRounding, RoundFromAndToZero) {
    EXPECT_EQ(ZarvoScrollingCanvas::RoundFromZero(2.1), 3);
    // Away from zero means the next whole number outwards, not the nearest: 2.1 gives 3 and -2.5
    // gives -3.
    EXPECT_EQ(ZarvoScrollingCanvas::RoundFromZero(-2.5), -3);
    EXPECT_EQ(ZarvoScrollingCanvas::RoundFromZero(0), 0);
    EXPECT_EQ(ZarvoScrollingCanvas::RoundToZero(2.7), 2);
    EXPECT_EQ(ZarvoScrollingCanvas::RoundToZero(-2.7), -2);
}

TEST_F(CanvasFixture, PointsRoundToNearestAndRectanglesOutwards) {
    Open(400, 300, 1000, 800);
    // From the view, the scroll is added before dividing by the zoom: (12 + 30) / 2 = 21. To the
    // view, it is taken off after multiplying: 20 x 2 - 30 = 10. The last row shows rounding to
    // nearest: 10 / 3 gives 3 and 11 / 3 gives 4.
    struct PointCase {
        double zoom, sx, sy;
        fw::Point in;
        bool fromView;
        fw::Point out;
    } points[] = {
        {1, 100, 40, {10, 10}, true, {110, 50}},
        {1, 100, 40, {110, 50}, false, {10, 10}},
        {2, 30, 0, {12, 6}, true, {21, 3}},
        {2, 30, 0, {20, 2}, false, {10, 4}},
        {3, 0, 0, {10, 11}, true, {3, 4}},
    };
    for (const auto& c : points) {
        canvas->lZoom = c.zoom;
        canvas->mbounds->setLeft(-c.sx);
        canvas->mbounds->setTop(-c.sy);
        fw::Point got = c.fromView ? canvas->TranslatePointFromView(c.in) : canvas->TranslatePointToView(c.in);
        EXPECT_EQ(got, c.out) << c.zoom << " " << c.in;
    }
    // The edges are rounded, not the width, so the result covers the whole input. At zoom 2, edges
    // 10 and 15 become 5 and 7.5, widened to 8, hence width 3. At zoom 0.5, edges 3 and 8 become
    // 1.5, lowered to 1, and 4, again width 3.
    struct RectCase {
        double zoom, sx, sy;
        fw::Rect in;
        bool fromView;
        fw::Rect out;
    } rects[] = {
        {2, 0, 0, {10, 10, 5, 5}, true, {5, 5, 3, 3}},
        {0.5, 0, 0, {3, 3, 5, 5}, false, {1, 1, 3, 3}},
        {1, 100, 40, {100, 40, 50, 20}, false, {0, 0, 50, 20}},
    };
    for (const auto& c : rects) {
        canvas->lZoom = c.zoom;
        canvas->mbounds->setLeft(-c.sx);
        canvas->mbounds->setTop(-c.sy);
        fw::Rect got = c.fromView ? canvas->TranslateRectFromView(c.in) : canvas->TranslateRectToView(c.in);
        EXPECT_EQ(got, c.out) << c.zoom << " " << c.in;
    }
}

TEST_F(CanvasFixture, LayoutPlacesNarrowContentByAlignmentAndHugsTheScrollerArea) {
    // Drawn bars that take room: the vertical bar shows for content taller than the view.
    struct Case {
        // The bar takes 10 plus a border of 1 on both sides, so 200 - 12 = 188 is left for content
        // 50 wide. The spare 138 puts it at 0 for alignment 1, at 69 for 0 and 2, and at 138 for
        // 3. The area starts at the content and is 50 + 12 = 62 wide.
        std::int64_t alignment;
        double left;
        std::int64_t areaLeft, areaWidth;
    } cases[] = {{0, 69, 69, 62}, {2, 69, 69, 62}, {1, 0, 0, 62}, {3, 138, 138, 62}};
    Open(200, 100, 50, 1000, true);
    canvas->setScrollBarSize(10);
    for (auto c : cases) {
        canvas->AlignmentHorizonal = c.alignment;
        canvas->AdjustBounds(nullptr);
        // Stops the test here, since the expected numbers hold only while the bar takes its 12.
        ASSERT_TRUE(canvas->VScrollerIsVisible());
        EXPECT_EQ(canvas->scrollBounds()->left(), c.left) << c.alignment;
        EXPECT_EQ(canvas->mScrollerBounds.Left, c.areaLeft) << c.alignment;
        EXPECT_EQ(canvas->mScrollerBounds.Width, c.areaWidth) << c.alignment;
    }
}

TEST_F(CanvasFixture, AdjustScrollerBoundsHandlerShapesTheStoredArea) {
    Open(400, 300, 1000, 800);
    // The handler gets the area by reference, and what it leaves there is what the layout stores:
    // top 0 becomes 20.
    canvas->AdjustScrollerBounds = [](fw::Rect& area) { area.Top += 20; };
    canvas->AdjustBounds(nullptr);
    EXPECT_EQ(canvas->mScrollerBounds.Top, 20);
}

TEST_F(CanvasFixture, AutoHidingBarsTakeNoRoom) {
    Open(400, 300, 1000, 800);
    EXPECT_TRUE(canvas->AutoHideScrollers());
    EXPECT_EQ(canvas->ScrollbarSpace(), 0);
    EXPECT_FALSE(canvas->HScrollerIsVisible());
    EXPECT_FALSE(canvas->VScrollerIsVisible());
    canvas->setAutoHideScrollers(false);
    // The default thickness of 10 plus a border of 1 on both sides.
    EXPECT_EQ(canvas->ScrollbarSpace(), 12);
}

TEST_F(CanvasFixture, ViewAreasAndContentPointerPosition) {
    Open(400, 300, 1000, 800);
    canvas->setScrollPositionX(100);
    auto visible = canvas->ViewableScrollingArea();
    // The area is measured from the view's corner, so its left edge stays 0 though the content is
    // scrolled by 100.
    EXPECT_EQ(visible->left(), 0);
    EXPECT_EQ(visible->width(), 401);  // the intersection's +1
    canvas->FeedPointer(10, 20, false);
    // The pointer is given in view points and read in content units: 10 + 100 = 110 across, while
    // the unscrolled vertical axis keeps 20.
    EXPECT_EQ(canvas->MousePositionX(), 110);
    EXPECT_EQ(canvas->MousePositionY(), 20);
}
