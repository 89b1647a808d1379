// The heading strip drawn into a graphics: cached segment pictures, the
// locked columns' headings, heading cells with their owner events,
// backgrounds, sort indicators and check-all boxes; column pictures for
// column drags and resizes; the translucent heading's frame.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "OpenGridView.h"
#include "grid/store/DataSource.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/GridTheme.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"
#include "grid/view/ColumnLayout.h"

using ZarvoDataView::Internal::ViewSettings;

using ZarvoDataView::Internal::HeadingStrip;
namespace HeadingPlan = ZarvoDataView::Internal::HeadingPlan;
using grid_view_testing::DataViewInternals;
using grid_view_testing::Grid;
using grid_view_testing::OpenView;
using grid_view_testing::GridView;

namespace {

constexpr std::int64_t kHeading = 22;

// A view of 400 x 200 points with the given column widths, a heading of
// 22 points, captions "Name", "Host", "Port", ... and column 1 sorted.
std::shared_ptr<GridView> HeadedView(const std::vector<std::string>& widths = {"120", "100", "*"},
                                     std::shared_ptr<canvas_testing::FakeNativeHost> host =
                                         canvas_testing::TransientHost()) {
    auto v = OpenView(400, 200, std::move(host));
    Grid(*v, widths, 5);
    const char* captions[] = {"Name", "Host", "Port", "User", "Note"};
    for (std::size_t i = 0; i < widths.size() && i < 5; ++i) ShownStoreOf(*v)->Columns()[i]->Heading = captions[i];
    v->setiHasHeading(true);
    v->setiHeadingHeight(kHeading);
    HeadingState(*v).SortColumn = 1;
    ShownStoreOf(*v)->Columns()[1]->SortDirection = 1;
    ThemeOf(*v).UpdateSystemColors();
    HeadingStripOf(*v).RenewCache();
    return v;
}

std::vector<std::string> Named(const fw::RecordingGraphics& g, const char* name) { return g.Lines(name); }

int CountCalls(const fw::RecordingGraphics& g, const char* name) {
    return static_cast<int>(g.Lines(name).size());
}

// Pixels of the rectangle that differ clearly from the colour at its left top.
int InkIn(const QImage& image, int x0, int y0, int x1, int y1) {
    const QColor base = image.pixelColor(x0, y0);
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - base.red()) + std::abs(c.green() - base.green()) +
                    std::abs(c.blue() - base.blue()) > 90)
                ++ink;
        }
    return ink;
}

}  // namespace

TEST(ViewHeadingStrip, SystemHeadingShowsTheSortIndicatorOnTheSortedColumn) {
    fw::ScopedVirtualScheduler clock;
    struct Look {
        const char* name;
        QPalette palette;
    };
    for (const Look& look : {Look{"light", fw::SystemColors::LightPalette()},
                             Look{"dark", fw::SystemColors::DarkPalette()}}) {
        auto host = canvas_testing::TransientHost();
        host->palette = look.palette;
        auto v = HeadedView({"120", "100", "*"}, host);
        auto picture = fw::Picture::Create(400, 40);
        fw::Graphics& g = *picture->Graphics();
        g.SetForeColor(fw::Color::RGB(255, 0, 255));
        g.FillRect(0, 0, 400, 40);  // magenta shows what the heading leaves out
        HeadingStripOf(*v).Draw_StaticHeader(g, false);
        const QImage image = picture->ToQImage();
        const QString file = QDir(QStringLiteral(MARQUELL_BINARY_DIR))
                                 .filePath(QStringLiteral("grid-heading-%1.png").arg(QString::fromLatin1(look.name)));
        ASSERT_TRUE(image.save(file)) << file.toStdString();

        ASSERT_EQ(HeadingState(*v).RenderedHeading->size(), 1u);
        EXPECT_EQ(HeadingState(*v).RenderedHeading->count(0), 1u);
        // The heading covers the whole strip, and nothing below it.
        for (int x : {2, 150, 390}) {
            EXPECT_NE(image.pixelColor(x, 10), QColor(255, 0, 255)) << x;
            EXPECT_EQ(image.pixelColor(x, kHeading + 4), QColor(255, 0, 255)) << x;
        }
        // The sorted column (120 .. 220) shows an indicator at its right;
        // the unsorted first column has none there.
        EXPECT_GT(InkIn(image, 190, 3, 216, kHeading - 3), 4) << look.name;
        EXPECT_EQ(InkIn(image, 90, 3, 116, kHeading - 3), 0) << look.name;
        // A dark palette gives a dark heading, a light one a light heading.
        const int lightness = image.pixelColor(60, 3).lightness();
        if (std::string(look.name) == "dark") {
            EXPECT_LT(lightness, 128);
        } else {
            EXPECT_GT(lightness, 128);
        }
    }
}

