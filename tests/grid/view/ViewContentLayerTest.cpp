// The grid's content layer (rows from the segment cache, locked rows and
// columns, the floating group heading, the drag gap, the focused cell) and
// its overlay layer, painted through the canvas and into recording
// graphics; the whole-row, single-cell and child-rows pictures; the caches
// of the three focus states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ViewTesting.h"
#include "grid/store/DataSource.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridPaintTypes.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/GridRows.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/LiveResize.h"
#include "grid/view/RowStripes.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"
#include "support/ZarvoGeometry.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/EditDragState.h"

using ZarvoDataView::Internal::ViewSettings;

using namespace view_testing;
using ZarvoGeometry::DoubleRect;

namespace {

// A view whose focus state a test may choose (a headless window is never
// the active one), with the zoom in effect readable.
class LayerView : public GridView {
public:
    // A negative value leaves the answer to the real view. The values 0, 1 and 2 pick one of the
    // three states, each with its own row pictures.
    int state = -1;
    int FocusState() const override { return state < 0 ? GridView::FocusState() : state; }
    using DataViewInternals::lZoom;
    // Paints only `area` (view points) into g, as a toolkit paints the part
    // of a window asked for: clipped to it.
    void PaintArea(fw::Graphics& g, const fw::Rect& area) {
        g.SaveState();
        g.ClipToRect(static_cast<double>(area.Left), static_cast<double>(area.Top), static_cast<double>(area.Width),
                     static_cast<double>(area.Height));
        // The area is passed as the region to paint and is also set as the clip. Anything the view
        // draws beyond it is cut off, so a frame put together from parts shows whether the
        // refreshed areas were large enough.
        Event_Paint(g, {area});
        g.RestoreState();
    }
};

// The pixels in which two pictures of one size differ, left of `right`.
int DifferentPixels(const fw::PictureRef& a, const fw::PictureRef& b, std::int64_t right) {
    // Both pictures are brought to one pixel format first, so that equal colours compare equal
    // whatever format each was stored in.
    const QImage x = a->ToQImage().convertToFormat(QImage::Format_ARGB32);
    const QImage y = b->ToQImage().convertToFormat(QImage::Format_ARGB32);
    // Pictures of different size give -1. The caller asks for exactly 0, so a wrong size fails
    // there just as a differing pixel does.
    if (x.size() != y.size()) return -1;
    int different = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < std::min<int>(x.width(), static_cast<int>(right)); ++column)
            different += x.pixel(column, row) != y.pixel(column, row);
    return different;
}

// A striped hierarchical list of two columns with grid lines: row 0 above a
// folder at row 1 that fills itself with `children` rows when it opens, and
// `after` rows after it.
void FolderList(LayerView& view, std::int64_t children, std::int64_t after, fw::ScopedVirtualScheduler& clock) {
    DataSource& store = view.store();
    view.iHierarchical(true);
    view.setiUsesAlternatingRowColors(true);
    view.setiGridLinesHorizontal(3);
    store.setColumnCount(2);
    store.AddRow(std::vector<std::string>{"above", "x"});
    store.AddRow(std::vector<std::string>{"folder", "f"});
    view.setiRowIsFolder(1, true);
    for (std::int64_t r = 0; r < after; ++r) store.AddRow(std::vector<std::string>{"after " + std::to_string(r), "a"});
    // The children are added when the folder opens, not here, so the row count grows with the
    // expansion. The handler refers to the view's own store and copies the number of children,
    // which is a parameter and gone by the time it runs.
    view.ExpandRow = [&store, children](std::int64_t folder) {
        for (std::int64_t r = 0; r < children; ++r)
            store.AddChildRow(folder, {fw::Variant("child " + std::to_string(r)), fw::Variant("c")});
    };
    // Work the view has put off until later runs on the virtual clock, so the time is moved on
    // before a test looks at the result.
    clock.AdvanceMs(50);
}

// Starts the folder's animation with the fields a click on its triangle
// sets: opened (its children added) or closed, at progress 0.
void StartFolderAnimation(LayerView& view, bool expanding, fw::ScopedVirtualScheduler& clock) {
    DataSource& store = view.store();
    // The expansion comes first because the rows and the child count read below have to be those
    // after it. With 3 children an opening runs from row 1 to row 1 + 3 = 4.
    view.setiRowExpanded(1, expanding);
    clock.AdvanceMs(50);
    // Closing, the folder's collapse drew its children's picture.
    if (expanding) AnimationsOf(view).ChildRowsImage.reset();
    AnimationsOf(view).mFolderAnimationDuration = 0.5;
    AnimationsOf(view).FolderAnimationExpanding = expanding;
    AnimationsOf(view).FolderAnimationStartRow = expanding ? 1 : GridRowsOf(view).find_nextVisibleRow(1, 1) - 1;
    AnimationsOf(view).FolderAnimationEndRow = expanding ? 1 + store.DeepChildCount(1) : 2;
    AnimationsOf(view).FolderAnimationpercent = 0;
    // The start is taken from the scheduler's time, so progress follows the steps by which a test
    // advances its clock. At a duration of 0.5 and 17 ms a frame the end comes at about the 30th
    // frame.
    AnimationsOf(view).FolderAnimationStartTime = fw::Microseconds();
    AnimationsOf(view).FolderAnimationTimer = true;
}

void SaveForReview(const fw::PictureRef& picture, const std::string& name) {
    // The file lands in the build directory for a person to look at. No test reads it back, so the
    // result of the save is not used.
    picture->ToQImage().save(QDir(QStringLiteral(MARQUELL_BINARY_DIR)).filePath(QString::fromStdString(name)));
}

QColor Pixel(const fw::PictureRef& picture, int x, int y) { return picture->ToQImage().pixelColor(x, y); }

bool Same(QColor shown, fw::Color c) {
    // Alpha is left out, so a transparent pixel can count as the same colour. Tests that need to
    // know whether anything was painted check alpha separately.
    return shown.red() == c.Red() && shown.green() == c.Green() && shown.blue() == c.Blue();
}

// The y of every picture drawn at x (group and scrolled rows), in order.
std::vector<double> DrawnAt(const fw::RecordingGraphics& g, double x) {
    // The calls are kept in drawing order, which for rows is from the bottom up, so the first
    // entry is the lowest row. Pictures drawn through a clipped part of the graphics have another
    // graphics number and are left out. The x has to match exactly.
    std::vector<double> ys;
    for (const fw::GraphicsCall& call : g.Calls())
        if (call.name == "DrawPicture" && call.graphics == 0 && call.numbers[0] == x) ys.push_back(call.numbers[1]);
    return ys;
}

class ContentLayerTest : public ::testing::Test {
protected:
    // As a member of the fixture the scheduler exists before a test opens its view and is still
    // there when the view is destroyed.
    fw::ScopedVirtualScheduler clock;

    // Paints the content layer as the canvas does for the unscrolled view.
    static bool PaintContent(LayerView& view, fw::Graphics& g) {
        // The layer is painted in content points, so the scroll position and the view's size are
        // divided by the zoom. At zoom 2 a 300 by 200 view scrolled down by 100 asks for the area
        // 0, 50, 150, 100.
        const double z = view.lZoom;
        return RendererOf(view).Event_PaintScrollingLayer(
            g,
            DoubleRect(view.ScrollPositionX() / z, view.ScrollPositionY() / z, static_cast<double>(view.Width()) / z,
                       static_cast<double>(view.Height()) / z),
            z, view.ScrollPositionX() / z, view.ScrollPositionY() / z);
    }
};

