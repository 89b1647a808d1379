// Painting of the scrolling canvas: invalidation and its merge rules, the
// refresh tick, the compositor's order in direct and buffered painting, the
// cached layer buffers, the canvas's pictures, rendering, snapshots and
// printing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/CanvasPaintingBuffers.h"
#include "canvas/CanvasTesting.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "common/FrameworkTesting.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"
#include "support/ZarvoGeometry.h"

using ZarvoGeometry::DoubleRect;
using ZarvoGeometry::DoubleRectRef;

namespace {

std::string Str(const DoubleRect& r) {
    auto n = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    };
    return n(r.left()) + "," + n(r.top()) + "," + n(r.width()) + "," + n(r.height());
}

std::string Str(const fw::Rect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Width) + "," +
           std::to_string(r.Height);
}

std::vector<std::string> Strs(const std::vector<DoubleRectRef>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(Str(*r));
    return out;
}

using Strings = std::vector<std::string>;

const fw::Color kRed = fw::Color::RGB(255, 0, 0);
const fw::Color kGreen = fw::Color::RGB(0, 255, 0);
const fw::Color kBlue = fw::Color::RGB(0, 0, 255);

// The canvas with its painting state in reach, and the view areas the tick
// asks the widget to repaint recorded.
class Probe : public ZarvoScrollingCanvas {
public:
    using ZarvoScrollingCanvas::BGTileRect64;
    using ZarvoScrollingCanvas::InvalidRegions;
    using ZarvoScrollingCanvas::InvalidRegionsDrag;
    using ZarvoScrollingCanvas::InvalidRegionsScrolling;
    using ZarvoScrollingCanvas::InvalidRegionsStatic;
    using ZarvoScrollingCanvas::invalidateArea;
    using ZarvoScrollingCanvas::isVectorMode;
    using ZarvoScrollingCanvas::lZoom;
    using ZarvoScrollingCanvas::mbounds;
    using ZarvoScrollingCanvas::mFrameCount;
    using ZarvoScrollingCanvas::mZoom;
    using ZarvoScrollingCanvas::RefreshTimer;
    using ZarvoScrollingCanvas::RenderDrag;
    using ZarvoScrollingCanvas::RenderImage;
    using ZarvoScrollingCanvas::RenderOverlay;
    using ZarvoScrollingCanvas::ClipGraphics;
    using ZarvoScrollingCanvas::mBackgroundPattern;
    using ZarvoScrollingCanvas::mBackingScale;

    void MarkViewArea(const fw::Rect& area) override { marked.push_back(Str(area)); }
    void Paint(fw::Graphics& g, const std::vector<fw::Rect>& areas = {}) { Event_Paint(g, areas); }
    void Tick() { RefreshTimerRun(*RefreshTimer); }
    void PutContent(double left, double top, double width, double height) {
        mbounds = std::make_shared<DoubleRect>(left, top, width, height, 0);
    }

    Strings marked;
};

class CanvasPaintingTest : public testing_support::FrameworkTest {
protected:
    // An open canvas of the given view size (found by a first paint) showing
    // content of the given size from its top-left corner.
    std::shared_ptr<Probe> Open(int width, int height, std::int64_t contentW, std::int64_t contentH) {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 800, 600);
        auto c = std::make_shared<Probe>();
        c->AlignmentHorizonal = 1;
        c->AlignmentVertical = 1;
        c->Place(window, "Canvas", {0, 0, width, height});
        window->Open();
        c->RefreshTimer->setPeriod(1);
        c->setScrollingLayerSize(std::make_shared<fw::Size>(contentW, contentH));
        fw::RecordingGraphics first(width, height);
        c->Paint(first);
        c->Tick();
        c->marked.clear();
        return c;
    }

    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<fw::Window> window;
};

// ---- invalidation ----

