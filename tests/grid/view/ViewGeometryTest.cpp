// The grid view's geometry: heading and locked-row space, the scroller
// area, cell rectangles, row heights as laid out, the default row height,
// locked rows and columns, and the user resize of a column edge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OpenGridView.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "grid/view/ColumnSizing.h"
#include "grid/view/ColumnLayout.h"

using ZarvoDataView::Internal::ViewSettings;

// The grid view's fixture under the names these tests use (OpenGridView.h).
using namespace grid_view_testing;

namespace {

// Returns the width texts in store column order, so a test can tell a rewritten expression from
// one that only gives the same pixels.
std::vector<std::string> Expressions(const DataViewInternals& v) {
    std::vector<std::string> out;
    for (const auto& c : ShownStoreOf(v)->Columns()) out.push_back(c->WidthExpression);
    return out;
}

TEST(ViewGeometry, LockedRowsPushTheScrollerAreaDownByTheirZoomedHeight) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*"}, 10);
    PropertiesOf(*v).Set(&ViewSettings::miHeaderOffset, 22);  // the offset is never zoomed
    v->setiLockedRowCount(2);
    v->mZoom = 1.5;
    v->lZoom = 1.5;
    EXPECT_EQ(v->Calculate_HeadingSpace(true), 22);
    // The flag asks for the zoomed height: two locked rows of 20 take 40, and at zoom 1.5 they
    // take 60.
    EXPECT_EQ(GridRowsOf(*v).LockedRowSpace(false), 40);
    EXPECT_EQ(GridRowsOf(*v).LockedRowSpace(true), 60);
    fw::Rect r(0, 0, 400, 300);
    std::vector<fw::Rect> told;
    v->AdjustScrollerBounds = [&](fw::Rect& area) { told.push_back(area); };
    // The rectangle is changed in place: the top moves to 22 + 60 = 82 and the height drops to 300
    // - 82 = 218. The owner's callback runs once and is given the rectangle already adjusted.
    ViewState(*v).ViewAdjustScrollerBounds(r);
    EXPECT_EQ(r.Top, 22 + 60);
    EXPECT_EQ(r.Height, 300 - 82);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], r);
}

TEST(ViewGeometry, CellRectanglesFollowColumnsRowsSpansAndZoom) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"100", "150", "*"}, 10);
    // The star column takes what the fixed ones leave: 400 - 100 - 150 = 150. The rectangles below
    // rest on these widths, hence the ASSERT.
    ASSERT_EQ(v->ColumnWidths(), (std::vector<std::int64_t>{100, 150, 150}));

    EXPECT_EQ(GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(1)), fw::Rect(100, 60, 150, 20));
    EXPECT_EQ(GeometryOf(*v).iRectFromCell(3, 2), fw::Rect(250, 60, 150, 20));

    // The span starts at row 3, column 1 and covers two columns, so the rectangle grows to 150 +
    // 150 = 300. The covered cell (3, 2) must be entered in SpannedCells.
    v->setiColumnSpan(3, 1, 2);
    EXPECT_EQ(GeometryOf(*v).iColumnSpan(3, 1), 2);
    EXPECT_EQ(GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(1)), fw::Rect(100, 60, 300, 20));
    EXPECT_EQ(CoverageOf(*v).SpannedCells.count(ZarvoDataView::Internal::ViewCellKey::Make(3, 2)), 1u);

    v->lZoom = 1.5;
    v->mZoom = 1.5;
    // The third argument asks for zoomed coordinates: top 3 x 20 x 1.5 = 90, width 100 x 1.5 =
    // 150, height 30. This is checked while the header offset is still unset, so no heading space
    // enters the top.
    EXPECT_EQ(GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(0), true, false), fw::Rect(0, 90, 150, 30));
    PropertiesOf(*v).Set(&ViewSettings::miHeaderOffset, 12);  // the content top lies under the heading space / zoom
    // Without the zoom flag the cell keeps its 100 x 20 size, and its top is 60 + 12 / 1.5 = 68.
    EXPECT_EQ(GeometryOf(*v).Calculate_RectFromCell(3, DisplayColumn(0)), fw::Rect(0, 68, 100, 20));
}

