// The grid-line pass: grid lines and cell borders around the painted cells,
// each shared edge once, after the owner's GridlinePaint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "OpenGridView.h"
#include "UnopenedViewTest.h"
#include "grid/store/DataSource.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"

using ZarvoDataView::Internal::ViewSettings;

using grid_view_testing::DataViewInternals;
using grid_view_testing::Grid;
using grid_view_testing::OpenView;
using grid_view_testing::GridView;

namespace {

using grid_view_testing::DataSource;
using Lines = std::vector<std::string>;

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGridH = 0x00AA00, kGridV = 0x0000AA;

// "x1 y1 x2 y2 width &colour" of every stroke, in pixel coordinates.
std::vector<std::string> Strokes(const fw::RecordingGraphics& g) {
    std::vector<std::string> out;
    for (const auto& c : g.Calls()) {
        if (c.name != "StrokeLine") continue;
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%g %g %g %g w%g #%06X", c.numbers[0] - 0.5, c.numbers[1] - 0.5,
                      c.numbers[2] - 0.5, c.numbers[3] - 0.5, c.numbers[4], c.foreColor.Packed());
        out.emplace_back(buffer);
    }
    return out;
}

class ViewGridLines : public ::testing::Test {
protected:
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<GridView> v = OpenView(400, 300);
    std::int64_t W = 4;  // three columns

    void SetUp() override {
        Grid(*v, {"100", "100", "100"}, 4);
        PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontalColor, fw::Color::FromPacked(kGridH));
        PropertiesOf(*v).Set(&ViewSettings::miGridLinesVerticalColor, fw::Color::FromPacked(kGridV));
    }
    ZarvoDataView::Internal::GridCellRect Cell(std::int64_t row, std::int64_t column, fw::Rect rect) const {
        return {row * W + column, rect};
    }
    // The cell (row, column) in a grid of 100 x 20 cells.
    ZarvoDataView::Internal::GridCellRect Cell(std::int64_t row, std::int64_t column) const {
        return Cell(row, column, fw::Rect(column * 100, row * 20, 100, 20));
    }
    std::vector<std::string> Pass(const ZarvoDataView::Internal::GridCellRects& cells, double width = 1,
                                  std::int64_t shiftX = 0, std::int64_t eventShiftX = 0, std::int64_t shiftY = 0) {
        fw::RecordingGraphics g(400, 300);
        RendererFaceOf(*v).drawGridLines(g, cells, shiftX, eventShiftX, shiftY, width);
        EXPECT_FALSE(g.AntiAlias());
        return Strokes(g);
    }
    DataSource& S() { return *ShownStoreOf(*v); }
};


TEST_F(ViewGridLines, EmptyPassDrawsNothingAndForgetsTheEdges) {
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 3);
    RendererState(*v).DrawnGridLinesT = {1, 2};
    RendererState(*v).DrawnGridLinesB = {3};
    EXPECT_TRUE(Pass({}).empty());
    EXPECT_TRUE(RendererState(*v).DrawnGridLinesT.empty());
    EXPECT_TRUE(RendererState(*v).DrawnGridLinesB.empty());
}

TEST_F(ViewGridLines, SingleCellAndItsNeighbourIndexes) {
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 3);
    // Top 10, bottom 30: lines one pixel above the top and on the bottom.
    EXPECT_EQ(Pass({Cell(2, 1, fw::Rect(0, 10, 50, 20))}),
              (Lines{"0 9 50 9 w1 #00AA00", "0 30 50 30 w1 #00AA00"}));
    // Cell (2, 1) is index 9: the cells above and below share its edges.
    EXPECT_TRUE(RendererState(*v).DrawnGridLinesB.contains(5));
    EXPECT_TRUE(RendererState(*v).DrawnGridLinesT.contains(13));
}

TEST_F(ViewGridLines, CellsAreVisitedByAscendingIndex) {
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesVertical, 3);
    const Lines drawn = Pass({Cell(1, 1), Cell(0, 0), Cell(0, 2)});
    EXPECT_EQ(drawn, (Lines{"0 0 0 20 w1 #0000AA", "100 0 100 20 w1 #0000AA", "200 0 200 20 w1 #0000AA",
                            "300 0 300 20 w1 #0000AA", "100 20 100 40 w1 #0000AA", "200 20 200 40 w1 #0000AA"}));
}