TEST_F(CanvasPaintingTest, ViewAreasMergeInOneForwardPass) {
    auto c = Open(200, 100, 100, 100);
    c->InvalidRegions.clear();
    c->invalidateArea(DoubleRect(0, 0, 10, 10));
    c->invalidateArea(DoubleRect(10, 0, 10, 10));
    EXPECT_EQ(Strs(c->InvalidRegions), (Strings{"0,0,20,10"}));  // touching rectangles merge

    c->InvalidRegions.clear();
    c->invalidateArea(DoubleRect(0, 0, 10, 10));
    c->invalidateArea(DoubleRect(30, 0, 10, 10));
    c->invalidateArea(DoubleRect(5, 0, 30, 5));
    // B moved into A's place and was not compared with the grown rectangle.
    EXPECT_EQ(Strs(c->InvalidRegions), (Strings{"30,0,10,10", "0,0,35,10"}));
    EXPECT_EQ(c->RefreshTimer->Mode(), 1);
}

TEST_F(CanvasPaintingTest, LayerReportsGoToTheirListsByRenderMode) {
    auto c = Open(200, 200, 100, 100);
    c->setrenderMode(0);
    c->Tick();
    c->InvalidRegions.clear();

    c->RefreshRectScrollingLayer(10, 10, 5, 5);
    EXPECT_EQ(Strs(c->InvalidRegionsScrolling), (Strings{"10,10,8,8"}));
    EXPECT_TRUE(c->InvalidRegionsDrag.empty());
    c->InvalidRegionsScrolling.clear();
    c->RefreshRect(10, 10, 5, 5);
    EXPECT_EQ(Strs(c->InvalidRegionsDrag), (Strings{"10,10,9,9"}));
    EXPECT_EQ(Strs(c->InvalidRegionsScrolling), (Strings{"10,10,8,8"}));
    c->InvalidRegionsScrolling.clear();
    c->InvalidRegionsDrag.clear();

    // Beyond the content's right edge: nothing recorded, the timer not armed.
    c->RefreshTimer->setMode(0);
    c->RefreshRectScrollingLayer(150, 10, 5, 5);
    EXPECT_TRUE(c->InvalidRegionsScrolling.empty());
    EXPECT_EQ(c->RefreshTimer->Mode(), 0);

    // Static regions: an overlapping one replaces the first by the union.
    c->RefreshRectStaticLayer(0, 0, 10, 10);
    c->RefreshRectStaticLayer(5, 5, 10, 10);
    c->RefreshRectStaticLayer(50, 50, 1, 1);
    EXPECT_EQ(Strs(c->InvalidRegionsStatic), (Strings{"0,0,15,15", "50,50,1,1"}));

    // Direct painting: a content report becomes a view area at the zoom.
    c->InvalidRegionsStatic.clear();
    c->setrenderMode(1);
    c->InvalidRegions.clear();
    c->lZoom = 2;
    c->PutContent(-30, -40, 400, 400);
    c->RefreshRectScrollingLayer(10, 10, 5, 5);
    EXPECT_EQ(Strs(c->InvalidRegions), (Strings{"-10,-20,10,10"}));
}

TEST_F(CanvasPaintingTest, AScrollingRegionIsSplitAtTheEdgeOfTheShownPart) {
    auto c = Open(100, 100, 100, 400);
    c->setrenderMode(0);
    c->Tick();
    c->RefreshRectScrollingLayer(0, 90, 10, 20);  // straddles the view's bottom edge (content y 100)
    // (0, 90, 13, 23) cut to the content by Intersection (one unit larger), then split.
    EXPECT_EQ(Strs(c->InvalidRegionsScrolling), (Strings{"0,90,14,10", "0,100,14,14"}));
}

// ---- the refresh tick ----