TEST(ViewHeadingStrip, SegmentsAreCachedAndFollowTheHorizontalScroll) {
    fw::ScopedVirtualScheduler clock;
    auto v = HeadedView({"300", "300", "300"});
    fw::RecordingGraphics g(400, 200);
    HeadingStripOf(*v).Draw_StaticHeader(g, false);
    ASSERT_EQ(Named(g, "DrawPicture").size(), 1u);
    EXPECT_EQ(g.Calls().back().numbers[0], 0);
    const fw::PictureRef first = HeadingState(*v).RenderedHeading->at(0);
    EXPECT_EQ(first->PixelWidth(), 400);
    EXPECT_EQ(first->PixelHeight(), kHeading);

    // Drawn again: the same picture, nothing rendered anew.
    g.ClearCalls();
    HeadingStripOf(*v).Draw_StaticHeader(g, false);
    EXPECT_EQ(HeadingState(*v).RenderedHeading->at(0), first);

    // Scrolled by exactly one width: segments 1 and 2, both cached.
    v->setScrollPositionX(400);
    g.ClearCalls();
    HeadingStripOf(*v).Draw_StaticHeader(g, false);
    std::vector<double> xs;
    for (const auto& call : g.Calls())
        if (call.name == "DrawPicture") xs.push_back(call.numbers[0]);
    EXPECT_EQ(xs, (std::vector<double>{0, 400}));
    EXPECT_EQ(HeadingState(*v).RenderedHeading->count(1), 1u);
    EXPECT_EQ(HeadingState(*v).RenderedHeading->count(2), 1u);
    // Each segment lies on the control background first.
    EXPECT_EQ(CountCalls(g, "FillRect"), 2);

    // At backing scale 2 a segment has twice the pixels and draws at the same size.
    v->setScrollPositionX(0);
    v->mBackingScale = 2;
    ColumnLayoutOf(*v).CachedColumnWidths.clear();
    v->Calculate_ColumnWidths();
    HeadingStripOf(*v).RenewCache();
    g.ClearCalls();
    HeadingStripOf(*v).Draw_StaticHeader(g, false);
    const fw::PictureRef sharp = HeadingState(*v).RenderedHeading->at(0);
    EXPECT_EQ(sharp->PixelWidth(), 800);
    EXPECT_EQ(sharp->PixelHeight(), 2 * kHeading);
    EXPECT_EQ(sharp->DrawWidth(), 400);
    EXPECT_EQ(sharp->DrawHeight(), kHeading);
}

TEST(ViewHeadingStrip, NothingWhileAColumnIsDraggedOrWithoutWidth) {
    fw::ScopedVirtualScheduler clock;
    auto v = HeadedView();
    HeadingState(*v).ColumnDraggingIndex = 1;
    fw::RecordingGraphics g(400, 200);
    HeadingStripOf(*v).Draw_StaticHeader(g, false);
    EXPECT_TRUE(g.Calls().empty());

    // A view that has no width yet has no segments to draw.
    auto closed = std::make_shared<GridView>();
    ShownStoreOf(*closed)->AddColumn("A");
    closed->setiHasHeading(true);
    closed->setiLockedColumnCount(1);
    closed->setScrollBounds(std::make_shared<ZarvoGeometry::DoubleRect>(-50, 0, 400, 100));
    HeadingStripOf(*closed).Draw_StaticHeader(g, false);
    EXPECT_TRUE(g.Calls().empty());
    EXPECT_TRUE(!HeadingState(*closed).RenderedHeading || HeadingState(*closed).RenderedHeading->empty());
}

