// Row pictures of the grid view: the positional cell key, the easing curves,
// which cells a row segment paints, the segment cache and its bound, and the
// drop shadow of drag images.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ViewTesting.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridRenderPlan.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"

namespace GridRenderPlan = ZarvoDataView::Internal::GridRenderPlan;
using namespace view_testing;

namespace {

using Cell = GridRenderPlan::SegmentCell;

TEST(ViewCellKeyTest, PacksTheColumnHighAndTheRowLow) {
    struct Case {
        std::int64_t row, column, key;
    };
    const std::int64_t two32 = std::int64_t{1} << 32;
    const Case cases[] = {
        {0, 0, 0},
        {5, 3, 3 * two32 + 5},
        {-1, 0, two32 - 1},
        {0, -1, -two32},
        {-1, -1, -1},
        {two32 + 5, 1, two32 + 5},
        {7, std::int64_t{1} << 31, std::numeric_limits<std::int64_t>::min() + 7},
    };
    for (const Case& c : cases) {
        const ViewCellKey key = ViewCellKey::Make(c.row, c.column);
        EXPECT_EQ(static_cast<std::int64_t>(key.value), c.key) << c.row << "," << c.column;
    }
}

TEST(ViewCellKeyTest, OwnerColumnsInDisplayOrderGiveTheSameKey) {
    fw::ScopedVirtualScheduler clock;
    auto view = OpenView();
    Rows(view->store(), 3, {"a", "b", "c"});
    // The key of the owner's column 1 goes through its display position.
    const ViewCellKey owners = ViewCellKey::Make(2, Columns(*view).mapColumn(OwnerColumn(1)).value);
    EXPECT_EQ(owners, ViewCellKey::Make(2, 1));
    EXPECT_EQ(owners.value, ViewCellKey::Make(2, 1).value);
}

TEST(ViewEasingTest, CurvesFollowTheirTables) {
    struct Case {
        double t, quartic, quadratic;
    };
    // Progress for a duration of 1; the second half is limited to 0..1.
    const Case cases[] = {{0, 0, 0},           {0.25, 0.03125, 0.125}, {0.5, 0.5, 0.5}, {0.75, 0.96875, 0.875},
                          {1, 1, 1},           {1.25, 0.96875, 0.875}, {1.5, 0.5, 0.5}, {1.6, 1, 0.28},
                          {2, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(ZarvoDataView::Internal::ViewAnimations::Calculate_EaseInOut(c.t * 4, 4), c.quartic, 1e-9) << c.t;
        EXPECT_NEAR(ZarvoDataView::Internal::ViewAnimations::Calculate_EaseInOutShort(c.t * 4, 4), c.quadratic, 1e-9) << c.t;
    }
    EXPECT_EQ(ZarvoDataView::Internal::ViewAnimations::Calculate_EaseInOut(5, 0), 1);
    EXPECT_EQ(ZarvoDataView::Internal::ViewAnimations::Calculate_EaseInOutShort(5, 0), 1);
}

// Four columns, 100 device pixels each: edges 0, 100, ..., 400.
const std::vector<double> kEdges = {0, 100, 200, 300, 400};

std::vector<Cell> Plan(std::int64_t offset, std::int64_t width, std::int64_t first, std::int64_t last,
                       std::function<std::int64_t(std::int64_t)> spanning = {},
                       std::function<std::int64_t(std::int64_t)> span = {}, double lastScaled = 100) {
    return GridRenderPlan::Plan_RowSegCells(kEdges, 4, offset, width, first, last, spanning, span, lastScaled);
}

TEST(RowSegmentPlanTest, CellsOfASegment) {
    // Columns 1..4 of a segment from 150: the last column is one wider, the
    // filler reaches one past the right edge, cells right of it stop the walk.
    EXPECT_EQ(Plan(150, 300, 1, 4), (std::vector<Cell>{{1, -50, 100}, {2, 50, 100}, {3, 150, 101}, {4, 249, 51, true}}));
    EXPECT_EQ(Plan(0, 150, 0, 3), (std::vector<Cell>{{0, 0, 100}, {1, 100, 100}}));
    // The last column is at least one pixel wide.
    EXPECT_EQ(Plan(0, 400, 3, 3, {}, {}, 0), (std::vector<Cell>{{3, 300, 1}}));
}

TEST(RowSegmentPlanTest, SpansArePaintedOnceFromTheirOwnColumn) {
    // Column 1 spans columns 1..3.
    auto spanning = [](std::int64_t c) -> std::int64_t { return c == 2 || c == 3 ? 1 : -1; };
    auto span = [](std::int64_t p) -> std::int64_t { return p == 1 ? 3 : 1; };
    EXPECT_EQ(Plan(0, 400, 1, 3, spanning, span), (std::vector<Cell>{{1, 100, 300}}));
    // A segment starting inside the span paints it from column 1, left of 0.
    EXPECT_EQ(Plan(200, 200, 2, 3, spanning, span), (std::vector<Cell>{{1, -100, 300}}));
}

TEST(RowSegmentPlanTest, ZeroWidthColumnsAreSkipped) {
    const std::vector<double> edges = {0, 100, 100, 200};
    const auto cells = GridRenderPlan::Plan_RowSegCells(edges, 3, 0, 300, 0, 2, {}, {}, 100);
    EXPECT_EQ(cells, (std::vector<Cell>{{0, 0, 100}, {2, 100, 101}}));
}

class RowSegmentCacheTest : public ::testing::Test {
protected:
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<GridView> view = OpenView(300, 200);
    std::vector<std::int64_t> rendered;

    void SetUp() override {
        Rows(view->store(), 2, {"a", "b", "c", "d", "e"});
        view->RowWillRender = [this](std::int64_t row) { rendered.push_back(row); };
    }
    fw::PictureRef Get(std::int64_t row, std::int64_t segment, bool drag = false) {
        return RendererOf(*view).Render_AndCache_RowSeg(row, segment, 150, 20, 0, 2, drag);
    }
};

TEST_F(RowSegmentCacheTest, ASecondRequestReturnsTheCachedPicture) {
    const fw::PictureRef first = Get(1, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(Get(1, 0), first);
    EXPECT_EQ(rendered, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(first->HorizontalResolution(), 72);
}

TEST_F(RowSegmentCacheTest, TheBoundDropsTheOldestSegments) {
    RendererState(*view).CacheRowCount = 2;
    const fw::PictureRef a = Get(0, 0);
    const fw::PictureRef b = Get(1, 0);
    Get(2, 0);
    Get(3, 0);
    EXPECT_EQ(RendererState(*view).RowSegCacheList.size(), 3u);
    rendered.clear();
    EXPECT_EQ(Get(1, 0), b);
    EXPECT_NE(Get(0, 0), a);
    EXPECT_EQ(rendered, (std::vector<std::int64_t>{0}));
}

TEST_F(RowSegmentCacheTest, ASegmentTheBoundDropsIsPaintedAgainAsNew) {
    RendererState(*view).CacheRowCount = 1;  // two segments kept
    const fw::Picture* first = Get(0, 0).get();
    Get(1, 0);
    Get(2, 0);
    // Row 0's picture left the cache with nobody holding it: the next new
    // segment, row 3, is painted into it and comes out as in a picture of
    // its own.
    EXPECT_EQ(RendererState(*view).SpareSegment.get(), first);
    const fw::PictureRef again = Get(3, 0);
    EXPECT_EQ(again.get(), first);
    ZarvoDataView::Internal::SegmentRequest request;
    request.row = 3;
    request.width = 150;
    request.height = 20;
    request.last = 2;
    const fw::PictureRef own = RendererOf(*view).Render_RowSeg(request);
    EXPECT_TRUE(again->ToQImage() == own->ToQImage());
    EXPECT_EQ(again->HorizontalResolution(), 72);

    // A picture held elsewhere is never painted again.
    const fw::PictureRef held = Get(4, 0);
    Get(0, 1);
    Get(1, 1);
    EXPECT_NE(RendererState(*view).SpareSegment, held);
    EXPECT_NE(Get(2, 1), held);
    EXPECT_FALSE(held->ToQImage() == again->ToQImage());
}

// A reused picture keeps no pixel of its last row where the new row's cells
// leave it uncovered: a transparent or half-transparent last column, a row
// height ending inside the picture's last pixel row, cells that stop short
// of the right edge (no filler); and a row its cells cover comes out the
// same over the old pixels.
TEST_F(RowSegmentCacheTest, AReusedPictureShowsNothingOfItsLastRow) {
    struct Case {
        const char* name;
        std::vector<std::string> widths;
        double height;              // the row's height in pixels
        std::int64_t last;          // the last column the segment paints
        fw::Color cellBackground;   // row 3, column 1's own background
    };
    const Case cases[] = {
        {"covered", {"60", "60"}, 20, 2, fw::Color::NoColor()},
        {"transparent cell", {"60", "60"}, 20, 2, fw::Color::RGB(0, 0, 0, 255)},
        {"half-transparent cell", {"60", "60"}, 20, 2, fw::Color::RGB(0, 0, 200, 128)},
        {"height ending inside a pixel", {"60", "60"}, 20.5, 2, fw::Color::NoColor()},
        {"cells short of the right edge", {"60", "60"}, 20, 1, fw::Color::NoColor()},
    };
    for (const Case& c : cases) {
        grid_fixture::Grid(*view, c.widths, 5);
        CellAttributesOf(*view).setiCellBackgroundColor(3, OwnerColumn(1), c.cellBackground);
        RendererOf(*view).DropRowCaches(ZarvoDataView::Internal::RowCaches::Segments |
                                        ZarvoDataView::Internal::RowCaches::SegmentAges);
        RendererState(*view).CacheRowCount = 1;  // two segments kept
        auto get = [&](std::int64_t row) {
            return RendererOf(*view).Render_AndCache_RowSeg(row, 0, 150, c.height, 0, c.last, false);
        };
        fw::Picture* first = get(0).get();
        // Row 0's picture, painted over in a colour no row shows.
        first->Graphics()->SetForeColor(fw::Color::RGB(0, 255, 0));
        first->Graphics()->FillRect(0, 0, first->Width(), first->Height());
        get(1);
        get(2);
        ASSERT_EQ(RendererState(*view).SpareSegment.get(), first) << c.name;
        const fw::PictureRef again = get(3);
        ASSERT_EQ(again.get(), first) << c.name;

        ZarvoDataView::Internal::SegmentRequest request;
        request.row = 3;
        request.width = 150;
        request.height = c.height;
        request.last = c.last;
        request.target = fw::Picture::Create(again->Width(), again->Height());
        const fw::PictureRef own = RendererOf(*view).Render_RowSeg(request);
        EXPECT_TRUE(again->ToQImage() == own->ToQImage()) << c.name;
    }
}

// A row picture whose cells paint every pixel in opaque colours with the
// renderer's own content is known opaque (the frame copies it); any other is
// not: a transparent or half-transparent cell, a row height ending inside
// the last pixel row, cells short of the right edge, the owner painting the
// cells' text. A picture known opaque has every pixel opaque, and drawing
// into it again takes the knowledge back.
TEST_F(RowSegmentCacheTest, ARowPictureItsCellsCoverIsKnownOpaque) {
    struct Case {
        const char* name;
        double height;             // the row's height in pixels
        std::int64_t last;         // the last column the segment paints
        fw::Color cellBackground;  // row 1, column 1's own background
        bool ownerText;            // the owner paints the cells' text
        bool ownerDisclosure;      // the owner paints the disclosure triangles
        bool opaque;
    };
    const Case cases[] = {
        {"covered", 20, 2, fw::Color::NoColor(), false, false, true},
        {"transparent cell", 20, 2, fw::Color::RGB(0, 0, 0, 255), false, false, false},
        {"half-transparent cell", 20, 2, fw::Color::RGB(0, 0, 200, 128), false, false, false},
        {"height ending inside a pixel", 20.5, 2, fw::Color::NoColor(), false, false, false},
        {"cells short of the right edge", 20, 1, fw::Color::NoColor(), false, false, false},
        {"owner's text", 20, 2, fw::Color::NoColor(), true, false, false},
        {"owner's disclosure triangles", 20, 2, fw::Color::NoColor(), false, true, false},
    };
    for (const Case& c : cases) {
        grid_fixture::Grid(*view, {"60", "60"}, 3);
        view->store().setCellValue(1, 0, "text");
        CellAttributesOf(*view).setiCellBackgroundColor(1, OwnerColumn(1), c.cellBackground);
        view->CellTextPaint = nullptr;
        if (c.ownerText)
            view->CellTextPaint = [](fw::Graphics&, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                                     std::int64_t) { return false; };
        view->DisclosureWidgetPaint = nullptr;
        if (c.ownerDisclosure)
            view->DisclosureWidgetPaint = [](fw::Graphics&, std::int64_t, std::int64_t&, std::int64_t&, std::int64_t&,
                                             std::int64_t&) { return false; };
        RendererOf(*view).DropRowCaches(ZarvoDataView::Internal::RowCaches::Segments |
                                        ZarvoDataView::Internal::RowCaches::SegmentAges);
        const fw::PictureRef picture = RendererOf(*view).Render_AndCache_RowSeg(1, 0, 150, c.height, 0, c.last, false);
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(picture->KnownOpaque(), c.opaque) << c.name;
        if (!c.opaque) continue;
        const QImage pixels = picture->ToQImage();
        bool everyPixelOpaque = true;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) everyPixelOpaque = everyPixelOpaque && qAlpha(pixels.pixel(x, y)) == 255;
        EXPECT_TRUE(everyPixelOpaque) << c.name;
        picture->Graphics()->ClearRect(0, 0, 1, 1);
        EXPECT_FALSE(picture->KnownOpaque()) << c.name;
    }
    view->CellTextPaint = nullptr;
    view->DisclosureWidgetPaint = nullptr;
}

TEST(RowSegmentPlanTest, CellsSpanAcrossWhenNoGapIsLeft) {
    struct Case {
        std::vector<Cell> cells;
        std::int64_t width;
        bool across;
    };
    const Case cases[] = {
        {{{0, 0, 100}, {1, 100, 100}}, 200, true},
        {{{0, -50, 100}, {1, 50, 100}, {4, 149, 51, true}}, 200, true},
        {{{0, 0.5, 100}, {1, 100, 100}}, 200, true},  // painted from the floor of x
        {{{0, 0, 100}, {1, 101, 100}}, 200, false},   // a gap of one pixel
        {{{0, 1, 199}}, 200, false},                  // the left edge uncovered
        {{{0, 0, 100}, {1, 100, 99}}, 200, false},    // short of the right edge
        {{}, 200, false},
    };
    for (const Case& c : cases) EXPECT_EQ(GridRenderPlan::CellsSpanAcross(c.cells, c.width), c.across) << c.width;
}

TEST_F(RowSegmentCacheTest, DragRequestsAreNotBounded) {
    RendererState(*view).CacheRowCount = 0;
    const fw::PictureRef a = Get(0, 0, true);
    Get(1, 0, true);
    EXPECT_TRUE(RendererState(*view).RowSegCacheList.empty());
    EXPECT_EQ(Get(0, 0, true), a);
}

TEST_F(RowSegmentCacheTest, AGroupRowHasOnePicture) {
    view->setiRowIsGroup(2, true);
    const fw::PictureRef picture = Get(2, 3);
    EXPECT_EQ(Get(2, 1), picture);
    EXPECT_EQ(RendererState(*view).RowSegCacheList.back(), (std::pair<std::int64_t, std::int64_t>{2, 0}));
}

// Each part of a drop empties its caches and nothing else: the segment
// caches are replaced by new ones, the lists are emptied.
TEST(RowCacheDropTest, EachPartDropsItsCachesOnly) {
    using ZarvoDataView::Internal::RowCaches;
    using ZarvoDataView::Internal::SegmentCache;
    using ZarvoDataView::Internal::SegmentCacheRef;
    fw::ScopedVirtualScheduler clock;
    auto view = OpenView();
    struct Case {
        RowCaches which;
        bool pictures, scrolled, locked, ages, lockedRows;
    } cases[] = {
        {RowCaches::None, false, false, false, false, false},
        {RowCaches::RowPictures, true, false, false, false, false},
        {RowCaches::ScrolledSegments, false, true, false, false, false},
        {RowCaches::LockedSegments, false, false, true, false, false},
        {RowCaches::Segments, false, true, true, false, false},
        {RowCaches::SegmentAges, false, false, false, true, false},
        {RowCaches::LockedRows, false, false, false, false, true},
        {RowCaches::RowPictures | RowCaches::Segments | RowCaches::SegmentAges | RowCaches::LockedRows, true, true,
         true, true, true},
    };
    for (const Case& c : cases) {
        auto& state = RendererState(*view);
        SegmentCacheRef* scrolled[] = {&state.mRenderedRows, &state.mRenderedRowsUnfocus, &state.mRenderedRowsInactive};
        SegmentCacheRef* locked[] = {&state.mRenderedLockedColumnRows, &state.mRenderedLockedColumnRowsUnfocus,
                                     &state.mRenderedLockedColumnRowsInactive};
        for (SegmentCacheRef* cache : scrolled) *cache = std::make_shared<SegmentCache>(SegmentCache{{1, nullptr}});
        for (SegmentCacheRef* cache : locked) *cache = std::make_shared<SegmentCache>(SegmentCache{{1, nullptr}});
        state.RowPictureCache.assign(1, fw::Picture::Create(2, 2));
        state.RowSegCacheList.assign(1, {1, 0});
        state.CachedLockedColRows.assign(1, 1);

        RendererOf(*view).DropRowCaches(c.which);
        for (SegmentCacheRef* cache : scrolled) EXPECT_EQ((*cache)->empty(), c.scrolled) << static_cast<int>(c.which);
        for (SegmentCacheRef* cache : locked) EXPECT_EQ((*cache)->empty(), c.locked) << static_cast<int>(c.which);
        EXPECT_EQ(state.RowPictureCache.empty(), c.pictures) << static_cast<int>(c.which);
        EXPECT_EQ(state.RowSegCacheList.empty(), c.ages) << static_cast<int>(c.which);
        EXPECT_EQ(state.CachedLockedColRows.empty(), c.lockedRows) << static_cast<int>(c.which);
    }
}

// A row drag's verbs: the start gives the rows, the grab offset and a fresh
// drag-look cache; the end takes the rows and the reorder away.
TEST(RowDragStateTest, BeginAndEndSetTheDragState) {
    fw::ScopedVirtualScheduler clock;
    auto view = OpenView();
    auto& renderer = RendererOf(*view);
    auto& state = RendererState(*view);
    const auto before = state.rendered_DraggingRows;
    before->emplace(1, nullptr);
    renderer.BeginRowDrag({2, 3}, 7);
    EXPECT_EQ(renderer.DragRows(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(renderer.DragGrabOffset(), 7);
    EXPECT_NE(state.rendered_DraggingRows, before);
    EXPECT_TRUE(state.rendered_DraggingRows->empty());
    renderer.SetRowReordering(true);
    renderer.MoveDragGap(-1, 0.25);
    EXPECT_EQ(renderer.DragGapOffset(), -1);
    EXPECT_EQ(renderer.DragGapProgress(), 0.25);
    renderer.EndRowDrag();
    EXPECT_TRUE(renderer.DragRows().empty());
    EXPECT_FALSE(renderer.RowReordering());
    EXPECT_EQ(renderer.DragGrabOffset(), 7);
}

TEST_F(RowSegmentCacheTest, SegmentPicturesAreNeverEmpty) {
    struct Case {
        std::int64_t width;
        double height;
        int pictureWidth, pictureHeight;
    };
    const Case cases[] = {{120, 20, 120, 20}, {0, 20, 1, 20}, {120, 0, 120, 1}, {40000, 20, 32000, 20}};
    for (const Case& c : cases) {
        const fw::PictureRef picture = RendererOf(*view).Render_RowSeg({1, 0, c.width, c.height, 0, 2, 1, true, nullptr});
        EXPECT_EQ(picture->Width(), c.pictureWidth) << c.width;
        EXPECT_EQ(picture->Height(), c.pictureHeight) << c.height;
    }
    EXPECT_EQ(rendered.size(), 4u);
    EXPECT_FALSE(grid_fixture::PopulatingContainer(*view));
}

TEST(DragShadowTest, MarginsAndOffsets) {
    struct Case {
        std::int64_t size;
        bool above, below, left, right;
        std::array<std::int64_t, 4> margins;  // left, top, right, bottom
    };
    const Case cases[] = {{10, false, false, true, true, {5, 0, 10, 0}},
                          {15, true, true, true, true, {7, 5, 15, 10}},
                          {30, true, true, true, true, {15, 10, 30, 21}},
                          {0, true, true, true, true, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        EXPECT_EQ(GridRenderPlan::ShadowMargins(c.size, c.above, c.below, c.left, c.right), c.margins) << c.size;
    }
    EXPECT_EQ(GridRenderPlan::ShadowComponents(fw::Color::RGB(255, 0, 0)), (std::array<double, 4>{1, 0, 0, 1}));
    EXPECT_EQ(GridRenderPlan::ShadowComponents(fw::Color::RGB(0, 0, 0, 102))[3], 0.6);
    EXPECT_EQ(GridRenderPlan::ShadowComponents(fw::Color::RGB(0, 0, 0, 255))[3], 0);
}

TEST(DragShadowTest, TheShadowLiesAroundTheSourceAndNotBeneathIt) {
    auto source = fw::Picture::Create(40, 20);
    source->Graphics()->SetForeColor(fw::Color::RGB(255, 0, 0));
    source->Graphics()->FillRect(0, 0, 40, 20);
    const fw::PictureRef result = ZarvoDataView::Internal::GridRenderer::AddShadow(source, 30, true, true, true, true);
    ASSERT_EQ(result->Width(), 40 + 45);
    ASSERT_EQ(result->Height(), 20 + 31);
    // Inside: the source as it is, no darkening by the shadow.
    EXPECT_EQ(result->Pixel(15 + 20, 10 + 10), fw::Color::RGB(255, 0, 0));
    EXPECT_EQ(result->Pixel(15, 10), fw::Color::RGB(255, 0, 0));
    // Just below the source: the shadow, partly opaque black.
    const fw::Color below = result->Pixel(15 + 20, 10 + 20 + 3);
    EXPECT_EQ(below.Red(), 0);
    EXPECT_LT(below.Alpha(), 255);
    EXPECT_GT(below.Alpha(), 0);
    EXPECT_EQ(source->Width(), 40);
    EXPECT_THROW(ZarvoDataView::Internal::GridRenderer::AddShadow(nullptr, 10, false, false, true, true), fw::NilObjectException);
}

}  // namespace