TEST_F(CanvasPaintingTest, TheTickMarksMergedViewAreasOrTheWholeView) {
    auto c = Open(200, 200, 400, 400);
    // Areas are clipped to the view with Intersection, which counts both
    // edges: each marked area is one point larger than the recorded one.
    c->Tick();
    EXPECT_EQ(c->marked, (Strings{"0,0,201,201"}));  // nothing recorded: the whole view once

    c->marked.clear();
    c->InvalidRegions.clear();
    c->InvalidRegions.push_back(std::make_shared<DoubleRect>(0, 0, 10, 10));
    c->InvalidRegions.push_back(std::make_shared<DoubleRect>(5, 5, 10, 10));
    c->InvalidRegions.push_back(std::make_shared<DoubleRect>(100, 100, 10, 10));
    c->Tick();
    EXPECT_EQ(c->marked, (Strings{"100,100,11,11", "0,0,16,16"}));  // the later recorded first

    // A content region at zoom 2 with the content at (-30, -40).
    c->marked.clear();
    c->lZoom = 2;
    c->PutContent(-30, -40, 800, 800);
    c->InvalidRegionsScrolling.push_back(std::make_shared<DoubleRect>(20, 30, 5, 5));
    c->Tick();
    EXPECT_EQ(c->marked, (Strings{"10,20,11,11"}));  // recorded as (10, 20, 10, 10)

    // A region wholly outside the view marks nothing of its own.
    c->marked.clear();
    c->InvalidRegionsScrolling.push_back(std::make_shared<DoubleRect>(300, 300, 5, 5));
    c->Tick();
    EXPECT_EQ(c->marked, (Strings{"0,0,201,201"}));
}

TEST_F(CanvasPaintingTest, TheTickRepeatsWhileTheOwnerAnimates) {
    auto c = Open(200, 200, 400, 400);
    bool animating = true;
    int ticks = 0;
    c->doPreRender = [&] {
        ++ticks;
        return animating;
    };
    // The ticks of an animation come a frame of the screen apart.
    const double frame = c->AnimationFrameMs();
    c->Invalidate();
    clock.AdvanceMs(frame / 2);
    EXPECT_EQ(c->RefreshTimer->Mode(), 1);
    clock.AdvanceMs(frame * 2);
    const int whileAnimating = ticks;
    EXPECT_GE(whileAnimating, 2);
    animating = false;
    clock.AdvanceMs(frame * 2);
    EXPECT_EQ(c->RefreshTimer->Mode(), 0);
    const int after = ticks;
    clock.AdvanceMs(50);
    EXPECT_EQ(ticks, after);
}

// An animation costs the frames the screen shows: its ticks come one frame
// of the canvas's screen apart (its steps follow the clock), not one a
// millisecond; a change after it is shown a millisecond later again.
TEST_F(CanvasPaintingTest, AnAnimationTicksOnceAFrameOfTheScreen) {
    auto c = Open(200, 200, 400, 400);
    for (const double rate : {60.0, 144.0}) {
        auto host = std::make_shared<canvas_testing::FakeNativeHost>();
        host->rate = rate;
        c->setNativeHost(host);
        bool animating = true;
        int ticks = 0;
        c->doPreRender = [&] {
            ++ticks;
            return animating;
        };
        c->Invalidate();
        clock.AdvanceMs(500);
        EXPECT_NEAR(ticks, 500 * rate / 1000, 2) << rate << " frames a second";
        animating = false;
        clock.AdvanceMs(100);
        EXPECT_EQ(c->RefreshTimer->Mode(), 0);
        EXPECT_EQ(c->RefreshTimer->Period(), ZarvoScrollingCanvas::kRefreshDelayMs);
        ticks = 0;
        c->Invalidate();
        clock.AdvanceMs(ZarvoScrollingCanvas::kRefreshDelayMs);
        EXPECT_EQ(ticks, 1) << rate << " frames a second";
    }
}

TEST_F(CanvasPaintingTest, ATickOnAnEmptyViewLeavesTheListsAlone) {
    auto c = Open(200, 200, 400, 400);
    c->InvalidRegions.clear();
    c->invalidateArea(DoubleRect(1, 1, 2, 2));
    fw::RecordingGraphics none(0.5, 0.5);
    c->Paint(none);  // a paint of no size records nothing
    EXPECT_EQ(c->Width(), 200);
    auto empty = std::make_shared<Probe>();
    empty->invalidateArea(DoubleRect(1, 1, 2, 2));
    empty->Tick();  // not open
    EXPECT_EQ(empty->InvalidRegions.size(), 1u);
    EXPECT_TRUE(empty->marked.empty());
}

// ---- the compositor ----