TEST_F(ViewGridLines, UpperCellDecidesTheSharedEdge) {
    struct Case {
        const char* name;
        std::int64_t horizontal;
        std::int64_t upperBottom;  // style of the upper cell's bottom border
        Lines want;
    };
    const std::vector<Case> cases = {
        {"upperBorder", 0, 3, {"0 20 100 20 w1 #FF0000"}},
        {"upperBorderOverGrid", 3, 3,
         {"0 20 100 20 w1 #FF0000", "0 -1 100 -1 w1 #00AA00", "0 40 100 40 w1 #00AA00"}},
        {"gridLine", 3, 0, {"0 -1 100 -1 w1 #00AA00", "0 20 100 20 w1 #00AA00", "0 40 100 40 w1 #00AA00"}},
        // No line above: the lower cell's own (thick) top border.
        {"lowerBorder", 0, 0, {"0 20 100 20 w2 #0000FF"}},
        // Style 1 draws nothing yet holds the edge.
        {"styleOne", 1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, c.horizontal);
        S().setCellBorderBottom(0, 0, c.upperBottom);
        S().setCellBorderColorBottom(0, 0, fw::Color::FromPacked(kRed));
        S().setCellBorderTop(1, 0, 4);
        S().setCellBorderColorTop(1, 0, fw::Color::FromPacked(kBlue));
        EXPECT_EQ(Pass({Cell(0, 0), Cell(1, 0)}), c.want);
    }
}

TEST_F(ViewGridLines, BordersReplaceTheirGridLines) {
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 2);
    S().setCellBorderTop(0, 0, 3);
    // The border at the top, no dotted line above it; borders without a
    // colour take the grid colour of their orientation.
    EXPECT_EQ(Pass({Cell(0, 0)}), (Lines{"0 0 100 0 w1 #00AA00", "0 20 100 20 w1 #00AA00"}));

    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 0);
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesVertical, 3);
    S().setCellBorderTop(0, 0, 0);
    S().setCellBorderRight(0, 0, 1);
    // Style 1 on the right: nothing on that edge from either cell.
    EXPECT_EQ(Pass({Cell(0, 0), Cell(0, 1)}), (Lines{"0 0 0 20 w1 #0000AA", "200 0 200 20 w1 #0000AA"}));
    // Style 1 on a left side keeps the line the left neighbour drew.
    S().setCellBorderRight(0, 0, 0);
    S().setCellBorderLeft(0, 1, 1);
    EXPECT_EQ(Pass({Cell(0, 0), Cell(0, 1)}),
              (Lines{"0 0 0 20 w1 #0000AA", "100 0 100 20 w1 #0000AA", "200 0 200 20 w1 #0000AA"}));
}

TEST_F(ViewGridLines, WidthAndOffsets) {
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 4);
    EXPECT_EQ(Pass({Cell(0, 0)}, 1.9), (Lines{"0 -1 100 -1 w2 #00AA00", "0 20 100 20 w2 #00AA00"}));
    EXPECT_EQ(Pass({Cell(0, 0)}, 2.0), (Lines{"0 -1 100 -1 w4 #00AA00", "0 20 100 20 w4 #00AA00"}));

    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 3);
    std::vector<fw::Rect> seen;
    v->GridlinePaint = [&](fw::Graphics&, std::int64_t, std::int64_t, fw::Rect& rect) {
        seen.push_back(rect);
        rect = fw::Rect(0, 0, 1, 1);  // changing it has no effect
        return false;
    };
    EXPECT_EQ(Pass({Cell(1, 0)}, 1, 5, 7, 12), (Lines{"-5 7 95 7 w1 #00AA00", "-5 28 95 28 w1 #00AA00"}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], fw::Rect(-7, 20, 100, 20));
}

