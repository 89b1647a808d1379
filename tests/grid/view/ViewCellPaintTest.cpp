// Painting of cells: the focused cell's outline.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OpenGridView.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRenderPlan.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"

namespace GridRenderPlan = ZarvoDataView::Internal::GridRenderPlan;
using grid_view_testing::DataViewInternals;
using grid_view_testing::DisplayColumn;
using grid_view_testing::Grid;
using grid_view_testing::OpenView;

namespace {

TEST(ViewCellPaint, FocusColourIsSoftenedTowardTheMiddle) {
    struct Case {
        std::uint32_t in;
        double value;
    };
    // Both ends of the scale come out at 0.85: white and blue from value 1, black from value 0.
    // Mid grey, at 128 / 255 = 0.502, keeps its value.
    for (const Case& c : std::vector<Case>{{0xFFFFFF, 0.85}, {0x000000, 0.85}, {0x0000FF, 0.85}, {0x808080, 0.5}}) {
        SCOPED_TRACE(c.in);
        const fw::Color in = fw::Color::FromPacked(c.in);
        const fw::Color out = GridRenderPlan::SoftenedFocusColor(in);
        EXPECT_NEAR(out.Value(), c.value, 0.01);
        // The change is to the value alone; hue, saturation and full opacity have to come through.
        EXPECT_NEAR(out.Hue(), in.Hue(), 0.01);
        EXPECT_NEAR(out.Saturation(), in.Saturation(), 0.01);
        EXPECT_EQ(out.Alpha(), 0);
    }
}

TEST(ViewCellPaint, FocusFrameLiesOnePixelOutsideTheZoomedCell) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*", "*"}, 10);
    v->setFocusedCell(ZarvoDataView::Internal::GridCell{3, 1});
    ASSERT_TRUE(v->FocusedCell());
    // The cell's rectangle before zoom and scrolling; the expected numbers below apply both to it.
    const fw::Rect cell = GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(1));
    // A red that must not show up: the window has no focus, so a frame in this colour would mean
    // that the focused look was taken.
    PropertiesOf(*v).SetSystemColor("FocusColor", fw::Color::FromPacked(0xFF0000));

    struct Case {
        double offsetX, offsetY, scale, pen;
    };
    // The pen follows the scale but does not go below 1: scale 2 gives 2, scale 0.5 gives 1.
    for (const Case& c : std::vector<Case>{{0, 0, 1, 1}, {5, 3.3, 2, 2}, {0, 0, 0.5, 1}}) {
        fw::RecordingGraphics g(400, 300);
        RendererOf(*v).Draw_CellRect(g, c.offsetX, c.offsetY, 0, c.scale);
        ASSERT_EQ(g.Calls().size(), 1u);
        const auto& call = g.Calls()[0];
        EXPECT_EQ(call.name, "DrawRect");
        // The top is rounded and the left is not. With offsets 5 and 3.3 at scale 2, the left is 2
        // * Left - 10 - 1 and the top is ceil(2 * Top) - floor(6.6) - 1, so 6 is taken off and not
        // 6.6. The extra 2 in width and height is one pixel on each side.
        const std::vector<double> want = {
            static_cast<double>(cell.Left) * c.scale - c.scale * c.offsetX - 1,
            std::ceil(static_cast<double>(cell.Top) * c.scale) - std::floor(c.scale * c.offsetY) - 1,
            static_cast<double>(cell.Width) * c.scale + 2, static_cast<double>(cell.Height) * c.scale + 2};
        EXPECT_EQ(call.numbers, want);
        EXPECT_EQ(call.penWidth, c.pen);
        // The headless window is not focused: the unfocused highlight colour.
        EXPECT_EQ(call.foreColor, GridRenderPlan::SoftenedFocusColor(v->iListDisabledHighlightColor()));
    }
}

TEST(ViewCellPaint, OwnerMayDrawTheFocusFrameAndOpeningFoldersShiftIt) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*", "*"}, 10);
    v->setFocusedCell(ZarvoDataView::Internal::GridCell{3, 1});
    const fw::Rect cell = GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(1));
    std::vector<fw::Rect> told;
    bool answer = true;
    // Gets the rectangle before the view draws its frame. The answer true means that the owner has
    // drawn it; false leaves it to the view.
    v->DrawCellRect = [&](fw::Graphics&, fw::Rect r, std::int64_t row, std::int64_t column) {
        EXPECT_EQ(row, 3);
        EXPECT_EQ(column, 1);
        told.push_back(r);
        return answer;
    };
    fw::RecordingGraphics g(400, 300);
    // The focused row 3 lies below the end row 2, so it moves with the animation, by whole pixels:
    // 7.9 becomes 7.
    grid_fixture::FolderAnimationEndRow(*v) = 2;
    RendererOf(*v).Draw_CellRect(g, 0, 0, 7.9, 1);
    EXPECT_TRUE(g.Lines("DrawRect").empty());
    grid_fixture::FolderAnimationEndRow(*v) = 4;  // the focused row lies above the moving rows
    answer = false;
    RendererOf(*v).Draw_CellRect(g, 0, 0, 7.9, 1);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].Top, cell.Top + 7);
    EXPECT_EQ(told[1].Top, cell.Top);
    // Both draws went into the same graphics. The single frame is the second one, where the owner
    // answered false.
    EXPECT_EQ(g.Lines("DrawRect").size(), 1u);
}

}  // namespace