// Records the order in which the layers are drawn.
void LogLayers(Probe& c, Strings& log) {
    c.PaintScrollingLayer = [&log](fw::Graphics& g, const DoubleRect& area, double scale, double x, double y) {
        log.push_back("scrolling " + Str(area) + " " + std::to_string(static_cast<int>(scale * 100)) + " " +
                      std::to_string(x) + " " + std::to_string(y));
        g.SetForeColor(kRed);
        g.FillRect(0, 0, 50, 50);
        return true;
    };
    c.PaintDragLayer = [&log](fw::Graphics&, const DoubleRect&, double, double, double) {
        log.push_back("drag");
        return true;
    };
    c.PaintOverlayLayer = [&log](fw::Graphics&, const fw::Rect& area, double, double, double) {
        log.push_back("overlay " + Str(area));
        return true;
    };
    c.PaintScrollers = [&log](fw::Graphics&) {
        log.push_back("scrollers");
        return true;
    };
}

TEST_F(CanvasPaintingTest, DirectPaintingRaisesTheLayersInOrderPerArea) {
    auto c = Open(200, 200, 400, 400);
    c->UseOverlayLayer = true;
    c->ClipScrollingLayerDrawing = false;
    c->setBordered(true);
    c->lZoom = 2;
    c->PutContent(-30, -40, 800, 800);
    Strings log;
    LogLayers(*c, log);
    fw::RecordingGraphics g(200, 200);
    c->Paint(g, {fw::Rect(10, 20, 100, 50), fw::Rect(0, 0, 5, 5)});
    EXPECT_EQ(log, (Strings{"scrolling 20,30,50,25 200 20.000000 30.000000", "drag", "overlay 10,20,100,50",
                            "scrollers", "scrolling 15,20,2.5,2.5 200 15.000000 20.000000", "drag",
                            "overlay 0,0,5,5", "scrollers"}));
    EXPECT_EQ(g.Lines("ClearRect"), (Strings{"ClearRect 10 20 100 50", "ClearRect 0 0 5 5"}));
    EXPECT_EQ(g.Lines("Clip")[0], "Clip 10 20 100 50");
    EXPECT_EQ(g.Lines("DrawRect"), (Strings{"DrawRect 0 0 200 200"}));  // the border once, after the areas
    EXPECT_EQ(g.Lines().back(), "RestoreState");
}

TEST_F(CanvasPaintingTest, DirectPaintingClipsToTheContentAndSkipsAreasOutsideIt) {
    auto c = Open(400, 300, 300, 100);
    Strings log;
    LogLayers(*c, log);
    fw::RecordingGraphics g(400, 300);
    c->Paint(g, {fw::Rect(250, 0, 100, 50), fw::Rect(0, 150, 50, 30)});
    // The overlap as Intersection counts it (one wider and higher); no layer
    // event for the area below the content, but its scrollers are painted.
    EXPECT_EQ(g.Lines("Clip"), (Strings{"Clip 250 0 51 51"}));
    EXPECT_EQ(log, (Strings{"scrolling 250,0,100,50 100 250.000000 0.000000", "drag", "scrollers", "scrollers"}));
}

TEST_F(CanvasPaintingTest, BufferedPaintingDrawsTheCachedLayersInTheSameOrder) {
    auto c = Open(200, 200, 300, 300);
    c->UseOverlayLayer = true;
    c->UseDragLayer = true;
    c->setrenderMode(0);
    c->RefreshRectDragLayer(0, 0, 10, 10);
    c->Tick();
    c->Tick();
    Strings log;
    LogLayers(*c, log);
    fw::RecordingGraphics g(200, 200, true);
    c->Paint(g);
    // Tiles of the content and drag layers are painted when first shown (in
    // content units, scale 1), then the overlay and the scrollers.
    EXPECT_EQ(log, (Strings{"scrolling 0,0,300,300 100 0.000000 0.000000", "drag", "overlay 0,0,200,200",
                            "scrollers"}));
    EXPECT_EQ(g.Picture()->Pixel(10, 10), kRed);
    log.clear();
    fw::RecordingGraphics again(200, 200);
    c->Paint(again);
    EXPECT_EQ(log, (Strings{"overlay 0,0,200,200", "scrollers"}));  // the buffers are reused
}