TEST(ViewGeometry, TheLastColumnReachesTheRightEdgeOnRequest) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    SizingOf(*v).mAllowsUnderflow = true;  // the columns keep their widths
    Grid(*v, {"100", "100"}, 2);
    // The fourth argument stretches only the last column: it starts at 100 and is widened from 100
    // to 300 to end at 400. Column 0 keeps its width under the same flag.
    EXPECT_EQ(GeometryOf(*v).Calculate_RectFromCell(0, DisplayColumn(1), false, true), fw::Rect(100, 0, 300, 20));
    EXPECT_EQ(GeometryOf(*v).Calculate_RectFromCell(0, DisplayColumn(0), false, true), fw::Rect(0, 0, 100, 20));
}

TEST(ViewGeometry, HiddenRowsHaveNoHeight) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*"}, 10);
    ShownStoreOf(*v)->setRowHidden(2, true);
    // Hiding a row goes through the store, while the row tops are held by the view's rows, so they
    // are reset from the hidden row on before positions are read.
    GridRowsOf(*v).reset_rowtops(2);
    EXPECT_EQ(GridRowsOf(*v).RowHeightBase(2, false), 0);
    // Rows 0, 1, 3 and 4 lie above row 5, giving 4 x 20 = 80. Row 3 therefore covers 40 to 60,
    // which is why y 45 finds row 3 and not the hidden row 2.
    EXPECT_EQ(GridRowsOf(*v).RowTop(5), 80);
    EXPECT_EQ(GridRowsOf(*v).RowFromY(45, false), 3);
    EXPECT_EQ(ShownStoreOf(*v)->TotalRowsHeight(), 180);
}

TEST(ViewGeometry, TheDefaultRowHeightIsWholeAndAtLeastOne) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        double set;
        std::int64_t stored;
    };
    // Fractions are cut off, so 20.7 is stored as 20. Values below one, here 0.5 and -4, are not
    // raised to 1 but give 18.
    for (const Case& k : std::vector<Case>{{0.5, 18}, {20.7, 20}, {30, 30}, {-4, 18}}) {
        auto v = OpenView(400, 300);
        Grid(*v, {"*"}, 5);
        v->setiDefaultRowHeight(k.set);
        EXPECT_EQ(ShownStoreOf(*v)->DefaultRowHeight(), k.stored) << k.set;
        EXPECT_EQ(GridRowsOf(*v).RowTop(3), 3 * k.stored);
    }
    auto v = OpenView(400, 300);
    v->setiDefaultRowHeight(24);
    // The picture is a marker: it is put in after the first call, so finding it afterwards shows
    // that the second call left the cache alone.
    RendererState(*v).RowPictureCache.push_back(fw::Picture::Create(2, 2));
    v->setiDefaultRowHeight(24);  // the stored value again: nothing happens
    EXPECT_EQ(RendererState(*v).RowPictureCache.size(), 1u);
}

TEST(ViewGeometry, TheLockedRowCountComparesBeforeItIsLimited) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*"}, 10);
    struct Step {
        std::int64_t set, stored;
        bool refreshed;
    };
    // The requested number is compared with the stored one before negatives are limited to 0.
    // Setting 2 twice refreshes once, but -3 differs from the stored 0 each time and refreshes
    // again, although the count stays 0.
    for (const Step& s : std::vector<Step>{{2, 2, true}, {2, 2, false}, {-3, 0, true}, {-3, 0, true}}) {
        auto rows = RendererState(*v).mRenderedRows;
        auto locked = RendererState(*v).mRenderedLockedColumnRows;
        // The timer is put back to 0 before each step, so a mode of 1 afterwards can only come
        // from this step.
        v->PostResizeTimer->setMode(0);
        v->setiLockedRowCount(s.set);
        EXPECT_EQ(GeometryOf(*v).iLockedRowCount(), s.stored);
        EXPECT_EQ(RendererState(*v).mRenderedRows != rows, s.refreshed) << s.set;
        EXPECT_EQ(v->PostResizeTimer->Mode(), s.refreshed ? 1 : 0);
        // The pictures of the locked columns stay.
        EXPECT_EQ(RendererState(*v).mRenderedLockedColumnRows, locked);
    }
}