TEST_F(ContentLayerTest, AHierarchicalListPaintsRowsStripesSelectionAndTheFocusedCell) {
    auto view = OpenView<LayerView>(300, 200);
    DataSource& store = view->store();
    view->iHierarchical(true);
    view->setiTextWrapMode(1);
    view->setiCellPadding(5);
    view->setiUsesAlternatingRowColors(true);
    view->setiHasHeading(true);
    store.setColumnCount(2);
    store.AddRow(std::vector<std::string>{"Servers", ""});
    view->setiRowIsFolder(0, true);
    view->setiRowExpanded(0, true);
    for (int i = 0; i < 3; ++i) store.AddChildRow(0, {fw::Variant("host-" + std::to_string(i)), fw::Variant("")});
    store.AddRow(std::vector<std::string>{"Local shells", ""});
    // The three children have to sit between the two top rows: Servers is row 0, the hosts are
    // rows 1 to 3 and Local shells is row 4. The row numbers used below rely on it.
    ASSERT_EQ(store.Count(), 5);
    view->setiHeadingHeight(20);
    clock.AdvanceMs(50);
    view->setiSelected(2, true);
    view->iFocusCell(2, 0);
    int ownerPaints = 0;
    view->PaintScrollingLayer = [&](fw::Graphics&, const DoubleRect&, double, double, double) {
        ++ownerPaints;
        return true;
    };
    std::vector<std::int64_t> outlined;
    view->DrawCellRect = [&](fw::Graphics&, fw::Rect, std::int64_t row, std::int64_t) {
        outlined.push_back(row);
        return false;
    };
    ASSERT_EQ(store.SelectionCount(), 1);

    const fw::PictureRef picture = view->PaintAt(300, 200);
    SaveForReview(picture, "grid-content-hierarchical.png");
    EXPECT_GE(ownerPaints, 1);
    // The number of paints is left open, so the list is compared with one of its own length filled
    // with 2: every outline must be for the focused row. The next check keeps an empty list from
    // passing.
    EXPECT_EQ(outlined, (std::vector<std::int64_t>(outlined.size(), 2)));
    EXPECT_FALSE(outlined.empty());

    // Each row at its place: the stripe colours, the selected row in the
    // highlight of a window that is not active.
    const std::int64_t H = view->Calculate_HeadingSpace(true);
    for (std::int64_t row = 0; row < store.Count(); ++row) {
        // The sample is taken near the right end, 3 points below the row's top, away from the text
        // at the start of the cells.
        const int y = static_cast<int>(H + GridRowsOf(*view).RowTop(row) + 3);
        // No window is active in a headless run, so the selected row is expected in the disabled
        // highlight and not in its stripe colour.
        const fw::Color expected = row == 2 ? view->iListDisabledHighlightColor() : RowStripesOf(*view).RowBGColor(row);
        EXPECT_TRUE(Same(Pixel(picture, 290, y), expected)) << "row " << row;
    }
    // Below the last row nothing is painted by the rows.
    EXPECT_EQ(RendererOf(*view).CurrentRowCache()->count(ZarvoDataView::Internal::SegmentCacheKey(store.Count(), 0)), 0u);
}

TEST_F(ContentLayerTest, EarlyExitsLeaveTheLayerUnpainted) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, {"a", "b"});
    int ownerPaints = 0;
    view->PaintScrollingLayer = [&](fw::Graphics&, const DoubleRect&, double, double, double) {
        ++ownerPaints;
        return false;
    };
    // All cases share one view, so each one brings a function that puts it into the state and
    // another that takes it out again.
    struct Case {
        const char* name;
        std::function<void(LayerView&)> set, reset;
    };
    const Case cases[] = {
        {"column drag", [](LayerView& v) { HeadingState(v).ColumnDragImage = fw::Picture::Create(4, 4); },
         [](LayerView& v) { HeadingState(v).ColumnDragImage.reset(); }},
        {"column resize", [](LayerView& v) { HeadingState(v).ColumnResizingIndex = 0; },
         [](LayerView& v) { HeadingState(v).ColumnResizingIndex = -1; }},
        {"live resize", [](LayerView& v) { LiveResizeOf(v).Step(true); },
         [](LayerView& v) { LiveResizeOf(v).ButtonReleased(); }},
        {"no width", [](LayerView& v) { v.mbounds->setWidth(0.5); }, [](LayerView& v) { v.mbounds->setWidth(300); }},
    };
    for (const Case& c : cases) {
        c.set(*view);
        fw::RecordingGraphics g(300, 200);
        // The answer true here means that the paint ended early. No picture is drawn and the
        // owner's handler is not asked, which the count of 0 after the loop confirms.
        EXPECT_TRUE(PaintContent(*view, g)) << c.name;
        EXPECT_TRUE(g.Lines("DrawPicture").empty()) << c.name;
        c.reset(*view);
    }
    EXPECT_EQ(ownerPaints, 0);
    fw::RecordingGraphics g(300, 200);
    // With all the states taken back the paint goes through: the owner is asked once and its false
    // becomes the result. This also shows that no case left the view in a blocking state.
    EXPECT_FALSE(PaintContent(*view, g));
    EXPECT_EQ(ownerPaints, 1);
}

TEST_F(ContentLayerTest, AStoreWithoutColumnsPaintsNothing) {
    auto view = OpenView<LayerView>(300, 200);
    view->store().AddRow("a");
    // The row is added before the columns are taken away, so the store has a row but no cell to
    // draw in it.
    view->store().setColumnCount(0);
    fw::RecordingGraphics g(300, 200);
    EXPECT_TRUE(PaintContent(*view, g));
    EXPECT_TRUE(g.Bold());
    EXPECT_TRUE(g.Lines("DrawPicture").empty());
}

TEST_F(ContentLayerTest, RowsAreDrawnBottomUpWithOneOrTwoSegments) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 3, {"a", "b", "c"});
    for (std::int64_t c = 0; c < 3; ++c)
        view->setiColumn(c, [&] {
            // The column's record is cloned, changed and handed back through setiColumn instead of
            // being changed in place.
            auto record = ZarvoDataView::Internal::ColumnRecords::Clone(view->iColumn(c));
            record->WidthExpression = "200";
            return record;
        }());
    // The old widths have to be dropped before they are worked out again, and the layer's size
    // follows from the new ones. Three columns of 200 make 600 points of content in a view 300
    // wide, which leaves room to scroll sideways.
    ColumnLayoutOf(*view).CachedColumnWidths.clear();
    view->Calculate_ColumnWidths();
    GeometryOf(*view).AdjustScrollingLayerSize();
    view->PaintAt(300, 200);
    const double H = static_cast<double>(view->Calculate_HeadingSpace(true));

    fw::RecordingGraphics g(300, 200);
    EXPECT_FALSE(PaintContent(*view, g));
    // Row 2 comes first and row 0 last: the rows are drawn from the bottom up.
    EXPECT_EQ(DrawnAt(g, 0), (std::vector<double>{H + GridRowsOf(*view).RowTop(2), H + GridRowsOf(*view).RowTop(1), H + GridRowsOf(*view).RowTop(0)}));

    // Scrolled sideways: segments k0 and k0 + 1 of every row.
    view->setScrollPositionX(250);
    // This proves that the position was taken as given and not cut back to a smaller range; the
    // places expected below would be wrong otherwise.
    ASSERT_EQ(view->ScrollPositionX(), 250);
    fw::RecordingGraphics scrolled(300, 200);
    PaintContent(*view, scrolled);
    // Segments are as wide as the view, 300 points. Scrolled by 250, the first lands at 0 - 250 =
    // -250 and the second at 300 - 250 = 50, and both are needed to fill the view for all three
    // rows.
    EXPECT_EQ(DrawnAt(scrolled, -250).size(), 3u);
    EXPECT_EQ(DrawnAt(scrolled, 50).size(), 3u);
}