TEST(ViewHeadingStrip, LockedHeadingStaysAtTheLeftWithItsSeparator) {
    fw::ScopedVirtualScheduler clock;
    auto v = HeadedView({"120", "300", "300"});
    v->setiLockedColumnCount(1);
    fw::RecordingGraphics g(400, 200);
    HeadingStripOf(*v).Draw_StaticHeader(g, false);
    EXPECT_TRUE(Named(g, "DrawLine").empty());  // not scrolled: no locked pass

    v->setScrollPositionX(50);
    g.ClearCalls();
    HeadingStripOf(*v).Draw_StaticHeader(g, false);
    const auto lines = Named(g, "DrawLine");
    ASSERT_EQ(lines.size(), 2u);
    const std::int64_t space = v->Calculate_HeadingSpace(true);
    EXPECT_EQ(lines[0], "DrawLine 119 0 119 " + std::to_string(space));
    EXPECT_EQ(lines[1], "DrawLine 120 0 120 " + std::to_string(space));
    const auto& calls = g.Calls();
    EXPECT_EQ(calls[calls.size() - 2].foreColor, fw::Color::FromPacked(0x44666666));
    EXPECT_EQ(calls.back().foreColor, fw::Color::FromPacked(0xEE000000));
    // With system headings the locked area is cleared before its picture.
    EXPECT_EQ(Named(g, "ClearRect").size(), 1u);
    EXPECT_EQ(Named(g, "DrawPicture").back(), "DrawPicture 0 0");
}

TEST(ViewHeadingStrip, OwnerEventsTakeOverBackgroundAndCaption) {
    fw::ScopedVirtualScheduler clock;
    auto v = HeadedView();
    std::vector<std::int64_t> backgrounds;
    std::vector<std::string> captions;
    v->HeadingBackGroundPaint = [&](fw::Graphics& g, std::int64_t column, std::int64_t x, std::int64_t width) {
        backgrounds.push_back(column);
        EXPECT_EQ(x, 0);
        EXPECT_GT(width, 1);
        g.FillRect(0, 0, 5, 5);
        return true;
    };
    v->HeadingTextPaint = [&](fw::Graphics& g, std::int64_t column, std::int64_t x, std::int64_t y,
                              std::int64_t width) {
        captions.push_back(std::to_string(column) + ":" + std::to_string(x) + "," + std::to_string(y) + "," +
                           std::to_string(width));
        EXPECT_EQ(g.ScaleX(), 2);
        return column == 0;
    };
    PropertiesOf(*v).Set(&ViewSettings::miCellPadding, 3);
    fw::RecordingGraphics g(300, 44);
    // Two columns and the filler of a picture 300 pixels wide at scale 2.
    HeadingStripOf(*v).Render_HeaderCell(g, "Name", 0, 0, 100, 44, 2, false, true, -1);
    HeadingStripOf(*v).Render_HeaderCell(g, "Host", 1, 100, 100, 44, 2, false, true, -1);
    HeadingStripOf(*v).Render_HeaderCell(g, "", -1, 200, 100, 44, 2, false, true, -1);
    EXPECT_EQ(backgrounds, (std::vector<std::int64_t>{0, 1, -1}));
    ASSERT_EQ(captions.size(), 3u);
    // Text x and width in points: inset 3, width (100 - 12) / 2, and 10 units
    // less for the sorted column's indicator.
    EXPECT_EQ(captions[0].substr(0, 4), "0:3,");
    EXPECT_EQ(captions[0].substr(captions[0].rfind(',')), ",44");
    EXPECT_EQ(captions[1].substr(captions[1].rfind(',')), ",39");
    // No standard background at all; the caption of column 0 was the owner's.
    EXPECT_EQ(CountCalls(g, "DrawPicture"), 0);
    int captionCalls = 0;
    for (const auto& call : g.Calls())
        if (call.name == "DrawString" && call.text == "Name") ++captionCalls;
    EXPECT_EQ(captionCalls, 0);

    // A column of type 7 reports its caption as a cell of row -1.
    ShownStoreOf(*v)->Columns()[2]->Type = 7;
    int cellEvents = 0;
    std::int64_t cellRow = 0;
    v->CellTextPaint = [&](fw::Graphics&, std::int64_t row, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
        ++cellEvents;
        cellRow = row;
        return true;
    };
    captions.clear();
    HeadingStripOf(*v).Render_HeaderCell(g, "Port", 2, 0, 100, 44, 2, false, true, -1);
    EXPECT_EQ(cellEvents, 1);
    EXPECT_EQ(cellRow, -1);
    EXPECT_TRUE(captions.empty());
}