TEST(ViewGeometry, LockedColumnsMoveTheScrollerAreaRight) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"100", "150", "*"}, 3);
    struct Case {
        std::int64_t count, left;
    };
    // The left edge is the sum of the locked widths, 100 + 150 = 250 for two columns. A count of 5
    // is stored as given although the grid has three columns; the edge then stops at 400 and the
    // scroller area has no width left.
    for (const Case& k : std::vector<Case>{{2, 250}, {1, 100}, {5, 400}, {0, 0}}) {
        auto locked = RendererState(*v).mRenderedLockedColumnRows;
        v->setiLockedColumnCount(k.count);
        EXPECT_EQ(GeometryOf(*v).iLockedColumnCount(), k.count);
        EXPECT_EQ(GeometryOf(*v).ScrollerBounds().Left, k.left) << k.count;
        EXPECT_EQ(GeometryOf(*v).ScrollerBounds().Width, 400 - k.left);
        // Unlike a change of the locked row count, each change of the locked column count renews
        // the locked columns' pictures.
        EXPECT_NE(RendererState(*v).mRenderedLockedColumnRows, locked);
    }
    auto locked = RendererState(*v).mRenderedLockedColumnRows;
    v->setiLockedColumnCount(0);  // unchanged
    EXPECT_EQ(RendererState(*v).mRenderedLockedColumnRows, locked);
}

TEST(ViewGeometry, DraggingAColumnEdgeRewritesTheWidthExpressions) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        const char* what;
        std::int64_t viewWidth;
        std::int64_t userMode;
        std::vector<std::string> before;
        // The dragged column and the new x of its right edge, measured from the view's left. For
        // column 1 starting at 100, x 350 means a width of 250.
        std::int64_t column, x;
        std::vector<std::string> after;
        // Whether ColumnResize is expected, which is separate from whether the expressions change:
        // the last column changes without the event, and the drag to no width raises it without a
        // change.
        bool raised;
    };
    // In the star case 250 points split into 100 and 150. Dragging the edge to 150 swaps them, and
    // dividing by the narrowest, 100, gives 1.50* and 1.00*. In the percentage case 200 of 400
    // points is 50.00%. In mode 1 the neighbours keep their 150 points, so the total grows to 420.
    const std::vector<Case> cases = {
        {"points: the neighbour gives what the column takes", 400, 0, {"100", "150", "*"}, 0, 110,
         {"110", "140", "*"}, true},
        {"stars: shares relative to the narrowest", 250, 0, {"*", "1.5*"}, 0, 150, {"1.50*", "1.00*"}, true},
        {"the last column: points, no event", 400, 0, {"100", "*"}, 1, 350, {"100", "250"}, false},
        {"a percentage stays one", 400, 0, {"25%", "*"}, 0, 200, {"50.00%", "1.00*"}, true},
        {"mode 1: star columns become points", 400, 1, {"100", "*", "*"}, 0, 120, {"120", "150", "150"}, true},
        {"a star column dragged to no width: no ratio from 0", 200, 0, {"*", "*"}, 0, 0, {"*", "*"}, true},
    };
    for (const Case& k : cases) {
        auto v = OpenView(k.viewWidth, 300);
        SizingOf(*v).mColumnUserResizingMode = k.userMode;
        Grid(*v, k.before, 3);
        std::vector<std::int64_t> raised;
        v->ColumnResize = [&](std::int64_t column) { raised.push_back(column); };
        ViewState(*v).Calculate_ColumnWidthsDrag(DisplayColumn(k.column), k.x);
        EXPECT_EQ(Expressions(*v), k.after) << k.what;
        EXPECT_EQ(raised, k.raised ? std::vector<std::int64_t>{k.column} : std::vector<std::int64_t>{}) << k.what;
        EXPECT_EQ(HeadingState(*v).ColumnResizeLastAcceptedX, k.x) << k.what;
    }
}

