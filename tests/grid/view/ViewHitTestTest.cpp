// What lies under a point of the grid: the cell (heading, rows, below the
// last row, group rows, taller cells, spans), the owner's column, the drawn
// check boxes, disclosure triangles and group show/hide links; and the
// gesture state of a new view.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ViewInputTesting.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/GridSelection.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/EditDragState.h"

using ZarvoDataView::Internal::ViewSettings;

using ZarvoDataView::Internal::CellHitArea;
using input_testing::DisplayColumn;
using input_testing::GridCell;
using input_testing::Grid;
using input_testing::OpenInputView;
using input_testing::OptionalCell;
using input_testing::ViewCellKey;

namespace {

std::string Show(const OptionalCell& c) {
    if (!c) return "nil";
    return std::to_string(c->row) + "," + std::to_string(c->column);
}

TEST(ViewHitTest, ANewViewHoldsNoGesture) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView();
    EXPECT_EQ(HeadingState(*v).ColumnDraggingIndex, -1);
    EXPECT_EQ(HeadingState(*v).PressedColumn, -1);
    EXPECT_EQ(HeadingStripOf(*v).ResizingColumn(), -1);
    EXPECT_EQ(PointerGestureOf(*v).mHeaderHoverColumn, -1);
    EXPECT_EQ(GridRowsOf(*v).ParentForDrag(), -1);
    EXPECT_EQ(EditDragOf(*v).DropInsertionAfterRow, -2);
    EXPECT_TRUE(AnimationsOf(*v).DragrowAnimationRendered);
    EXPECT_FALSE(PointerGestureOf(*v).MousingCell || SelectionOf(*v).PressedCheckBox() || SelectionOf(*v).PressedDisclosure() || PointerGestureOf(*v).CurrentDragItem);
    EXPECT_TRUE(RendererState(*v).DraggingRows.empty());
}

// Columns 100, 150 and the rest (150) of a 400-point view, ten rows of 20
// under a 20-point heading: row r spans content y 20 + 20r to 40 + 20r.
TEST(ViewHitTest, PointsMapOntoCellsHeadingAndTheAreaBelowTheRows) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView(400, 300);
    Grid(*v, {"100", "150", "*"}, 10, true);
    ASSERT_EQ(v->ColumnWidths(), (std::vector<std::int64_t>{100, 150, 150}));
    const std::int64_t width = v->ScrollingLayerWidth();
    ASSERT_GE(width, 400);
    v->setiRowIsGroup(8, true);
    v->setiColumnSpan(3, 0, 2);
    GridRowsOf(*v).setiCellHeight(1, 2, false, 50);  // reaches from row 1 (content 40) to content 90

    struct Case {
        std::int64_t x, y;
        bool first, second;
        std::string expected;
    } cases[] = {
        {50, 25, true, false, "0,0"},
        {150, 65, true, false, "2,1"},
        {399, 105, true, false, "4,2"},
        {50, 10, true, false, "-1,0"},        // the heading
        {260, 10, false, false, "-1,2"},
        {50, 225, true, false, "-2,0"},       // below the last row
        {50, 225, false, false, "-1,0"},
        {50, 225, true, true, "9,0"},
        {-1, 25, true, false, "nil"},         // left of the content
        {width + 1, 25, true, false, "nil"},  // beyond its right edge
        {width, 25, true, false, "0,3"},      // on the edge: the column count
        {250, 185, true, false, "8,0"},       // a group row is one cell
        {150, 85, true, false, "3,0"},        // covered by the span of (3, 0)
        {300, 65, true, false, "1,2"},        // within the taller cell
        {300, 85, true, false, "1,2"},
        {300, 95, true, false, "3,2"},        // below its bottom edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(SelectionOf(*v).CellAt(c.x, c.y, c.first, c.second)), c.expected)
            << "point " << c.x << "," << c.y << " flags " << c.first << c.second;

    // The group row floating at the top stands over the rows beneath it.
    GridRowsOf(*v).SetFloatingGroup(8, 40);  // the heading's 20 and the group row's 20
    EXPECT_EQ(Show(SelectionOf(*v).CellAt(150, 30, true, false)), "8,0");
    EXPECT_EQ(Show(SelectionOf(*v).CellAt(150, 45, true, false)), "1,1");
    GridRowsOf(*v).SetFloatingGroup(-1, 0);

    // A hidden taller cell is never the answer.
    v->store().setRowHidden(1, true);
    GridRowsOf(*v).reset_rowtops(0);
    ViewState(*v).FindAllCellOverlaps();
    CoverageOf(*v).OverlappedCells[ViewCellKey::Make(2, 2)] = ViewCellKey::Make(1, 2);
    EXPECT_EQ(Show(SelectionOf(*v).CellAt(300, 45, true, false)), "2,2");
}