TEST(ViewHeadingStrip, StandardBackgroundLooksAndTheOwnSortTriangle) {
    fw::ScopedVirtualScheduler clock;
    auto v = HeadedView();
    const std::int64_t last = v->iColumnCount() - 1;

    // System headings: the style's section plus the border separator and bottom line.
    fw::RecordingGraphics sys(300, 22);
    HeadingStripOf(*v).StandardHeadingBackgroundPaint(sys, 0, 0, 100, 22);
    EXPECT_EQ(CountCalls(sys, "DrawPicture"), 1);
    EXPECT_EQ(Named(sys, "DrawLine"), (std::vector<std::string>{"DrawLine 99 3 99 18", "DrawLine 0 21 99 21"}));

    // Own flat look; sort indicators the view's own, in the caption colour.
    v->setiUsesSystemHeaders(false);
    PropertiesOf(*v).Set(&ViewSettings::mUsesSystemSortIndicators, false);
    PropertiesOf(*v).Set(&ViewSettings::miFlatHeader, true);
    fw::RecordingGraphics flat(300, 22);
    HeadingStripOf(*v).Render_HeaderCell(flat, "Host", 1, 100, 100, 22, 1, false, true, -1);
    const auto polygons = Named(flat, "FillPolygon");
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0], "FillPolygon 190 8.5 196 8.5 193 13.5");  // ascending: pointing down
    for (const auto& call : flat.Calls()) {
        if (call.name == "FillPolygon") {
            EXPECT_EQ(call.foreColor, PropertiesOf(*v).Settings().miHeadingSelectedTextColor);
        }
    }
    EXPECT_EQ(CountCalls(flat, "DrawPicture"), 0);  // no system section

    // The last column paints the filler to the graphics' end first.
    fw::RecordingGraphics filler(300, 22);
    HeadingStripOf(*v).StandardHeadingBackgroundPaint(filler, last, 100, 100, 22);
    const auto fills = Named(filler, "FillRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0], "FillRect 199 0 102 22");
    EXPECT_EQ(fills[1], "FillRect 100 0 100 22");
    EXPECT_EQ(Named(filler, "DrawLine")[0], "DrawLine 299 3 299 18");

    // A zero-width column that is not the last paints nothing.
    fw::RecordingGraphics empty(300, 22);
    HeadingStripOf(*v).StandardHeadingBackgroundPaint(empty, 0, 100, 0, 22);
    EXPECT_TRUE(empty.Calls().empty());
}

TEST(ViewHeadingStrip, ShadedLookHasNoGradientBelowTwoUnitsOfHeight) {
    ZarvoDataView::Internal::OwnHeadingLook look;
    look.background = fw::Color::RGB(200, 200, 200);
    look.selectedBackground = fw::Color::RGB(0, 0, 200);
    for (bool sort : {false, true}) {
        look.sortColumn = sort;
        fw::RecordingGraphics tiny(10, 1);
        HeadingPlan::PaintOwnHeadingBackground(tiny, look, 0, 10, 1);
        EXPECT_EQ(CountCalls(tiny, "FillRect"), 1) << sort;
        // Only the edges (or the sort column's outline) remain besides the fill.
        EXPECT_EQ(static_cast<int>(tiny.Calls().size()), sort ? 2 : 3) << sort;
    }
}

TEST(ViewHeadingStrip, CheckAllBoxSitsLeftOfTheCaption) {
    fw::ScopedVirtualScheduler clock;
    auto v = HeadedView();
    auto& column = *ShownStoreOf(*v)->Columns()[0];
    column.Type = 2;
    column.HasCheckAllCheckBox = true;
    PropertiesOf(*v).Set(&ViewSettings::miCellPadding, 2);
    fw::RecordingGraphics g(300, 44);
    std::int64_t textX = -1;
    v->HeadingTextPaint = [&](fw::Graphics&, std::int64_t, std::int64_t x, std::int64_t, std::int64_t) {
        textX = x;
        return true;
    };
    HeadingStripOf(*v).Render_HeaderCell(g, "All", 0, 10, 150, 44, 2, false, true, -1);
    // Gap 2 x 2 + 2 x 2 = 8, box 36: drawn at 10 + 8, (44 - 36) / 2.
    EXPECT_EQ(Named(g, "DrawPicture").back(), "DrawPicture 18 4 36 36");
    EXPECT_EQ(textX, (4 + 8 + 36 + 4) / 2);
}