TEST(ViewGeometry, AnEdgeDragInAViewNarrowerThanItsScrollerWritesNoNegativePercentage) {
    fw::ScopedVirtualScheduler clock;
    auto host = std::make_shared<canvas_testing::FakeNativeHost>();
    auto v = OpenView(10, 100, host);
    v->setAutoHideScrollers(false);
    // Forty rows of 20 are 800 high in a view of 100, so there are rows to scroll, while the view
    // is only 10 wide.
    Grid(*v, {"50%", "*"}, 40);
    v->PaintAt(10, 100);
    ASSERT_FALSE(v->AutoHideScrollers());
    ViewState(*v).Calculate_ColumnWidthsDrag(DisplayColumn(0), 5);
    // The drag must leave the old text in place, since a share worked out from a width below zero
    // would be negative.
    EXPECT_EQ(ShownStoreOf(*v)->Column(0)->WidthExpression, "50%");
}

}  // namespace

namespace {

TEST(ViewGeometry, AResizeWithATemporaryStoreHandsTheColumnsBack) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 100);
    SizingOf(*v).mUseTempDataSourceForColumnResize = true;
    Grid(*v, {"100", "*"}, 1000);
    auto shown = ShownStoreOf(*v);
    // The view is 100 high and shows about five rows: row 2 is in sight and row 900 is not. The
    // two texts later tell which cells the temporary store received.
    shown->setCellValue(2, 0, fw::Variant(std::string("visible")));
    shown->setCellValue(900, 0, fw::Variant(std::string("far below")));
    shown->setRowHidden(500, true);
    GridRowsOf(*v).reset_rowtops(0);
    // Asking for the last row's top fills the cache for all 1000 rows. The hidden row 500 makes
    // these tops differ from plain multiples of the row height.
    GridRowsOf(*v).RowTop(999);
    ASSERT_EQ(GridRowsOf(*v).CachedRowTops().size(), 1000u);

    // Setting a column index starts the resize: the view shows a temporary store with the same row
    // count but only the visible text, and the real store is parked until the index returns to -1.
    ViewState(*v).setColumnResizingIndex(0);
    ASSERT_NE(ShownStoreOf(*v), shown);
    EXPECT_EQ(SizingOf(*v).DataSourceTempStorageForResizing, shown);
    EXPECT_EQ(ShownStoreOf(*v)->Count(), 1000);
    EXPECT_EQ(ShownStoreOf(*v)->CellText(2, 0), "visible");
    EXPECT_EQ(ShownStoreOf(*v)->CellText(900, 0), "");
    // This is a copy, not a reference, so the comparison after the reset is against the earlier
    // values.
    const auto tops = GridRowsOf(*v).CachedRowTops();
    GridRowsOf(*v).reset_rowtops(0);  // kept while the store is parked
    EXPECT_EQ(GridRowsOf(*v).CachedRowTops(), tops);

    ViewState(*v).Calculate_ColumnWidthsDrag(DisplayColumn(0), 130);
    // Ending the resize puts the same store object back. The width 130, dragged while the
    // temporary store was shown, must have reached the original column.
    ViewState(*v).setColumnResizingIndex(-1);
    EXPECT_EQ(ShownStoreOf(*v), shown);
    EXPECT_EQ(SizingOf(*v).DataSourceTempStorageForResizing, nullptr);
    EXPECT_EQ(shown->Column(0)->WidthExpression, "130");
    EXPECT_EQ(HeadingStripOf(*v).ResizingColumn(), -1);
}

}  // namespace