TEST_F(ContentLayerTest, AtBackingScaleTwoSegmentsHoldDevicePixelsAndLandInPoints) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, {"a", "b"});
    view->setBackingScale(2);
    view->PaintAt(300, 200);
    fw::RecordingGraphics g(300, 200);
    PaintContent(*view, g);
    const double H = static_cast<double>(view->Calculate_HeadingSpace(true));
    // The places are the same as at scale 1, since drawing goes by points and the scale changes
    // just the pixels inside the pictures.
    EXPECT_EQ(DrawnAt(g, 0), (std::vector<double>{H + GridRowsOf(*view).RowTop(1), H + GridRowsOf(*view).RowTop(0)}));
    const auto& cache = *RendererOf(*view).CurrentRowCache();
    const auto found = cache.find(ZarvoDataView::Internal::SegmentCacheKey(1, 0));
    ASSERT_NE(found, cache.end());
    // A segment is no wider than the content, so the smaller of the view's width and the layer's
    // width is expected.
    const std::int64_t W = std::min<std::int64_t>(300, static_cast<std::int64_t>(view->mbounds->width()));
    // The picture holds two pixels for each point and carries twice the usual 72 dots per inch,
    // 144. That is how it is still drawn W points wide.
    EXPECT_EQ(found->second->Width(), 2 * W);
    EXPECT_EQ(found->second->HorizontalResolution(), 144);
    EXPECT_EQ(found->second->DrawWidth(), static_cast<double>(W));

    const fw::PictureRef cell = view->iRenderCell(0, 1, true);
    EXPECT_EQ(cell->Width(), view->iColumn(1)->WidthActual);
    EXPECT_EQ(cell->Height(), view->iCellHeight(0, 1));
    // For a single cell, Width and Height count points, while PixelWidth counts device pixels and
    // is twice as large at scale 2.
    EXPECT_EQ(cell->PixelWidth(), 2 * cell->Width());
}

TEST_F(ContentLayerTest, AGroupRowScrolledFarSidewaysStillShowsItsContent) {
    auto view = OpenView<LayerView>(200, 100);
    Rows(view->store(), 4, {"group", "b"});
    for (std::int64_t c = 0; c < 4; ++c)
        view->setiColumn(c, [&] {
            auto record = ZarvoDataView::Internal::ColumnRecords::Clone(view->iColumn(c));
            record->WidthExpression = "200";
            return record;
        }());
    view->setiRowIsGroup(0, true);
    ColumnLayoutOf(*view).CachedColumnWidths.clear();
    view->Calculate_ColumnWidths();
    GeometryOf(*view).AdjustScrollingLayerSize();
    view->PaintAt(200, 100);
    // At 450 an ordinary row in a view 200 wide would start with segment 450 / 200 = 2. The group
    // row is still looked up under segment 0 below, because its content is not split by columns.
    view->setScrollPositionX(450);
    ASSERT_EQ(view->ScrollPositionX(), 450);
    HeadingStripOf(*view).RenewCache();
    // The paint at position 0 already cached a picture of the group row. It is thrown away so that
    // the one found below was made by the scrolled paint.
    view->InvalidateAllCells();
    fw::RecordingGraphics g(200, 100);
    PaintContent(*view, g);
    const auto& cache = *RendererOf(*view).CurrentRowCache();
    const auto found = cache.find(ZarvoDataView::Internal::SegmentCacheKey(0, 0));
    ASSERT_NE(found, cache.end());
    EXPECT_TRUE(Same(Pixel(found->second, 190, 3), RowStripesOf(*view).RowBGColor(0)));
    // The colour check before this ignores alpha, so this is what shows that the row was really
    // painted.
    EXPECT_GT(Pixel(found->second, 190, 3).alpha(), 0);
}

TEST_F(ContentLayerTest, RowsBelowTheDataArePaintedOnlyWhenAsked) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, {"a", "b"});
    fw::RecordingGraphics g(300, 200);
    PaintContent(*view, g);
    // Two data rows give two pictures, although the view has room for more.
    EXPECT_EQ(DrawnAt(g, 0).size(), 2u);

    PropertiesOf(*view).SetPaintEmptyRows(true);
    fw::RecordingGraphics empty(300, 200);
    PaintContent(*view, empty);
    const std::vector<double> ys = DrawnAt(empty, 0);
    ASSERT_GT(ys.size(), 2u);
    // Down to the bottom of the area, each row below the previous one.
    EXPECT_GE(ys.front() + view->store().DefaultRowHeight(), 200);
    // Empty rows follow the same order as data rows, from the bottom up, so each y has to be
    // smaller than the one before. Two rows painted at one place would fail here too.
    for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_LT(ys[i], ys[i - 1]);
}

TEST_F(ContentLayerTest, PaintingStartsAtATallerCellReachingIntoTheTop) {
    auto view = OpenView<LayerView>(300, 100);
    Rows(view->store(), 1, std::vector<std::string>(20, "r"));
    GeometryOf(*view).AdjustScrollingLayerSize();
    view->PaintAt(300, 100);
    view->setScrollPositionY(static_cast<double>(GridRowsOf(*view).RowTop(6)));
    ASSERT_EQ(view->ScrollPositionY(), static_cast<double>(GridRowsOf(*view).RowTop(6)));
    const double H = static_cast<double>(view->Calculate_HeadingSpace(true));
    // Row 2 lies above the view's top once row 6 has been scrolled there, so its expected y is
    // negative relative to the heading's lower edge.
    const double top = H + static_cast<double>(GridRowsOf(*view).RowTop(2)) - view->ScrollPositionY();
    auto drawsRowTwo = [&] {
        fw::RecordingGraphics g(300, 100);
        PaintContent(*view, g);
        const std::vector<double> ys = DrawnAt(g, 0);
        return std::find(ys.begin(), ys.end(), top) != ys.end();
    };
    // Without an entry for an overlapping cell the paint has no reason to go back as far as row 2;
    // this makes the next check meaningful.
    EXPECT_FALSE(drawsRowTwo());
    // The entry says that row 5 is covered by a cell that starts in row 2. The paint has to begin
    // with that row although it is scrolled out of view, or the part of the tall cell reaching
    // into the view would be missing.
    CoverageOf(*view).OverlappedRows[5] = 2;
    EXPECT_TRUE(drawsRowTwo());
    CoverageOf(*view).OverlappedRows.erase(5);
}

