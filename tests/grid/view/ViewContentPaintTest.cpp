// The content layer's paint geometry: segments, the rows walked, row places.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "grid/view/GridRenderPlan.h"

namespace {

namespace GridRenderPlan = ZarvoDataView::Internal::GridRenderPlan;
using Segments = GridRenderPlan::PaintSegments;
using Place = GridRenderPlan::PaintRowPlace;

TEST(ContentPaintGeometryTest, SegmentsFollowTheHorizontalScroll) {
    struct Case {
        double viewWidth, boundsLeft, boundsWidth;
        Segments expected;
    };
    const Case cases[] = {
        {400, 0, 1000, {400, 0}},      // not scrolled
        {400, -399.5, 1000, {400, 0}}, // still inside the first segment
        {400, -800, 1000, {400, 2}},
        {400, 0, 250.7, {250, 0}},     // content narrower than the view
        {0, -50, 0, {1, 50}},          // no width: segments of one point
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GridRenderPlan::Calculate_PaintSegments(c.viewWidth, c.boundsLeft, c.boundsWidth), c.expected)
            << c.viewWidth << " " << c.boundsLeft;
    }
}

TEST(ContentPaintGeometryTest, RowListHoldsTheLockedRowsThenTheVisibleOnes) {
    EXPECT_EQ(GridRenderPlan::Build_PaintRowList(0, 5, 8), (std::vector<std::int64_t>{5, 6, 7, 8}));
    EXPECT_EQ(GridRenderPlan::Build_PaintRowList(2, 10, 12), (std::vector<std::int64_t>{0, 1, 10, 11, 12}));
    // The first visible row raised to the last locked row stands twice.
    EXPECT_EQ(GridRenderPlan::Build_PaintRowList(2, 0, 2), (std::vector<std::int64_t>{0, 1, 1, 2}));
    EXPECT_TRUE(GridRenderPlan::Build_PaintRowList(0, 4, 3).empty());
}

TEST(ContentPaintGeometryTest, RowsReachTheNextRowOrTakeTheirOwnHeight) {
    // Row at 40 of 20, next at 60, heading 24, 1 pixel per unit.
    EXPECT_EQ(GridRenderPlan::Place_PaintRow(40, 60, 20, 1, 24, 0, false), (Place{64, 20}));
    EXPECT_EQ(GridRenderPlan::Place_PaintRow(40, 60, 20, 1, 24, 0, true), (Place{64, 21}));
    // Fractional scale: the top rounds up, the height reaches the next top.
    EXPECT_EQ(GridRenderPlan::Place_PaintRow(10, 30, 20, 1.5, 0, 0, false), (Place{15, 30}));
    EXPECT_EQ(GridRenderPlan::Place_PaintRow(10.5, 30, 20, 1.5, 0, 0, true), (Place{16, 31}));
    // A vertical origin moves every row up by floor(s x oy).
    EXPECT_EQ(GridRenderPlan::Place_PaintRow(40, 60, 20, 1, 24, 30.5, false), (Place{34, 20}));
}

}  // namespace