namespace {

TEST(ViewGeometry, DefaultWidthsReachExistingColumnsOnlyBeforeOpening) {
    fw::ScopedVirtualScheduler clock;
    // Built directly and not through OpenView, so the defaults meet a view that has a column but
    // is not open.
    auto closed = std::make_shared<GridView>();
    ShownStoreOf(*closed)->AddColumn("A");
    closed->setiDefaultColumnWidth("80");
    closed->setiDefaultMinColumnWidth("30");
    EXPECT_EQ(ShownStoreOf(*closed)->Column(0)->WidthExpression, "80");
    EXPECT_EQ(ShownStoreOf(*closed)->Column(0)->MinWidthExpression, "30");
    GeometryOf(*closed).setiColumnWidths("120");
    closed->setiDefaultColumnWidth("90");  // a width text was given: the columns keep theirs
    // The width text protects only the widths: the column keeps 120, yet its minimum still follows
    // the new default of 40.
    closed->setiDefaultMinColumnWidth("40");
    EXPECT_EQ(ShownStoreOf(*closed)->Column(0)->WidthExpression, "120");
    EXPECT_EQ(ShownStoreOf(*closed)->Column(0)->MinWidthExpression, "40");
    EXPECT_EQ(ViewState(*closed).iDefaultColumnWidth(), "90");

    auto open = OpenView(400, 300);
    Grid(*open, {"*"}, 1);
    open->setiDefaultColumnWidth("70");
    open->setiDefaultMinColumnWidth("20");
    // Once the view is open, the defaults are stored but existing columns keep their own width and
    // minimum.
    EXPECT_EQ(ShownStoreOf(*open)->Column(0)->WidthExpression, "*");
    EXPECT_EQ(ShownStoreOf(*open)->Column(0)->MinWidthExpression, "0");
    EXPECT_EQ(ViewState(*open).iDefaultColumnWidth(), "70");
    EXPECT_EQ(ViewState(*open).iDefaultMinColumnWidth(), "20");
}

TEST(ViewGeometry, TheWidthsTextLaysTheColumnsOutAgain) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"*", "*", "*"}, 2);
    GeometryOf(*v).setiColumnWidths("0, 100%, 0");
    EXPECT_EQ(ColumnLayoutOf(*v).CachedColumnWidths, (std::vector<std::int64_t>{0, 400, 0}));
    // Reading back gives the expressions joined without spaces, while inspectorColumnWidths keeps
    // the text exactly as it was given.
    EXPECT_EQ(GeometryOf(*v).iColumnWidths(), "0,100%,0");
    EXPECT_EQ(ColumnLayoutOf(*v).inspectorColumnWidths, "0, 100%, 0");
}

TEST(ViewGeometry, NewLeftEdgesWhileAHeadingIsDragged) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    SizingOf(*v).mAllowsUnderflow = true;
    Grid(*v, {"50", "60", "70", "80"}, 1);
    HeadingState(*v).ColumnDraggingIndex = 0;
    HeadingState(*v).ColumnDragNewIndex = 2;
    ViewState(*v).Calculate_ColDragNewPos();
    // The list is indexed by column, not by place. Moving column 0 to place 2 gives the order 1,
    // 2, 0, 3, so column 1 starts at 0, column 2 at 60, column 0 at 60 + 70 = 130 and column 3 at
    // 130 + 50 = 180.
    EXPECT_EQ(HeadingState(*v).ColumnDragNewPositions, (std::vector<std::int64_t>{130, 0, 60, 180}));
}

TEST(ViewGeometry, ViewRectanglesFollowTheScrollPosition) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(400, 300);
    Grid(*v, {"100", "*"}, 50);
    v->setScrollPositionY(100);
    // Row 10 starts at 200 in the content, so scrolling by 100 puts it at 100 in the view.
    EXPECT_EQ(v->iViewRectFromCell(10, 1), fw::Rect(100, 100, 300, 20));
    EXPECT_EQ(v->iRowFromXY(5, 15, true), 5);   // view y 15 is content y 115
    EXPECT_EQ(v->iRowFromXY(5, 15, false), 0);
}

}  // namespace