TEST_F(CanvasPaintingTest, ContentShorterThanTheViewIsDrawnFromItsTop) {
    for (std::int64_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        auto c = Open(200, 200, 100, 100);
        c->setrenderMode(mode);
        c->Tick();
        auto picture = fw::Picture::Create(100, 100);
        picture->Graphics()->SetForeColor(kGreen);
        picture->Graphics()->FillRect(0, 0, 100, 20);
        c->setScrollingImage(picture);
        c->PaintScrollingLayer = [](fw::Graphics& g, const DoubleRect&, double, double x, double y) {
            g.SetForeColor(kRed);
            g.FillRect(50 - x, 50 - y, 10, 10);  // content (50, 50)
            return true;
        };
        fw::RecordingGraphics g(200, 200, true);
        c->Paint(g);
        EXPECT_EQ(g.Picture()->Pixel(5, 5), kGreen);
        EXPECT_EQ(g.Picture()->Pixel(55, 55), kRed);
        EXPECT_EQ(c->TranslatePointFromView({55, 55}).X, 55);
        window->Close();
    }
}

TEST_F(CanvasPaintingTest, RenderModesAndTheirSwitch) {
    auto c = Open(200, 200, 100, 100);
    struct Case {
        std::int64_t mode;
        double zoom;
        bool direct;
    };
    for (const Case& k : {Case{2, 1, true}, Case{2, 1.5, true}, Case{2, 0.5, false}, Case{3, 0.999, true},
                          Case{3, 1, false}, Case{0, 1, false}, Case{4, 1, false}, Case{-1, 0.5, false}}) {
        c->setrenderMode(k.mode);
        c->lZoom = k.zoom;
        EXPECT_EQ(c->isVectorMode(), k.direct) << k.mode << " at " << k.zoom;
    }
    c->lZoom = 1;
    c->setrenderMode(0);
    fw::RecordingGraphics g(200, 200);
    c->Paint(g);
    EXPECT_TRUE(c->RenderImage);
    c->InvalidRegions.clear();
    c->setrenderMode(0);  // the same value: nothing happens
    EXPECT_TRUE(c->InvalidRegions.empty());
    c->setrenderMode(1);
    EXPECT_FALSE(c->RenderImage);
    EXPECT_FALSE(c->InvalidRegions.empty());
}

// ---- the cached buffers ----

TEST_F(CanvasPaintingTest, ADragRepaintCopiesOnlyItsRegion) {
    auto c = Open(200, 200, 200, 200);
    c->UseDragLayer = true;
    c->setrenderMode(0);
    fw::Color fill = kBlue;
    c->PaintDragLayer = [&fill](fw::Graphics& g, const DoubleRect& area, double, double x, double y) {
        g.SetForeColor(fill);
        g.FillRect(area.left() - x, area.top() - y, area.width(), area.height());
        return true;
    };
    c->RefreshRectDragLayer(0, 0, 10, 10);
    c->Tick();
    fw::RecordingGraphics first(200, 200);
    c->Paint(first);  // the drag tile painted whole, in blue
    c->RefreshRectDragLayer(0, 0, 150, 150);  // a large region: the scratch picture grows
    c->Tick();
    fill = kRed;
    c->RefreshRectDragLayer(10, 10, 2, 2);  // then a small one
    c->Tick();
    auto snapshot = c->Snapshot(false, true, false);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->Pixel(11, 11), kRed);
    EXPECT_EQ(snapshot->Pixel(60, 60), kBlue);  // outside the small region: untouched
}

TEST_F(CanvasPaintingTest, ChangesOutOfSightReachTheBuffer) {
    auto c = Open(100, 100, 100, 1000);
    c->setrenderMode(0);
    fw::Color below = kBlue;
    c->PaintScrollingLayer = [&below](fw::Graphics& g, const DoubleRect&, double, double x, double y) {
        g.SetForeColor(below);
        g.FillRect(0 - x, 300 - y, 100, 20);  // content rows 300 ... 319
        return true;
    };
    c->Tick();
    fw::RecordingGraphics first(100, 100);
    c->Paint(first);  // the first tile (content 0 ... 511) is cached
    below = kRed;
    c->RefreshRectScrollingLayer(0, 300, 100, 20);  // wholly out of sight
    c->Tick();
    c->setScrollPositionY(250);
    fw::RecordingGraphics shown(100, 100, true);
    c->Paint(shown);
    EXPECT_EQ(shown.Picture()->Pixel(10, 55), kRed);
}