TEST_F(ViewGridLines, OwnerDrawnCellsHoldTheirEdges) {
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 3);
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesVertical, 3);
    std::vector<std::pair<std::int64_t, std::int64_t>> asked;
    v->GridlinePaint = [&](fw::Graphics&, std::int64_t row, std::int64_t column, fw::Rect&) {
        asked.emplace_back(row, column);
        return row == 1 && column == 1;
    };
    ZarvoDataView::Internal::GridCellRects cells;
    for (std::int64_t r = 0; r < 3; ++r) {
        for (std::int64_t c = 0; c < 3; ++c) cells.push_back(Cell(r, c));
    }
    const Lines drawn = Pass(cells);
    EXPECT_EQ(asked.size(), 9u);
    auto has = [&](const std::string& line) { return std::find(drawn.begin(), drawn.end(), line) != drawn.end(); };
    // Lines drawn earlier on its top and left edges stay.
    EXPECT_TRUE(has("100 20 200 20 w1 #00AA00"));
    EXPECT_TRUE(has("100 20 100 40 w1 #0000AA"));
    // None on its right and bottom edges: the owner holds them.
    EXPECT_FALSE(has("100 40 200 40 w1 #00AA00"));
    EXPECT_FALSE(has("200 20 200 40 w1 #0000AA"));
    // Every edge once.
    std::vector<std::string> sorted = drawn;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(ViewGridLines, EdgeOfASpanningCellIsDrawnOnce) {
    struct Case {
        const char* name;
        std::int64_t horizontal, vertical;
        ZarvoDataView::Internal::GridCellRects cells;
        Lines onEdge;  // strokes that lie on the edge between the span and its neighbour
    };
    const std::vector<Case> cases = {
        // Two columns wide, then the cell right of the span.
        {"columns", 0, 3, {Cell(0, 0, fw::Rect(0, 0, 200, 20)), Cell(0, 2)}, {"200 0 200 20 w1 #0000AA"}},
        // Two rows tall, then the cell under the span (its line one pixel
        // above its top would double the span's bottom line).
        {"rows", 3, 0, {Cell(0, 0, fw::Rect(0, 0, 100, 40)), Cell(2, 0)},
         {"0 40 100 40 w1 #00AA00", "0 39 100 39 w1 #00AA00"}},
        // Two rows tall, then the cell right of its lower half.
        {"rowsRight", 0, 3, {Cell(0, 0, fw::Rect(0, 0, 100, 40)), Cell(1, 1)},
         {"100 0 100 40 w1 #0000AA", "100 20 100 40 w1 #0000AA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, c.horizontal);
        PropertiesOf(*v).Set(&ViewSettings::miGridLinesVertical, c.vertical);
        const Lines drawn = Pass(c.cells);
        const auto onEdge = std::count_if(drawn.begin(), drawn.end(), [&](const std::string& s) {
            return std::find(c.onEdge.begin(), c.onEdge.end(), s) != c.onEdge.end();
        });
        EXPECT_EQ(onEdge, 1) << ::testing::PrintToString(drawn);
    }
    // A right border on the span: drawn at its right edge, and the cell to
    // its right draws no second line there.
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 0);
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesVertical, 0);
    S().setCellBorderRight(0, 0, 3);
    S().setCellBorderLeft(0, 2, 3);
    EXPECT_EQ(Pass({Cell(0, 0, fw::Rect(0, 0, 200, 20)), Cell(0, 2)}), (Lines{"200 0 200 20 w1 #0000AA"}));
}

TEST_F(ViewGridLines, PassRequiredBySettingsOrBorders) {
    EXPECT_TRUE(RendererFaceOf(*v).GridlinePaintRequired());  // on by default
    PropertiesOf(*v).Set(&ViewSettings::mGridlinePaintEnabled, false);
    for (std::int64_t h : {0, 1}) {
        for (std::int64_t vert : {0, 1}) {
            PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, h);
            PropertiesOf(*v).Set(&ViewSettings::miGridLinesVertical, vert);
            EXPECT_FALSE(RendererFaceOf(*v).GridlinePaintRequired());
        }
    }
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesVertical, 2);
    EXPECT_TRUE(RendererFaceOf(*v).GridlinePaintRequired());
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesVertical, 0);
    S().setCellBorderLeft(3, 2, 1);
    EXPECT_TRUE(RendererFaceOf(*v).GridlinePaintRequired());

    // Clearing the borders keeps the grid-line settings and repaints.
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 3);
    CellAttributesOf(*v).ClearBorders();
    EXPECT_FALSE(S().HasCellBorders());
    EXPECT_EQ(PropertiesOf(*v).Settings().miGridLinesHorizontal, 3);
    PropertiesOf(*v).Set(&ViewSettings::miGridLinesHorizontal, 0);
    EXPECT_FALSE(RendererFaceOf(*v).GridlinePaintRequired());
}

using ViewGridLinesNoStore = UnopenedViewTest;

TEST_F(ViewGridLinesNoStore, NoStoreNeedsNoPassAndHasNoBordersToClear) {
    PropertiesOf(*view).Set(&ViewSettings::mGridlinePaintEnabled, false);
    ShownStoreOf(*view) = nullptr;
    EXPECT_FALSE(RendererFaceOf(*view).GridlinePaintRequired());
    EXPECT_NO_THROW(CellAttributesOf(*view).ClearBorders());
    PropertiesOf(*view).Set(&ViewSettings::mGridlinePaintEnabled, true);
    EXPECT_TRUE(RendererFaceOf(*view).GridlinePaintRequired());
}

}  // namespace