TEST_F(ContentLayerTest, EnablingOrDisablingRendersEveryRowAgain) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, {"a", "b", "c"});
    std::vector<std::int64_t> rendered;
    view->RowWillRender = [&](std::int64_t row) { rendered.push_back(row); };
    fw::RecordingGraphics g(300, 200);
    PaintContent(*view, g);
    rendered.clear();
    // The second paint finds all its pictures in the cache, so no row is rendered. This is the
    // state from which the change below is measured.
    PaintContent(*view, g);
    EXPECT_TRUE(rendered.empty());
    view->setEnabled(false);
    PaintContent(*view, g);
    // The three pictures are rendered anew without any call that invalidates them: the paint
    // itself notices that the enabled state differs from the one it last drew.
    EXPECT_EQ(rendered.size(), 3u);
    EXPECT_FALSE(RendererState(*view).LastActiveState);
}

TEST_F(ContentLayerTest, LockedRowsStayAtTheTopAndAreDrawnLast) {
    auto view = OpenView<LayerView>(300, 100);
    Rows(view->store(), 2, std::vector<std::string>(20, "r"));
    view->setiLockedRowCount(1);
    view->PaintAt(300, 100);
    view->setScrollPositionY(60);
    ASSERT_EQ(view->ScrollPositionY(), 60);
    const double H = static_cast<double>(view->Calculate_HeadingSpace(true));
    fw::RecordingGraphics g(300, 100);
    PaintContent(*view, g);
    // In drawing order the last entry is the locked row, which has to cover the scrolled rows
    // passing under it. The first entry is the lowest row in sight, taken from y = 100 + 60 and
    // limited to row 19, the last one.
    const std::vector<double> ys = DrawnAt(g, 0);
    ASSERT_FALSE(ys.empty());
    EXPECT_EQ(ys.back(), H);
    // Row 1 would lie under the locked row: it is drawn before it.
    EXPECT_EQ(ys.front(), H + GridRowsOf(*view).RowTop(std::min<std::int64_t>(19, GridRowsOf(*view).RowFromY(100 + 60, false))) - 60);
}

TEST_F(ContentLayerTest, TheHeadingOfAGroupFloatsWhileItsRowsFillTheTop) {
    auto view = OpenView<LayerView>(300, 100);
    DataSource& store = view->store();
    store.setColumnCount(1);
    store.AddRow("group");
    for (int i = 0; i < 10; ++i) store.AddChildRow(0, {fw::Variant("child")});
    store.AddRow("after");
    view->setiRowIsGroup(0, true);
    view->setiHasHeading(true);
    view->setiHeadingHeight(20);
    clock.AdvanceMs(50);
    view->PaintAt(300, 100);
    // Scrolled to row 4, the view's top lies among the group's children, rows 1 to 10, while the
    // group's own row 0 is out of sight. This is where the floating heading is needed.
    view->setScrollPositionY(static_cast<double>(GridRowsOf(*view).RowTop(4)));
    fw::RecordingGraphics g(300, 100);
    PaintContent(*view, g);
    EXPECT_EQ(GridRowsOf(*view).FloatingGroup().row, 0);
    // Drawn last, one pixel below its place, whatever its own row's place.
    const auto calls = g.Lines("DrawPicture");
    ASSERT_FALSE(calls.empty());
    // The heading's top is one pixel above the heading strip's bottom.
    const std::int64_t H = view->Calculate_HeadingSpace(true);
    ASSERT_GT(H, 0);
    EXPECT_EQ(calls.back(), "DrawPicture 0 " + std::to_string(H));

    SaveForReview(view->PaintAt(300, 100), "grid-content-floating-group.png");

    PropertiesOf(*view).Set(&ViewSettings::iFloatGroupRows, false);
    // The floating row is worked out while painting, so the changed setting shows up in
    // FloatingGroup after another paint; -1 stands for no group.
    PaintContent(*view, g);
    EXPECT_EQ(GridRowsOf(*view).FloatingGroup().row, -1);
}

TEST_F(ContentLayerTest, TheDragGapMovesTheRowsBelowTheDropPosition) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 1, {"a", "b", "c", "d"});
    const double H = static_cast<double>(view->Calculate_HeadingSpace(true));
    struct Case {
        // The value -2 stands for no drop position and -1 for a drop above the first row, which
        // moves all the rows. A drop after row 1 moves rows 2 and 3 by the full 30 points and
        // leaves rows 0 and 1 in place.
        std::int64_t drop;
        // The offset picks the row that is still moving and the percentage how far it has come. At
        // 0.5, offset -1 has row 2 halfway down at 15, and offset 1 has row 1 halfway back at 15.
        double offset, percent;
        std::vector<double> shifts;  // of rows 3, 2, 1, 0
    };
    const Case cases[] = {
        {-2, 0, 0, {0, 0, 0, 0}},     {-1, 0, 0, {30, 30, 30, 30}},
        {1, 0, 0, {30, 30, 0, 0}},    {1, -1, 0.5, {30, 15, 0, 0}},  // the row below the drop position opens the gap
        {1, 1, 0.5, {30, 30, 15, 0}},                                // the row at it closes it
    };
    for (const Case& c : cases) {
        RendererState(*view).DraggingRows = {3};
        EditDragOf(*view).DropInsertionAfterRow = c.drop;
        RendererState(*view).DraggingRowsImageSpace = 30;
        RendererState(*view).DragRowAnimationOffset = c.offset;
        RendererState(*view).DragRowAnimationPercent = c.percent;
        // The flag is lowered before each paint, so finding it raised afterwards shows that this
        // paint set it.
        AnimationsOf(*view).DragrowAnimationRendered = false;
        fw::RecordingGraphics g(300, 200);
        PaintContent(*view, g);
        std::vector<double> shifts;
        const std::vector<double> ys = DrawnAt(g, 0);
        // The first picture is row 3, so entry i belongs to row 3 - i. Taking off the heading and
        // the row's normal top leaves just the shift caused by the gap.
        for (std::size_t i = 0; i < ys.size(); ++i)
            shifts.push_back(ys[i] - H - static_cast<double>(GridRowsOf(*view).RowTop(static_cast<std::int64_t>(3 - i))));
        EXPECT_EQ(shifts, c.shifts) << c.drop << " " << c.offset;
        EXPECT_TRUE(AnimationsOf(*view).DragrowAnimationRendered);
    }
}

TEST_F(ContentLayerTest, AFolderAnimationShowsPartOfTheChildRowsPicture) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 1, {"folder", "a", "b", "c", "after", "last"});
    const double H = static_cast<double>(view->Calculate_HeadingSpace(true));
    // The picture is 60 high, matching three children of 20. It is set by hand, so the paint's
    // placing is tested apart from the drawing of the children.
    AnimationsOf(*view).ChildRowsImage = fw::Picture::Create(300, 60);
    AnimationsOf(*view).FolderAnimationMax = 60;
    AnimationsOf(*view).FolderAnimationStartRow = 0;
    AnimationsOf(*view).FolderAnimationEndRow = 3;
    struct Case {
        bool expanding;
        double percent;
        std::vector<std::int64_t> rows;  // drawn at graphics 0, bottom up
        double shift;                    // of the rows below the children
        std::string clip;
    };
    // Opening at 0.5 shows 30 of 60 points, so the rows after the children move up by 30 and rows
    // 1 to 3 give way to the picture. Closing at 0.25 still shows 45 points and pushes the rows
    // after the folder down by as much. The clip starts below the folder's row and is one point
    // higher than the part shown, 31 and 46.
    const Case cases[] = {
        {true, 0.5, {5, 4, 0}, -30, "Clip 0 20 300 31"},
        {false, 0.25, {5, 4, 3, 2, 1, 0}, 45, "Clip 0 20 300 46"},
    };
    for (const Case& c : cases) {
        AnimationsOf(*view).FolderAnimationExpanding = c.expanding;
        AnimationsOf(*view).FolderAnimationpercent = c.percent;
        fw::RecordingGraphics g(300, 200);
        PaintContent(*view, g);
        std::vector<double> expected;
        // When opening, the children are already in the store, so the shifted rows start after row
        // 3. When closing, the rows directly after the folder are the ones that move, so they
        // start after row 0.
        for (std::int64_t row : c.rows)
            expected.push_back(H + static_cast<double>(GridRowsOf(*view).RowTop(row)) +
                               (row > (c.expanding ? 3 : 0) ? c.shift : 0));
        // The children's picture is drawn through the clip, on a graphics number other than 0, so
        // it does not show up in this list.
        EXPECT_EQ(DrawnAt(g, 0), expected) << c.expanding;
        ASSERT_EQ(g.Lines("Clip").size(), 1u) << c.expanding;
        EXPECT_EQ(g.Lines("Clip")[0], c.clip);
    }
    // Finished: every row at its place.
    AnimationsOf(*view).FolderAnimationpercent = 1;
    fw::RecordingGraphics g(300, 200);
    PaintContent(*view, g);
    EXPECT_EQ(DrawnAt(g, 0).size(), 6u);
    EXPECT_TRUE(g.Lines("Clip").empty());
}