TEST_F(CanvasPaintingTest, ABufferedTallContentKeepsABoundedNumberOfTiles) {
    auto c = Open(300, 200, 300, 20000000);
    c->setrenderMode(0);
    int painted = 0;
    c->PaintScrollingLayer = [&painted](fw::Graphics&, const DoubleRect&, double, double, double) {
        ++painted;
        return true;
    };
    for (double y : {0.0, 100000.0, 5000000.0, 19999000.0}) {
        c->setScrollPositionY(y);
        fw::RecordingGraphics g(300, 200);
        c->Paint(g);
    }
    EXPECT_GE(painted, 4);
    EXPECT_LE(c->RenderImage->TileCount(), CanvasTiledLayer::kMaxTiles);
    // Zoomed far out, tiles hold fewer pixels than content units.
    EXPECT_EQ(CanvasTiledLayer::ResolutionFor(0.3), 0.5);
    EXPECT_EQ(CanvasTiledLayer::ResolutionFor(2), 1);
}

// ---- pictures ----

TEST_F(CanvasPaintingTest, BackgroundTilesAreEnlargedToAtLeast200Pixels) {
    auto c = Open(200, 200, 100, 100);
    struct Case {
        int w, h;
        double scale;
        std::int64_t tileW, tileH;
    };
    for (const Case& k : {Case{10, 10, 2, 200, 200}, Case{10, 10, 1, 200, 200}, Case{300, 50, 1, 300, 200},
                          Case{200, 200, 1, 200, 200}}) {
        c->mBackingScale = k.scale;
        c->setBackgroundPattern(fw::Picture::Create(k.w, k.h));
        EXPECT_EQ(Str(c->BGTileRect64), "0,0," + std::to_string(k.tileW) + "," + std::to_string(k.tileH));
    }
    c->setBackgroundPattern(nullptr);
    EXPECT_EQ(Str(c->BGTileRect64), "0,0,64,64");
}

// A fully transparent background colour (a list's "no colour") has no tile:
// each frame would otherwise draw a view-sized picture that changes nothing.
// The view shows the same; a pattern or an opaque colour brings the tile back.
TEST_F(CanvasPaintingTest, TransparentBackgroundDrawsNoTile) {
    auto c = Open(300, 250, 100, 100);
    c->PaintScrollingLayer = [](fw::Graphics& g, const DoubleRect&, double, double, double) {
        g.SetForeColor(kGreen);
        g.FillRect(10, 10, 20, 20);
        return true;
    };
    c->setBackgroundColor(kRed);
    ASSERT_TRUE(c->mBackgroundPattern);
    fw::RecordingGraphics opaque(300, 250, true);
    c->Paint(opaque);
    EXPECT_EQ(opaque.Picture()->Pixel(250, 200), kRed);

    c->setBackgroundColor(fw::Color::NoColor());
    EXPECT_FALSE(c->mBackgroundPattern);
    fw::RecordingGraphics g(300, 250, true);
    c->Paint(g);
    EXPECT_EQ(g.Lines("DrawPicture").size() + 1, opaque.Lines("DrawPicture").size()) << "the content's tiles alone";
    EXPECT_EQ(g.Picture()->Pixel(15, 15), kGreen);
    EXPECT_EQ(g.Picture()->Pixel(250, 200).Alpha(), 255);
    c->setBackingScale(2);  // no tile made at another resolution either
    EXPECT_FALSE(c->mBackgroundPattern);

    c->setBackgroundPattern(fw::Picture::Create(10, 10));
    EXPECT_TRUE(c->mBackgroundPattern);
    c->setBackgroundPattern(nullptr);
    c->setBackgroundColor(kGreen);
    EXPECT_TRUE(c->mBackgroundPattern);
}