TEST(ViewHitTest, NoColumnsMeansNoCell) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView();
    v->store().AddRow();
    EXPECT_FALSE(SelectionOf(*v).CellAt(10, 10, true, false));
}

TEST(ViewHitTest, RowsJustAddedAreFound) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView(400, 300);
    Grid(*v, {"*"}, 2, false);
    v->iAddRow("new");
    EXPECT_EQ(Show(SelectionOf(*v).CellAt(10, 45, true, false)), "2,0");
    EXPECT_EQ(GridRowsOf(*v).LayoutTimer()->Mode(), 0);
}

TEST(ViewHitTest, TheColumnUnderAPointIsTheOwners) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView(400, 300);
    Grid(*v, {"100", "100", "200"}, 3, false);
    EXPECT_EQ(v->iColumnFromXY(150, 0, false), 1);
    EXPECT_EQ(v->iColumnFromXY(-5, 0, false), -1);
    EXPECT_EQ(v->iColumnFromXY(5000, 0, false), 3);

    // With insertion-order numbering the owner's number follows the column.
    PropertiesOf(*v).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    v->store().MoveColumn(0, 2);
    ColumnLayoutOf(*v).CachedColumnWidths.clear();
    v->Calculate_ColumnWidths();
    const std::int64_t ownerOfFirst = v->mapColumnGet(DisplayColumn(0)).value;
    ASSERT_NE(ownerOfFirst, 0);
    EXPECT_EQ(v->iColumnFromXY(50, 0, true), ownerOfFirst);
    EXPECT_EQ(v->iColumnFromXY(-5, 0, false), -1);
}

TEST(ViewHitTest, CheckBoxesAreHitOnlyInsideTheirDrawnBox) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView();
    Grid(*v, {"100", "100"}, 4, false);
    const GridCell cell{2, 1};
    const GridCell earlier{0, 0};
    SelectionOf(*v).SetPressedCheckBox(earlier);
    // Never drawn: no hit, the earlier cell stays.
    EXPECT_FALSE(SelectionOf(*v).HitsCheckBox(cell, 10, 8));
    EXPECT_EQ(SelectionOf(*v).PressedCheckBox(), earlier);

    SelectionOf(*v).RecordHitArea(CellHitArea::CheckBox, 2, DisplayColumn(1), fw::Rect(4, 2, 12, 12));
    EXPECT_TRUE(SelectionOf(*v).HitsCheckBox(cell, 10, 8));
    EXPECT_EQ(SelectionOf(*v).PressedCheckBox(), cell);
    EXPECT_FALSE(SelectionOf(*v).HitsCheckBox(cell, 4, 8));  // on the edge
    EXPECT_FALSE(SelectionOf(*v).PressedCheckBox());
    SelectionOf(*v).SetPressedCheckBox(earlier);
    EXPECT_FALSE(SelectionOf(*v).HitsCheckBox(cell, 30, 8));
    EXPECT_FALSE(SelectionOf(*v).PressedCheckBox());
}