TEST_F(ContentLayerTest, EachFolderAnimationFramePaintedWhereItChangesShowsTheWholeRepaint) {
    struct Case {
        std::int64_t children, after;
        bool expanding;
    };
    // The rows after the folder move with the edge of its children shown;
    // the picture of 1,000 children fills the view, that of 3 does not.
    const Case cases[] = {{1000, 2, true}, {100, 2, true}, {3, 12, true}, {1000, 2, false}, {3, 12, false}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.children) + " children, " + (c.expanding ? "opening" : "closing");
        auto view = OpenView<LayerView>(300, 200);
        FolderList(*view, c.children, c.after, clock);
        // To close, the folder must first have been open with its children added and painted. The
        // collapse in StartFolderAnimation then has rows to draw its picture from.
        if (!c.expanding) {
            view->setiRowExpanded(1, true);
            clock.AdvanceMs(50);
            view->PaintAt(300, 200);
        }
        StartFolderAnimation(*view, c.expanding, clock);
        // `shown` gets each frame where the frame refreshes, as the window
        // would: it shows what a repaint of the whole view shows.
        fw::PictureRef shown = view->PaintAt(300, 200);
        int frames = 0;
        // The limit of 100 frames ends the loop if the timer is never stopped; the check after the
        // loop then fails instead of the test hanging.
        while (AnimationsOf(*view).FolderAnimationTimer && frames < 100) {
            view->refreshedRects.clear();
            // Requests to repaint the whole view are counted apart from the rectangles. A change
            // in the count during the step tells that this frame wants the full area.
            const int wholeBefore = view->refreshes + view->invalidates;
            clock.AdvanceMs(17);
            GridRowsOf(*view).StepFolderAnimation();
            ++frames;
            const double percent = AnimationsOf(*view).FolderAnimationpercent;
            // The canvas unites the refreshed rectangles that overlap.
            std::vector<fw::Rect> merged;
            for (fw::Rect r : view->refreshedRects) {
                for (auto it = merged.begin(); it != merged.end();) {
                    // The comparisons are strict, so rectangles that just touch at an edge stay
                    // separate. Two that overlap are replaced by the rectangle around both: 0 to
                    // 20 and 10 to 30 become 0 to 30.
                    if (it->Left < r.Right() && r.Left < it->Right() && it->Top < r.Bottom() && r.Top < it->Bottom()) {
                        const std::int64_t left = std::min(it->Left, r.Left), top = std::min(it->Top, r.Top);
                        r = fw::Rect(left, top, std::max(it->Right(), r.Right()) - left,
                                     std::max(it->Bottom(), r.Bottom()) - top);
                        it = merged.erase(it);
                    } else {
                        ++it;
                    }
                }
                merged.push_back(r);
            }
            for (const fw::Rect& r : merged) {
                // Refreshed rectangles may reach outside the view, so they are cut to its 300 by
                // 200 points. One that lies outside altogether ends up with a width or height
                // below 1 and is skipped.
                const std::int64_t top = std::max<std::int64_t>(r.Top, 0);
                const fw::Rect area(std::max<std::int64_t>(r.Left, 0), top,
                                    std::min<std::int64_t>(r.Right(), 300) - std::max<std::int64_t>(r.Left, 0),
                                    std::min<std::int64_t>(r.Bottom(), 200) - top);
                if (area.Width < 1 || area.Height < 1) continue;
                // The part is painted over what the earlier frames left. A moved row whose old
                // place was not refreshed stays visible in the picture and shows up as differing
                // pixels.
                view->PaintArea(*shown->Graphics(), area);
            }
            // The last frame repaints the whole view.
            if (view->refreshes + view->invalidates != wholeBefore)
                view->PaintArea(*shown->Graphics(), fw::Rect(0, 0, 300, 200));
            // (The scroll bar beside the rows is no part of the animation.)
            ASSERT_EQ(DifferentPixels(shown, view->PaintAt(300, 200), view->ScrollingLayerWidth()), 0)
                << what << ", frame " << frames << " at " << percent;
        }
        EXPECT_FALSE(AnimationsOf(*view).FolderAnimationTimer) << what;
        // At 17 ms a frame, half a second takes about 30 frames. Requiring more than 20 shows that
        // the animation ran through its steps and did not jump to the end.
        EXPECT_GT(frames, 20) << what;
    }
}

TEST_F(ContentLayerTest, ARepaintOfOneRowDrawsItsGridLinesWhereAWholeRepaintDoes) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, {"a", "b", "c", "d", "e", "f", "g", "h"});
    view->setiUsesAlternatingRowColors(true);
    view->setiGridLinesHorizontal(3);
    view->setiGridLinesVertical(3);
    clock.AdvanceMs(50);
    const fw::PictureRef whole = view->PaintAt(300, 200);
    // The first, a middle and the last row are taken, since the outer ones have a neighbour on one
    // side only and may get their lines differently.
    for (const std::int64_t row : {0, 3, 7}) {
        // The band InvalidateRowImmediatly refreshes, on a blank picture.
        const fw::Rect cell = GeometryOf(*view).Calculate_RectFromCell(row, DisplayColumn(0));
        // The band reaches 2 points above and below the row, so it also holds the grid lines at
        // its edges, which may belong to the neighbouring rows. Its width leaves out the scroll
        // bar.
        const fw::Rect band(0, cell.Top - 2, view->ScrollingLayerWidth(), cell.Height + 4);
        // Starting from a blank picture means that a line the partial paint leaves out can't be
        // covered by an earlier one.
        const fw::PictureRef part = fw::Picture::Create(300, 200);
        view->PaintArea(*part->Graphics(), band);
        const QImage a = whole->ToQImage().copy(0, static_cast<int>(band.Top), static_cast<int>(band.Width),
                                                static_cast<int>(band.Height));
        const QImage b = part->ToQImage().copy(0, static_cast<int>(band.Top), static_cast<int>(band.Width),
                                               static_cast<int>(band.Height));
        EXPECT_TRUE(a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32))
            << "row " << row;
    }
}