TEST(ViewHeadingStrip, ColumnPicturesForDragAndResize) {
    fw::ScopedVirtualScheduler clock;
    const auto& mask = ZarvoDataView::Internal::HeadingPlan::maskArray();
    EXPECT_EQ(mask[0], 51);
    EXPECT_EQ(mask[128], 153);
    EXPECT_EQ(mask[255], 255);
    // A column 10 points from its place slides there in eight frames.
    std::vector<std::int64_t> gaps;
    for (std::int64_t at = 0; at != 10;) {
        at = HeadingPlan::ColumnDragStep(at, 10);
        gaps.push_back(10 - at);
    }
    EXPECT_EQ(gaps, (std::vector<std::int64_t>{8, 6, 5, 4, 3, 2, 1, 0}));

    auto v = HeadedView({"120", "100", "100"});
    // The whole view high (no rows below it), heading on top.
    auto picture = HeadingStripOf(*v).render_Column(1, false, -1);
    EXPECT_EQ(picture->PixelWidth(), ShownStoreOf(*v)->Columns()[1]->WidthActual);
    EXPECT_EQ(picture->PixelHeight(), 200);
    EXPECT_LT(picture->Pixel(50, 5).Alpha(), 255);
    // No width: one pixel wide, nothing in it.
    ShownStoreOf(*v)->Columns()[2]->WidthActual = 0;
    auto none = HeadingStripOf(*v).render_Column(2, false, -1);
    EXPECT_EQ(none->PixelWidth(), 1);
    EXPECT_EQ(none->Pixel(0, 5).Alpha(), 255);
    // Translucent: opaque pixels keep 204 of 255 of their opacity.
    auto faded = HeadingStripOf(*v).render_Column(0, true, 120);
    const fw::Color c = faded->Pixel(60, 5);
    EXPECT_GE(c.Alpha(), 50);
    EXPECT_LE(c.Alpha(), 52);

    // Resizing with one locked column scrolled sideways: the divider follows it.
    auto wide = HeadedView({"120", "300", "300"});
    wide->setiLockedColumnCount(1);
    wide->setScrollPositionX(30);
    ASSERT_EQ(wide->ScrollPositionX(), 30);
    fw::RecordingGraphics g(400, 200);
    HeadingStripOf(*wide).Draw_ResizingCOlumns(g, 30, 0);
    const auto lines = Named(g, "DrawLine");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "DrawLine 119 0 119 200");

    // Dragging: the other columns slide, the dragged one is drawn from its own picture.
    auto empty = OpenView(400, 200);
    fw::RecordingGraphics nothing(400, 200);
    HeadingStripOf(*empty).Draw_DraggingColumns(nothing, 0, 0);
    EXPECT_TRUE(nothing.Calls().empty());
}

TEST(ViewHeadingStrip, TranslucentHeadingFrame) {
    using In = ZarvoDataView::Internal::VibrantHeaderInputs;
    using Frame = ZarvoDataView::Internal::VibrantHeaderFrame;
    In in;
    in.boundsLeft = 0;
    in.boundsTop = 0;
    in.boundsWidth = 500;
    in.viewWidth = 400;
    in.viewHeight = 300;
    in.headingHeight = 22;
    in.appliedZoom = 1.5;
    in.zoom = 1.5;
    in.staticHeader = true;
    // Static, no offset, equal zooms: exactly the top ceil(22 x 1.5) points.
    EXPECT_EQ(HeadingPlan::CalculateVibrantHeaderFrame(in), (Frame{0, 300 - 33, 400, 33}));
    in.bordered = true;
    EXPECT_EQ(HeadingPlan::CalculateVibrantHeaderFrame(in), (Frame{1, 300 - 33 - 1, 398, 33}));
    in.bordered = false;
    in.staticHeader = false;
    in.boundsTop = 40;  // pulled down: the heading follows
    EXPECT_EQ(HeadingPlan::CalculateVibrantHeaderFrame(in).y, 300 - std::ceil(40 - 33.0));

    fw::ScopedVirtualScheduler clock;
    auto v = HeadedView();
    v->iEnableVibrantHeader();
    v->iEnableVibrantHeader();
    EXPECT_TRUE(HeadingState(*v).iStaticHeader);
    EXPECT_FALSE(HeadingState(*v).hasVibrantHeader);
    EXPECT_EQ(HeadingState(*v).MyVibrantView, nullptr);
    HeadingStripOf(*v).AdjustVibrantHeader();  // nothing to frame
    fw::RecordingGraphics g(400, 200);
    HeadingStripOf(*v).Draw_StaticHeader(g, false);
    EXPECT_EQ(CountCalls(g, "DrawPicture"), 1);  // still drawn by the overlay

    // A translucent heading is drawn only in header-view mode, at the top,
    // without the control background under it.
    HeadingState(*v).hasVibrantHeader = true;
    g.ClearCalls();
    HeadingStripOf(*v).Draw_StaticHeader(g, false);
    EXPECT_TRUE(g.Calls().empty());
    HeadingStripOf(*v).Draw_StaticHeader(g, true);
    EXPECT_EQ(g.Lines(), (std::vector<std::string>{"DrawPicture 0 0"}));
    // With both system settings off its cells have no background at all.
    v->setiUsesSystemHeaders(false);
    PropertiesOf(*v).Set(&ViewSettings::mUsesSystemSortIndicators, false);
    fw::RecordingGraphics cell(200, 22);
    HeadingStripOf(*v).StandardHeadingBackgroundPaint(cell, 0, 0, 100, 22);
    EXPECT_TRUE(cell.Calls().empty());
}