TEST_F(CanvasPaintingTest, BackgroundColourPatternAndBorderProbes) {
    auto c = Open(300, 250, 100, 100);
    c->setBackgroundColor(fw::Color::RGB(255, 0, 0, 128));
    EXPECT_TRUE(c->Transparent());
    c->setBackgroundColor(kGreen);
    EXPECT_FALSE(c->Transparent());
    fw::RecordingGraphics plain(300, 250, true);
    c->Paint(plain);
    EXPECT_EQ(plain.Picture()->Pixel(250, 200), kGreen);

    // A 10 x 10 pattern with one blue pixel repeats every 10 points from the
    // view's top-left corner, over the background colour.
    auto pattern = fw::Picture::Create(10, 10);
    pattern->SetPixel(2, 3, kBlue);
    c->setBackgroundPattern(pattern);
    c->setBordered(true);
    c->BorderColor = kRed;
    fw::RecordingGraphics g(300, 250, true);
    c->Paint(g);
    EXPECT_EQ(g.Picture()->Pixel(2, 3), kBlue);
    EXPECT_EQ(g.Picture()->Pixel(212, 233), kBlue);
    EXPECT_EQ(g.Picture()->Pixel(213, 233), kGreen);
    EXPECT_EQ(g.Picture()->Pixel(0, 0), kRed);
    EXPECT_EQ(g.Picture()->Pixel(299, 249), kRed);
    EXPECT_EQ(g.Picture()->Pixel(150, 249), kRed);
}

TEST_F(CanvasPaintingTest, BackdropAndOverlayStayFixedToTheView) {
    auto c = Open(200, 100, 400, 400);
    c->BuiltInScrollers = false;  // no bar over the overlay's corner
    auto backdrop = fw::Picture::Create(20, 10);
    backdrop->Graphics()->SetForeColor(kBlue);
    backdrop->Graphics()->FillRect(0, 0, 20, 10);
    c->setBackdropImage(backdrop);
    auto overlay = fw::Picture::Create(30, 10);
    overlay->Graphics()->SetForeColor(kRed);
    overlay->Graphics()->FillRect(0, 0, 30, 10);
    c->setOverlayImage(overlay);
    c->setScrollPositionY(50);
    fw::RecordingGraphics g(200, 100, true);
    c->Paint(g);
    EXPECT_EQ(g.Picture()->Pixel(100, 50), kBlue);     // centred: 90 ... 109, 45 ... 54
    EXPECT_EQ(g.Picture()->Pixel(89, 50).Alpha(), 255);
    EXPECT_EQ(g.Picture()->Pixel(5, 95), kRed);        // bottom-left corner
    EXPECT_EQ(g.Picture()->Pixel(5, 85).Alpha(), 255);
    c->setBackdropImage(nullptr);
    EXPECT_FALSE(c->BackdropImage());
}

TEST_F(CanvasPaintingTest, BackingScaleAndScrollingImage) {
    auto c = Open(200, 100, 100, 100);
    std::vector<double> changes;
    c->BackingScaleChanged = [&changes](double s) { changes.push_back(s); };
    c->setBackingScale(0.5);
    EXPECT_TRUE(changes.empty());
    c->setBackingScale(2);
    EXPECT_EQ(changes, (std::vector<double>{2}));
    EXPECT_EQ(c->BackingScale(), 2);
    EXPECT_FALSE(c->mBackgroundPattern);  // no colour or pattern set: no background tile

    c->setScrollingImage(fw::Picture::Create(1000, 800));
    EXPECT_EQ(c->ScrollingLayerWidth(), 1000);
    EXPECT_EQ(c->ScrollingLayerHeight(), 800);
    c->setScrollingImage(nullptr);
    EXPECT_EQ(c->ScrollingLayerWidth(), 1000);
    EXPECT_FALSE(c->ScrollingImage());
}

// ---- rendering, snapshots and printing ----