TEST_F(ContentLayerTest, APaintOfABandBelowAFolderOpeningShowsItsPartOfTheChildrensPicture) {
    auto view = OpenView<LayerView>(300, 200);
    FolderList(*view, 1000, 2, clock);
    StartFolderAnimation(*view, true, clock);
    // The progress is set by hand and the clock is not moved, so the whole paint and the partial
    // paint show the same moment of the animation.
    AnimationsOf(*view).FolderAnimationpercent = 0.6;
    const fw::PictureRef whole = view->PaintAt(300, 200);
    // The band starts well below the folder's first child.
    const std::int64_t top = view->Calculate_HeadingSpace(true) + GridRowsOf(*view).RowTop(5);
    const fw::Rect band(0, top, 300, 40);
    const fw::PictureRef part = fw::Picture::Create(300, 200);
    // The clip leaves out the folder's row and the top of the children's picture. The part in the
    // band has to be taken from the right height of that picture, not from its beginning.
    view->PaintArea(*part->Graphics(), band);
    // Inside the band (its edges may hold lines of the rows outside it).
    const QImage a = whole->ToQImage().copy(0, static_cast<int>(top) + 2, 300, 36).convertToFormat(QImage::Format_ARGB32);
    const QImage b = part->ToQImage().copy(0, static_cast<int>(top) + 2, 300, 36).convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(a == b);
}

TEST_F(ContentLayerTest, TheEditorIsDrawnIntoTheLayerWhereItReachesUnderTheHeading) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, {"a", "b", "c", "d"});
    view->setiHasHeading(true);
    view->setiHeadingHeight(20);
    ASSERT_TRUE(Editing(*view).Editor());
    // Row 0 touches the heading, row 3 does not. Only in the first case is the editor expected to
    // be painted into the layer as a native control.
    for (std::int64_t row : {0, 3}) {
        Editing(*view).Edit(GridCell{row, 0});
        // The editor is shown explicitly, so the count depends on its place and not on whether
        // starting the edit has already made it visible.
        Editing(*view).Editor()->setVisible(true);
        fw::RecordingGraphics g(300, 200);
        PaintContent(*view, g);
        EXPECT_EQ(g.Lines("PaintNative").size(), row == 0 ? 1u : 0u) << row;
    }
    // The edit is ended before the view goes out of scope, so the editor is not left open on a
    // cell.
    Editing(*view).Edit(std::nullopt);
}

TEST_F(ContentLayerTest, TheFocusedCellIsOutlinedOnlyWhenOneCellOrRowIsChosen) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, {"a", "b", "c"});
    int outlines = 0;
    view->DrawCellRect = [&](fw::Graphics&, fw::Rect, std::int64_t, std::int64_t) {
        ++outlines;
        return true;
    };
    view->iFocusCell(1, 0);
    struct Case {
        const char* name;
        std::function<void(LayerView&)> set;
        int expected;
    };
    const Case cases[] = {
        {"focused", [](LayerView&) {}, 1},
        {"two selected",
         [](LayerView& v) {
             // Two rows can be selected together with this selection type. It stays set for the
             // cases that follow, each of which gives its own reason for no outline, while the
             // selection itself is cleared at the start of every round.
             PropertiesOf(v).Set(&ViewSettings::mSelectionType, 1);
             v.setiSelected(0, true);
             v.setiSelected(2, true);
         },
         0},
        {"pop-up open", [](LayerView& v) { RendererState(v).inPopup = true; }, 0},
        {"rows dragged", [](LayerView& v) { EditDragOf(v).DraggingRowsImage = fw::Picture::Create(2, 2); }, 0},
        {"hidden row", [](LayerView& v) { v.store().setRowHidden(1, true); }, 0},
        {"outlines off", [](LayerView& v) { PropertiesOf(v).Set(&ViewSettings::iDrawsCellRect, false); }, 0},
    };
    for (const Case& c : cases) {
        // One view serves all cases, so what the previous one changed is taken back first. Row 1
        // is shown again before the focus is put on it, and the case's own change comes last so
        // that nothing here undoes it.
        view->iClearSelections();
        RendererState(*view).inPopup = false;
        EditDragOf(*view).DraggingRowsImage.reset();
        view->store().setRowHidden(1, false);
        PropertiesOf(*view).Set(&ViewSettings::iDrawsCellRect, true);
        view->iFocusCell(1, 0);
        c.set(*view);
        // Outlines drawn while the state was being set up do not count, just those of the one
        // paint below.
        outlines = 0;
        fw::RecordingGraphics g(300, 200);
        PaintContent(*view, g);
        EXPECT_EQ(outlines, c.expected) << c.name;
    }
}

TEST_F(ContentLayerTest, TheLockedColumnsKeepOneDividerInsideTheirPicture) {
    auto view = OpenView<LayerView>(200, 100);
    Rows(view->store(), 3, {"a", "b"});
    for (std::int64_t c = 0; c < 3; ++c)
        view->setiColumn(c, [&] {
            auto record = ZarvoDataView::Internal::ColumnRecords::Clone(view->iColumn(c));
            record->WidthExpression = "150";
            return record;
        }());
    view->setiLockedColumnCount(1);
    ColumnLayoutOf(*view).CachedColumnWidths.clear();
    view->Calculate_ColumnWidths();
    GeometryOf(*view).AdjustScrollingLayerSize();
    view->PaintAt(200, 100);
    view->setScrollPositionX(100);
    // The layer really has to be scrolled to the left, since the separate pictures of the locked
    // columns are needed when the other columns move under them.
    ASSERT_LT(view->mbounds->left(), 0);

    fw::RecordingGraphics g(200, 100);
    PaintContent(*view, g);
    // This is a reference to the live cache, so the lookup after the second paint sees what the
    // cache holds then.
    const auto& cache = *RendererOf(*view).CurrentLockedRowCache();
    const auto found = cache.find(ZarvoDataView::Internal::SegmentCacheKey(0, 0));
    ASSERT_NE(found, cache.end());
    const fw::PictureRef locked = found->second;
    const std::int64_t lw = GeometryOf(*view).mColumnWidth(DisplayColumn(0));
    // The picture is one pixel wider than the column to make room for the divider. For a column of
    // 150 it is 151 wide, with the grey pixel at 149 and the black one at 150.
    ASSERT_EQ(locked->Width(), lw + 1);
    const QColor grey = Pixel(locked, static_cast<int>(lw - 1), 5);
    const QColor black = Pixel(locked, static_cast<int>(lw), 5);
    EXPECT_GT(black.alpha(), 0);

    // A second paint draws the cached picture as it is.
    fw::RecordingGraphics again(200, 100);
    PaintContent(*view, again);
    // Comparing the pointers shows that the picture was reused. The pixel checks after it add that
    // the divider was not drawn into the cached picture a second time, which would change its
    // colours.
    ASSERT_EQ(cache.find(ZarvoDataView::Internal::SegmentCacheKey(0, 0))->second, locked);
    EXPECT_EQ(Pixel(locked, static_cast<int>(lw - 1), 5), grey);
    EXPECT_EQ(Pixel(locked, static_cast<int>(lw), 5), black);
    // The rows are noted in the order in which they are painted, from the bottom up, so row 1
    // comes before row 0.
    EXPECT_EQ(RendererState(*view).CachedLockedColRows, (std::vector<std::int64_t>{1, 0}));
    SaveForReview(view->PaintAt(200, 100), "grid-content-locked-columns.png");
}