TEST(ViewHeadingStrip, DraggedColumnsSlideToTheirNewPlaces) {
    fw::ScopedVirtualScheduler clock;
    auto v = HeadedView({"100", "100", "100"});
    HeadingState(*v).ColumnDraggingIndex = 0;
    HeadingState(*v).ColumnDragImage = fw::Picture::Create(100, 200);
    HeadingState(*v).ColumnDraggingOffset = 10;
    HeadingState(*v).dragx = 150;
    // Column 0 is dragged past column 1: column 1 moves from 100 to 0.
    HeadingState(*v).ColumnDragCurrentPos = {0, 100, 200};
    HeadingState(*v).ColumnDragNewPositions = {100, 0, 200};
    std::vector<double> column1;
    std::vector<fw::PictureRef> seen;
    for (int frame = 0; frame < 30; ++frame) {
        fw::RecordingGraphics g(400, 200);
        HeadingStripOf(*v).Draw_DraggingColumns(g, 0, 0);
        const auto& calls = g.Calls();
        ASSERT_EQ(calls.size(), 3u);  // columns 1 and 2, the dragged column on top
        column1.push_back(calls[0].numbers[0]);
        EXPECT_EQ(calls.back().numbers, (std::vector<double>{140, 0}));
        seen.push_back(HeadingState(*v).DraggingColumnImages[1]);
        if (!HeadingState(*v).ColDragAnimating) break;
    }
    EXPECT_EQ(column1.front(), 75);  // a quarter of the way per frame
    EXPECT_EQ(column1.back(), 0);
    EXPECT_EQ(HeadingState(*v).ColumnDragCurrentPos, HeadingState(*v).ColumnDragNewPositions);
    // The dragged column itself is never drawn from the column pictures.
    EXPECT_EQ(HeadingState(*v).DraggingColumnImages[0], nullptr);
    // Column pictures are made once for the whole drag.
    for (const auto& picture : seen) EXPECT_EQ(picture, seen.front());
}

TEST(ViewHeadingStrip, ResizedColumnPicturesAreKeptWhileRowsContinueBelowTheView) {
    fw::ScopedVirtualScheduler clock;
    for (std::int64_t rows : {5, 200}) {
        auto v = HeadedView({"100", "100", "100"});
        for (std::int64_t r = 5; r < rows; ++r) ShownStoreOf(*v)->AddRow();
        GeometryOf(*v).AdjustScrollingLayerSize();
        HeadingStripOf(*v).SetResizingColumn(0);
        fw::RecordingGraphics g(400, 200);
        HeadingStripOf(*v).Draw_ResizingCOlumns(g, 0, 0);
        const fw::PictureRef first = HeadingState(*v).DraggingColumnImages.at(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->PixelWidth(), v->ColumnWidths()[0] + 1);  // one point wider than the column
        HeadingStripOf(*v).Draw_ResizingCOlumns(g, 0, 0);
        // At the rows' end the pictures are only view-high and made anew;
        // with rows below the view they are 100 pixels taller and kept.
        EXPECT_EQ(HeadingState(*v).DraggingColumnImages.at(0) == first, rows == 200) << rows;
        EXPECT_EQ(first->PixelHeight(), rows == 200 ? 300 : 200) << rows;
    }
}