TEST_F(CanvasPaintingTest, SnapshotsSizeAndRenderTheContent) {
    auto c = Open(400, 300, 300, 200);
    EXPECT_FALSE(c->Snapshot(false, false, false));
    Strings log;
    c->PaintScrollingLayer = [&log](fw::Graphics& g, const DoubleRect& area, double scale, double x, double y) {
        log.push_back(Str(area) + " " + std::to_string(scale) + " " + std::to_string(x) + " " + std::to_string(y));
        g.SetForeColor(kRed);
        g.FillRect(0, 0, 10, 10);
        return true;
    };
    auto shot = c->Snapshot(true, false, false);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Width(), 300);
    EXPECT_EQ(shot->Height(), 200);
    EXPECT_EQ(log, (Strings{"0,0,300,200 1.000000 0.000000 0.000000"}));
    EXPECT_EQ(shot->Pixel(5, 5), kRed);

    c->setBordered(true);
    c->BorderColor = kBlue;
    auto view = c->Snapshot(false, false, true);
    EXPECT_EQ(view->Width(), 400);
    EXPECT_EQ(view->Height(), 300);
    EXPECT_EQ(view->Pixel(399, 150), kBlue);  // the border around the whole target
    EXPECT_EQ(view->Pixel(5, 5).Alpha(), 255);

    c->setScrollingLayerSize(std::make_shared<fw::Size>(100, 50000));
    auto tall = c->Snapshot(true, false, false);
    EXPECT_EQ(tall->Width(), 100);
    EXPECT_EQ(tall->Height(), 32766);
}

TEST_F(CanvasPaintingTest, PrintToPaintsTheWholeContentAtTheScaleAndRestores) {
    auto c = Open(200, 100, 300, 200);
    c->ClipScrollingLayerDrawing = false;
    c->mBackingScale = 2;
    c->setScrollPositionY(30);
    const std::string boundsBefore = Str(*c->scrollBounds());
    std::vector<double> changes;
    c->BackingScaleChanged = [&changes](double s) { changes.push_back(s); };
    Strings log;
    c->PaintScrollingLayer = [&log](fw::Graphics& g, const DoubleRect& area, double scale, double, double) {
        log.push_back(Str(area) + " " + std::to_string(scale) + " " + std::to_string(g.Width()));
        return true;
    };
    fw::RecordingGraphics page(700, 500);
    c->PrintTo(page, 0, 0, 0, 0, 0, 0, 2.0);
    EXPECT_EQ(page.Lines("ClearRect"), (Strings{"ClearRect 0 0 600 400"}));
    EXPECT_EQ(log, (Strings{"0,0,300,200 2.000000 600.000000"}));  // drawn at the printing zoom
    EXPECT_EQ(changes, (std::vector<double>{1, 2}));
    EXPECT_EQ(Str(*c->scrollBounds()), boundsBefore);
    EXPECT_EQ(c->mBackingScale, 2);
    EXPECT_EQ(c->Zoom(), 1);
    EXPECT_EQ(c->lZoom, 1);
}

TEST_F(CanvasPaintingTest, DrawIntoLeavesTheScrollersOutAndStatisticsCount) {
    auto c = Open(200, 100, 300, 200);
    int scrollerPaints = 0;
    c->PaintScrollers = [&scrollerPaints](fw::Graphics&) {
        ++scrollerPaints;
        return true;
    };
    fw::RecordingGraphics g(300, 200);
    c->drawInto(g, 10, 20);
    EXPECT_EQ(scrollerPaints, 0);
    fw::RecordingGraphics screen(200, 100);
    c->Paint(screen);
    EXPECT_EQ(scrollerPaints, 1);
    EXPECT_EQ(c->FPS, 0);
    EXPECT_EQ(c->mFrameCount, 3);  // the first paint, drawInto and this one
}

TEST_F(CanvasPaintingTest, ClipGraphicsCutsAtTheEdgesThenShifts) {
    auto c = Open(200, 100, 300, 200);
    fw::RecordingGraphics g(100, 50);
    c->ClipGraphics(g, -5, 10, 2, 3, 20, 30, true);
    c->ClipGraphics(g, 0, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(g.Lines(), (Strings{"SaveState", "ClipToRect 2 13 15 30", "RestoreState"}));
}

}  // namespace