TEST_F(ContentLayerTest, SegmentCellsTakeTheColoursOfTheirRow) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 3, {"a", "b", "c"});
    auto colourAt = [](const fw::PictureRef& p, int x) { return Pixel(p, x, 3); };
    view->Calculate_ColumnWidths();
    // Three columns have four edges, the left one of each and the right end of the last.
    ASSERT_EQ(ColumnLayoutOf(*view).colx.size(), 4u);
    // This x lies 5 points inside the third column, so the check covers a cell other than the
    // first.
    const double right = ColumnLayoutOf(*view).colx[2] + 5;

    // The folder rows are dropped into: every cell in the highlight colour.
    GridRowsOf(*view).setParentForDrag(1);
    const fw::PictureRef target = RendererOf(*view).Render_RowSeg({1, 0, 300, 20, 0, 3, 1, true, nullptr});
    EXPECT_TRUE(Same(colourAt(target, 2), view->iListHighlightColor()));
    EXPECT_TRUE(Same(colourAt(target, static_cast<int>(right)), view->iListHighlightColor()));
    // The drop target is cleared before the group row is rendered; -1 stands for none.
    GridRowsOf(*view).setParentForDrag(-1);

    // A group row paints only from column 0: a segment without it is blank.
    view->setiRowIsGroup(2, true);
    const fw::PictureRef blank = RendererOf(*view).Render_RowSeg({2, 100, 200, 20, 1, 3, 1, true, nullptr});
    // This segment begins at column 1, so it lacks the column from which a group row draws. It
    // stays transparent, not filled with the row's colour, and alpha 0 is what tells the two
    // apart.
    EXPECT_EQ(colourAt(blank, 2).alpha(), 0);
    const fw::PictureRef group = RendererOf(*view).Render_RowSeg({2, 0, 300, 20, 0, 3, 1, true, nullptr});
    // At x = 290 the sample is in the third column, which shows that the group's background runs
    // across the whole segment and does not end with column 0.
    EXPECT_TRUE(Same(colourAt(group, 290), RowStripesOf(*view).RowBGColor(2)));
}

TEST_F(ContentLayerTest, OverlayLayer) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, {"a"});
    view->setiHasHeading(true);
    view->setBordered(true);
    view->setiHeaderOffset(4);
    int ownerPaints = 0;
    view->PaintOverlayLayer = [&](fw::Graphics&, const fw::Rect&, double, double, double) {
        ++ownerPaints;
        return false;
    };
    // The three expected values show how far the paint got. A column resize ends it before the
    // owner is asked; missing dragged rows end it with false after the owner has had its turn; the
    // line is drawn for a header offset above 0 when the area reaches that height.
    struct Case {
        const char* name;
        std::function<void(LayerView&)> set;
        fw::Rect area;
        bool result;
        int owner;
        std::size_t lines;
    };
    const Case cases[] = {
        {"heading", [](LayerView&) {}, fw::Rect(0, 0, 300, 200), true, 1, 1},
        {"below the heading", [](LayerView&) {}, fw::Rect(0, 100, 300, 100), true, 1, 0},
        {"no border offset", [](LayerView& v) { v.setiHeaderOffset(0); }, fw::Rect(0, 0, 300, 200), true, 1, 0},
        {"column resize", [](LayerView& v) { HeadingState(v).ColumnResizingIndex = 0; }, fw::Rect(0, 0, 300, 200), true, 0, 0},
        {"dragged rows missing",
         [](LayerView& v) {
             RendererState(v).DragReordering = true;
             EditDragOf(v).DropInsertionAfterRow = 0;
         },
         fw::Rect(0, 0, 300, 200), false, 1, 0},
        {"dragged rows",
         [](LayerView& v) {
             RendererState(v).DragReordering = true;
             EditDragOf(v).DropInsertionAfterRow = 0;
             RendererState(v).DraggingRows = {0};
         },
         fw::Rect(0, 0, 300, 200), true, 1, 1},
    };
    std::map<std::string, std::size_t> pictures;
    for (const Case& c : cases) {
        // Each case starts from a header offset of 4, no resize and no drag, with -2 as the
        // missing drop position. The dragged rows' picture is dropped as well, so a case that
        // shows it has to have it made during its own paint.
        view->setiHeaderOffset(4);
        HeadingState(*view).ColumnResizingIndex = -1;
        RendererState(*view).DragReordering = false;
        EditDragOf(*view).DropInsertionAfterRow = -2;
        RendererState(*view).DraggingRows.clear();
        EditDragOf(*view).DraggingRowsImage.reset();
        c.set(*view);
        ownerPaints = 0;
        fw::RecordingGraphics g(300, 200);
        EXPECT_EQ(RendererOf(*view).Event_PaintOverlayLayer(g, c.area, 1, 0, 0), c.result) << c.name;
        EXPECT_EQ(ownerPaints, c.owner) << c.name;
        EXPECT_EQ(g.Lines("DrawLine").size(), c.lines) << c.name;
        pictures[c.name] = g.Lines("DrawPicture").size();
        if (c.lines == 1) {
            // The line crosses the full width at a height equal to the header offset, 4.
            EXPECT_EQ(g.Lines("DrawLine")[0], "DrawLine 0 4 300 4");
        }
    }
    // The dragged rows' picture comes on top of what the same view draws
    // without them.
    EXPECT_EQ(pictures["dragged rows"], pictures["heading"] + 1);
    HeadingState(*view).ColumnResizingIndex = -1;
    RendererState(*view).DragReordering = false;
}

TEST_F(ContentLayerTest, LockedRowsOfAZoomedViewRepaintAtTheirContentPlace) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 1, std::vector<std::string>(40, "r"));
    view->setiLockedRowCount(1);
    view->setZoom(2);
    view->PaintAt(300, 200);
    ASSERT_EQ(view->lZoom, 2);
    view->setScrollPositionY(100);
    // The rectangle expected below uses this position, so it must have been accepted in full.
    ASSERT_EQ(view->ScrollPositionY(), 100);
    view->refreshedRects.clear();
    view->iInvalidateCell(ViewCellKey::Make(0, 0));
    ASSERT_EQ(view->refreshedRects.size(), 1u);
    const fw::Rect r = GeometryOf(*view).Calculate_RectFromCell(0, DisplayColumn(0));
    // The locked row is shown at the top of the view while the content has moved by 100. In
    // content points that is 100 / 2 = 50 at zoom 2, added to the row's place in the view. The
    // last 2 are the margin above the row.
    EXPECT_EQ(view->refreshedRects[0].Top, r.Top + 100 / 2 - 2);
}

TEST_F(ContentLayerTest, FocusStatesKeepTheirOwnPicturesWithinOneBound) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, std::vector<std::string>(12, "r"));
    // Row and focus state vary, the remaining arguments stay fixed. A different picture for the
    // same row can therefore come from the state alone.
    auto get = [&](std::int64_t row) { return RendererOf(*view).Render_AndCache_RowSeg(row, 0, 150, 20, 0, 2, false); };
    view->state = 0;
    const fw::PictureRef focused = get(1);
    view->state = 2;
    const fw::PictureRef inactive = get(1);
    EXPECT_NE(inactive, focused);
    view->state = 0;
    // Getting the same object back shows that changing to another state and back did not throw
    // away the first state's picture.
    EXPECT_EQ(get(1), focused);
    view->state = 1;
    EXPECT_NE(get(1), focused);

    // Whatever state is shown, all three caches together keep the bound.
    RendererState(*view).CacheRowCount = 4;
    // This asks for 3 x 10 = 30 pictures while the bound is 4.
    for (int state : {0, 1, 2}) {
        view->state = state;
        for (std::int64_t row = 2; row < 12; ++row) get(row);
    }
    // The count covers all three caches. One picture above the bound of 4 is allowed; a bound kept
    // by each cache for itself could reach 12 or more.
    EXPECT_LE(RendererOf(*view).SegmentPictureCount(), 5u);
}