TEST(ViewHitTest, DisclosureTrianglesUseTheDrawnRectangleOrTheDefaultBand) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView();
    Grid(*v, {"100", "100"}, 6, false);
    v->setiRowIsFolder(5, true);
    v->store().setRowDepth(5, 2);
    v->setiCellPadding(3);
    const GridCell folder{5, 0};
    const GridCell earlier{1, 1};

    // The default band: 2 x 15 + 3 = 33 to 45, the row's height.
    SelectionOf(*v).SetPressedDisclosure(earlier);
    EXPECT_TRUE(SelectionOf(*v).HitsDisclosure(folder, 38, 10));
    EXPECT_EQ(SelectionOf(*v).PressedDisclosure(), folder);
    EXPECT_FALSE(SelectionOf(*v).HitsDisclosure(folder, 50, 10));
    EXPECT_FALSE(SelectionOf(*v).PressedDisclosure());

    // Tests that cannot apply leave the record alone.
    SelectionOf(*v).SetPressedDisclosure(earlier);
    EXPECT_FALSE(SelectionOf(*v).HitsDisclosure(GridCell{4, 0}, 38, 10));  // no folder
    EXPECT_FALSE(SelectionOf(*v).HitsDisclosure(GridCell{5, 1}, 38, 10));  // another column
    EXPECT_EQ(SelectionOf(*v).PressedDisclosure(), earlier);

    // After a row-number first column the triangle is in column 1.
    v->store().Column(0)->Type = 7;
    EXPECT_TRUE(SelectionOf(*v).HitsDisclosure(GridCell{5, 1}, 38, 10));

    // A drawn rectangle replaces the band.
    SelectionOf(*v).RecordHitArea(CellHitArea::Disclosure, 5, DisplayColumn(0), fw::Rect(0, 0, 10, 20));
    EXPECT_TRUE(SelectionOf(*v).HitsDisclosure(folder, 5, 10));
    EXPECT_FALSE(SelectionOf(*v).HitsDisclosure(folder, 38, 10));
}

TEST(ViewHitTest, GroupLinksAreHitWhereTheyWereLastDrawn) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView(400, 300);
    Grid(*v, {"100", "100"}, 6, false);
    v->setiRowIsGroup(3, true);
    const GridCell group{3, 0};
    const fw::Rect cell = GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(0));
    const std::int64_t midY = cell.Top + cell.Height / 2;

    SelectionOf(*v).RecordGroupLink(300, 40);
    EXPECT_TRUE(SelectionOf(*v).HitsGroupLink(group, 320, midY));
    EXPECT_EQ(SelectionOf(*v).PressedDisclosure(), group);
    EXPECT_FALSE(SelectionOf(*v).HitsGroupLink(group, 290, midY));
    EXPECT_FALSE(SelectionOf(*v).PressedDisclosure());

    const GridCell earlier{0, 0};
    SelectionOf(*v).SetPressedDisclosure(earlier);
    EXPECT_FALSE(SelectionOf(*v).HitsGroupLink(GridCell{2, 0}, 320, GeometryOf(*v).Calculate_RectFromCell(2, DisplayColumn(0)).Top + 5));
    EXPECT_EQ(SelectionOf(*v).PressedDisclosure(), earlier);

    // A link drawn beyond the content starts at the content's right edge.
    SelectionOf(*v).RecordGroupLink(5000, 40);
    const std::int64_t edge = v->ScrollingLayerWidth();
    EXPECT_TRUE(SelectionOf(*v).HitsGroupLink(group, edge + 10, midY));
    EXPECT_FALSE(SelectionOf(*v).HitsGroupLink(group, edge - 10, midY));

    // At zoom 2 the drawn edge and width are halved into content points.
    v->lZoom = 2;
    v->mZoom = 2;
    SelectionOf(*v).RecordGroupLink(300, 40);
    EXPECT_TRUE(SelectionOf(*v).HitsGroupLink(group, 160, GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(0)).Top + 5));
    EXPECT_FALSE(SelectionOf(*v).HitsGroupLink(group, 175, GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(0)).Top + 5));
}

}  // namespace