TEST_F(ContentLayerTest, RowAndCellPictures) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 3, {"a", "b"});
    std::vector<std::int64_t> rendered;
    view->RowWillRender = [&](std::int64_t row) { rendered.push_back(row); };
    const fw::PictureRef row = RendererOf(*view).Render_Row(1, 0);
    EXPECT_EQ(row->Width(), 300);
    EXPECT_EQ(row->Height(), view->store().RowHeight(1));

    GridView unopened;
    // Rows of the unopened view would be noted with 100 added, so they could be told from those of
    // the open view. The list holding just 1 shows that nothing was rendered for it.
    unopened.RowWillRender = [&](std::int64_t r) { rendered.push_back(r + 100); };
    const fw::PictureRef none = RendererOf(unopened).Render_Row(0, 0);
    // An unopened view gives a picture of 1 by 1 and not a null one, so the size can be read
    // without a check for null.
    EXPECT_EQ(none->Width(), 1);
    EXPECT_EQ(none->Height(), 1);
    EXPECT_EQ(rendered, (std::vector<std::int64_t>{1}));

    // A single cell at its size in points, at any zoom.
    CellAttributesOf(*view).setiCellBackgroundColor(0, 1, fw::Color::RGB(200, 10, 10));
    for (double zoom : {1.0, 2.0}) {
        view->setZoom(zoom);
        view->PaintAt(300, 200);
        const fw::PictureRef cell = view->iRenderCell(0, 1, true);
        const std::int64_t width = view->iColumn(1)->WidthActual;
        // The width is expected in points at both zooms. The pixels at two opposite corners then
        // show that the cell's colour fills the picture, with nothing left at the scale of the
        // view.
        EXPECT_EQ(cell->Width(), width) << zoom;
        EXPECT_EQ(cell->Height(), view->iCellHeight(0, 1)) << zoom;
        EXPECT_TRUE(Same(Pixel(cell, 1, 1), fw::Color::RGB(200, 10, 10))) << zoom;
        EXPECT_TRUE(Same(Pixel(cell, static_cast<int>(width - 2), cell->Height() - 2), fw::Color::RGB(200, 10, 10)))
            << zoom;
    }
    EXPECT_EQ(view->lZoom, 2);
    // After the cell was rendered the view's own layout is still the zoomed one: the first
    // column's right edge is its unzoomed width times 2.
    EXPECT_EQ(ColumnLayoutOf(*view).colx[1], static_cast<double>(ColumnLayoutOf(*view).CachedColumnWidths[0]) * 2);

    // A column not laid out yet is laid out first; the layout in effect stays.
    view->store().setColumnCount(4);
    view->iRenderCell(0, 3, true);
    // Rendering the new fourth column adds its edge to the layout, which makes five edges for four
    // columns. The last one is the sum of all four widths times the zoom of 2.
    ASSERT_EQ(ColumnLayoutOf(*view).colx.size(), 5u);
    EXPECT_EQ(ColumnLayoutOf(*view).colx[4], static_cast<double>(ColumnLayoutOf(*view).CachedColumnWidths[0] + ColumnLayoutOf(*view).CachedColumnWidths[1] +
                                                 ColumnLayoutOf(*view).CachedColumnWidths[2] + ColumnLayoutOf(*view).CachedColumnWidths[3]) *
                                 2);
}

TEST_F(ContentLayerTest, TheChildRowsPictureHoldsTheDescendantsInView) {
    auto view = OpenView<LayerView>(300, 100);
    DataSource& store = view->store();
    store.setColumnCount(1);
    store.AddRow("folder");
    for (int i = 0; i < 10; ++i) store.AddChildRow(0, {fw::Variant("child")});
    store.AddRow("empty folder");
    clock.AdvanceMs(50);
    const std::int64_t h = store.RowHeight(1);

    // The value 7 is a marker. Row 11 has no children, so rendering it gives a picture 1 high and
    // must leave the earlier maximum alone.
    AnimationsOf(*view).FolderAnimationMax = 7;
    RendererOf(*view).Render_ChildRows(11);
    ASSERT_TRUE(AnimationsOf(*view).ChildRowsImage);
    EXPECT_EQ(AnimationsOf(*view).ChildRowsImage->Width(), 300);
    EXPECT_EQ(AnimationsOf(*view).ChildRowsImage->Height(), 1);
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationMax, 7);

    RendererOf(*view).Render_ChildRows(0);
    // The maximum is the height of all ten children, as the animation needs the full distance,
    // while the picture itself holds just the rows in view.
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationMax, 10 * h);
    // Only the rows whose top lies above the view's bottom edge are drawn.
    std::int64_t drawn = 0;
    for (std::int64_t r = 1; r <= 10; ++r) {
        if (GridRowsOf(*view).RowTop(r) + static_cast<std::int64_t>(view->mbounds->top()) < view->Height()) ++drawn;
    }
    // The view must be too small for all the children, or the next check could not tell a limited
    // picture from a full one.
    EXPECT_LT(drawn, 10);
    EXPECT_EQ(AnimationsOf(*view).ChildRowsImage->Height(), drawn * h);

    store.setRowHidden(3, true);
    RendererOf(*view).Render_ChildRows(0);
    // A hidden child takes no room, so the distance shrinks from ten row heights to nine.
    EXPECT_EQ(AnimationsOf(*view).FolderAnimationMax, 9 * h);
}

}  // namespace

TEST_F(ContentLayerTest, EachVisibleCellIsOfferedItsGridLinesOncePerPaint) {
    auto view = OpenView<LayerView>(300, 200);
    Rows(view->store(), 2, {"a", "b", "c", "d"});
    view->setiGridLinesHorizontal(3);
    view->setiGridLinesVertical(3);
    clock.AdvanceMs(50);
    view->PaintAt(300, 200);  // row pictures made and cached

    std::map<std::pair<std::int64_t, std::int64_t>, int> offered;
    view->GridlinePaint = [&](fw::Graphics&, std::int64_t row, std::int64_t column, fw::Rect&) {
        // Each offer is counted by cell, so a second one in the same paint shows as 2. This would
        // happen if the lines were asked for both when a row picture is made and when it is drawn.
        ++offered[{row, column}];
        return false;
    };
    // The pictures from the first paint are dropped, so that the paint below makes the rows again
    // and draws them in one go, the case in which an offer could come twice.
    view->InvalidateAllCells();
    fw::RecordingGraphics g(300, 200);
    PaintContent(*view, g);
    ASSERT_FALSE(offered.empty());
    // Looking up a cell that was never offered gives a count of 0 from the map, so a cell left out
    // fails just like one offered twice.
    for (std::int64_t row = 0; row < 4; ++row)
        for (std::int64_t column = 0; column < 2; ++column)
            EXPECT_EQ((offered[{row, column}]), 1) << row << "," << column;
}
