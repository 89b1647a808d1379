// The picture of dragged rows and cells: sizes at both backing scales, the
// owner's own picture, hidden rows, cell selection mode, the fade, the drag
// look (unselected, password cells empty), and the drop-target folder's
// repaints.

#include <gtest/gtest.h>

#include <QPainter>

#include "GalleryTesting.h"
#include "ViewInputTesting.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/GridRenderPlan.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/GridRows.h"
#include "grid/view/GridSelection.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "grid/view/ColumnLayout.h"
#include "grid/view/EditDragState.h"

namespace GridRenderPlan = ZarvoDataView::Internal::GridRenderPlan;

namespace {

using input_testing::DataSource;
using input_testing::Grid;
using input_testing::GridView;
using input_testing::OpenInputView;
using view_testing::DataViewInternals;
using view_testing::OwnerColumn;

// Records the order in which rows are queued for repaint.
class DragImageView : public GridView {
public:
    // A vector and not a set, so that the order of the calls and any repeats stay visible; a test
    // empties it just before the step it measures.
    std::vector<std::int64_t> queued;
    void iInvalidateRow(std::int64_t row) override {
        // The base class is still called, so the repaint itself goes on as in an ordinary view.
        queued.push_back(row);
        GridView::iInvalidateRow(row);
    }
};

// Two columns of 250 points (content 500 wide) and `rows` rows of 20 points
// in a view 300 points wide.
class DragImageTest : public ::testing::Test {
protected:
    // Declared before the view, so it is constructed first and destroyed last: the view spends its
    // whole life under virtual time.
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<DragImageView> view =
        canvas_testing::OpenCanvas<DragImageView>(300, 200, canvas_testing::TransientHost());

    void SetUp() override { Grid(*view, {"250", "250"}, 10, false); }
    // Runs what the view has scheduled for the next 50 ms of virtual time, without a real wait.
    void Settle() { clock.AdvanceMs(50); }
    void SetBackingScale(double scale) {
        view->mBackingScale = scale;
        // The cached widths belong to the former scale. They are dropped before the recalculation
        // so that none of them can be reused at the new one.
        ColumnLayoutOf(*view).CachedColumnWidths.clear();
        view->Calculate_ColumnWidths();
    }
    // The dragged rows' picture before its shadow.
    fw::PictureRef RowsPicture(std::vector<std::int64_t> rows) {
        // The renderer takes its rows from this shared state. The segment cache is replaced as
        // well, or a picture taken after a change of colour or selection could show segments drawn
        // before it. Render_DraggedRowsImage is called directly because Render_DraggingRows would
        // add the shadow and ask the owner first.
        RendererState(*view).DraggingRows = std::move(rows);
        RendererState(*view).rendered_DraggingRows = std::make_shared<ZarvoDataView::Internal::SegmentCache>();
        RendererOf(*view).Render_DraggedRowsImage();
        return EditDragOf(*view).DraggingRowsImage;
    }
    // One fixed format with colours not multiplied by alpha, so a faded red still reads as 255 and
    // two pictures can be compared as whole images.
    static QImage Pixels(const fw::PictureRef& p) { return p->ToQImage().convertToFormat(QImage::Format_ARGB32); }
};

// The sizes are the picture's own pixels: three rows of 20 points in a 300-point view give 300 x
// 60 at scale 1 and 600 x 120 at scale 2. The shadow adds height in both modes, 15 or 31, but adds
// width just for a drag item, 22 or 45.
struct SizeCase {
    double scale;
    bool forDragItem;
    int width, height;              // before the shadow
    int shadowWidth, shadowHeight;  // after it
};

TEST_F(DragImageTest, RowsPictureSizes) {
    const SizeCase cases[] = {
        {1, false, 300, 60, 300, 75},
        {1, true, 300, 60, 322, 75},
        {2, false, 600, 120, 600, 151},
        {2, true, 600, 120, 645, 151},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " forDragItem " << c.forDragItem);
        SetBackingScale(c.scale);
        const fw::PictureRef plain = RowsPicture({0, 1, 2});
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->Width(), c.width);
        EXPECT_EQ(plain->Height(), c.height);
        // The space is counted in points, so it stays at 3 x 20 = 60 when the scale doubles the
        // picture.
        EXPECT_EQ(RendererState(*view).DraggingRowsImageSpace, 60);

        // Reset so that the 60 checked below must come from Render_DraggingRows and not from the
        // plain picture before it. The dragged rows are still the three set by RowsPicture.
        RendererState(*view).DraggingRowsImageSpace = 0;
        RendererOf(*view).Render_DraggingRows(c.forDragItem);
        ASSERT_TRUE(EditDragOf(*view).DraggingRowsImage);
        EXPECT_EQ(EditDragOf(*view).DraggingRowsImage->Width(), c.shadowWidth);
        EXPECT_EQ(EditDragOf(*view).DraggingRowsImage->Height(), c.shadowHeight);
        EXPECT_EQ(RendererState(*view).DraggingRowsImageSpace, 60);
    }
}

// Five columns of 100 points scrolled by 150: the picture shows what the
// view shows, its vertical grid lines where the view has them, and a locked
// column at the left edge.
class ScrolledDragImageTest : public ::testing::Test {
protected:
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<GridView> view = OpenInputView(300, 200);

    void SetUp() override {
        Grid(*view, {"100", "100", "100", "100", "100"}, 4, false);
        view->setiGridLinesVertical(3);
        clock.AdvanceMs(50);
    }
    // The x positions of the grid lines (anything not white) along row y.
    static std::vector<int> LineColumns(const QImage& image, int y) {
        // Lightness is tested apart from alpha, so the faded drag picture and the opaque view can
        // share one threshold; wholly transparent pixels are skipped.
        std::vector<int> xs;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0 && c.lightness() < 250) xs.push_back(x);
        }
        return xs;
    }
    QImage DragPicture() {
        // One row and no shadow, so x positions in the picture compare directly with those in the
        // view, and row 1 begins at y = 0.
        RendererState(*view).DraggingRows = {1};
        RendererState(*view).rendered_DraggingRows = std::make_shared<ZarvoDataView::Internal::SegmentCache>();
        RendererOf(*view).Render_DraggedRowsImage();
        return EditDragOf(*view).DraggingRowsImage->ToQImage().convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(ScrolledDragImageTest, GridLinesLieWhereTheViewHasThem) {
    view->setScrollPositionX(150);
    const QImage shown = view->PaintAt(300, 200)->ToQImage().convertToFormat(QImage::Format_ARGB32);
    const QImage dragged = DragPicture();
    ASSERT_EQ(dragged.width(), 300);
    // Row 1 covers y 20 to 40 in the view, so 30 is its middle. In the drag picture the same row
    // stands alone and its middle is y = 10.
    const std::vector<int> lines = LineColumns(shown, 20 + 10);
    // Two empty lists would compare as equal, so the view must show at least one line for the next
    // check to mean anything.
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(LineColumns(dragged, 10), lines);
}

TEST_F(ScrolledDragImageTest, LockedColumnsStayAtTheLeftEdge) {
    DataSource& store = view->store();
    store.setCellBackgroundColor(1, 0, fw::Color::FromPacked(0x00FF0000));
    store.setCellBackgroundColor(1, 2, fw::Color::FromPacked(0x0000FF00));
    // Without grid lines a sampled pixel cannot fall on one.
    view->setiGridLinesVertical(0);
    view->setiLockedColumnCount(1);
    view->setScrollPositionX(150);
    const QImage dragged = DragPicture();
    // x = 20 lies in the locked column, which fills the first 100 points despite the scroll. Its
    // red stays at 255 because the fade lowers the alpha alone, from 255 to 192.
    const QColor locked = dragged.pixelColor(20, 10);
    EXPECT_EQ(locked.red(), 255);
    EXPECT_EQ(locked.green(), 0);
    EXPECT_EQ(locked.alpha(), 192);
    // Right of the locked column the scrolled columns show (column 2).
    const QColor scrolled = dragged.pixelColor(130, 10);
    // x = 130 plus the scroll of 150 is 280 in the content, which falls in column 2 (200 to 300),
    // the green one.
    EXPECT_EQ(scrolled.green(), 255);
    EXPECT_EQ(scrolled.red(), 0);
}

TEST_F(DragImageTest, TheOwnersPictureIsUsedAsItIs) {
    // A size the grid would not produce for these rows, and a reference that can be compared for
    // identity: the owner's picture gets no shadow and no copy.
    const fw::PictureRef own = fw::Picture::Create(17, 9);
    std::vector<std::int64_t> asked;
    view->RenderDraggedRows = [&](const std::vector<std::int64_t>& rows) {
        asked = rows;
        return own;
    };
    RendererState(*view).DraggingRows = {1, 2};
    // A marker value. Had the grid drawn its own picture of the two rows, it would have written 40
    // here.
    RendererState(*view).DraggingRowsImageSpace = 33;
    RendererOf(*view).Render_DraggingRows(true);
    EXPECT_EQ(EditDragOf(*view).DraggingRowsImage, own);
    EXPECT_EQ(asked, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(RendererState(*view).DraggingRowsImageSpace, 33);

    // An owner answering nothing leaves the grid's own picture.
    view->RenderDraggedRows = [](const std::vector<std::int64_t>&) { return fw::PictureRef(); };
    RendererOf(*view).Render_DraggingRows(false);
    ASSERT_TRUE(EditDragOf(*view).DraggingRowsImage);
    EXPECT_EQ(EditDragOf(*view).DraggingRowsImage->Width(), 300);
    // Two rows of 20 points: the fallback to the grid's own picture also replaces the marker 33.
    EXPECT_EQ(RendererState(*view).DraggingRowsImageSpace, 40);
}

TEST_F(DragImageTest, HiddenRowsAddNothing) {
    view->setiRowHidden(1, true);
    view->setiRowHidden(3, true);
    view->setiRowHidden(4, true);
    Settle();
    std::vector<std::int64_t> rendered;
    // Set after Settle, so the view's own painting of the newly hidden rows is not recorded.
    view->RowWillRender = [&](std::int64_t row) { rendered.push_back(row); };
    struct Case {
        std::vector<std::int64_t> rows;
        int height;
        std::vector<std::int64_t> rendered;  // from the last row up
    };
    const Case cases[] = {
        {{0, 1, 2}, 40, {2, 2, 0, 0}},
        {{0, 3}, 20, {0, 0}},
        {{3, 4}, 1, {}},
    };
    for (const Case& c : cases) {
        // The hook keeps appending, so the list is emptied for this case. Rows 0 to 2 with row 1
        // hidden give 2 x 20 = 40 points; rows 3 and 4 are both hidden, which gives a picture of
        // height 1 and no rendered row.
        rendered.clear();
        const fw::PictureRef p = RowsPicture(c.rows);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Height(), c.height);
        EXPECT_EQ(rendered, c.rendered);
    }
}

TEST(DragImageEmpty, NoVisibleWidthGivesAOnePixelWidePicture) {
    fw::ScopedVirtualScheduler clock;
    auto view = OpenInputView(300, 200);
    Grid(*view, {"100", "100"}, 3, false);
    // A content of no width.
    view->mbounds->setWidth(0);
    // With no width to show, the picture's width is raised to 1 while the height still follows the
    // two rows, 2 x 20 = 40, so the caller gets a picture and not null.
    RendererState(*view).DraggingRows = {0, 1};
    RendererOf(*view).Render_DraggedRowsImage();
    ASSERT_TRUE(EditDragOf(*view).DraggingRowsImage);
    EXPECT_EQ(EditDragOf(*view).DraggingRowsImage->Width(), 1);
    EXPECT_EQ(EditDragOf(*view).DraggingRowsImage->Height(), 40);
    EXPECT_EQ(RendererState(*view).DraggingRowsImageSpace, 40);
}

TEST_F(DragImageTest, CellSelectionModePictures) {
    DataSource& store = view->store();
    SelectionOf(*view).SetCellMode(true);
    // In cell selection mode the picture comes from the store's selected cells, so the row list is
    // left empty.
    RendererState(*view).DraggingRows.clear();

    // None selected: no picture.
    RendererOf(*view).Render_DraggingRows(false);
    EXPECT_FALSE(EditDragOf(*view).DraggingRowsImage);

    // One cell: that cell alone (250 x 20) with its shadow above and below.
    store.setSelected(2, 1, true);
    RendererOf(*view).Render_DraggingRows(false);
    ASSERT_TRUE(EditDragOf(*view).DraggingRowsImage);
    EXPECT_EQ(EditDragOf(*view).DraggingRowsImage->Width(), 250);
    // 5 and 10 are the shadow's share of the height, the same 15 that turns 60 into 75 for whole
    // rows.
    EXPECT_EQ(EditDragOf(*view).DraggingRowsImage->Height(), 20 + 5 + 10);

    // Several: a white translucent card holding the selection's text, one
    // pixel per point whatever the backing scale.
    store.setSelected(3, 1, true);
    view->mBackingScale = 2;
    RendererOf(*view).Render_DraggedCellsImage();
    // The reference keeps the bare card alive. Render_DraggingRows below puts another picture into
    // the state, and its width is checked against this one.
    const fw::PictureRef card = EditDragOf(*view).DraggingRowsImage;
    ASSERT_TRUE(card);
    // Narrower than the 250-point column, so the card is sized otherwise than by the cells it
    // stands for.
    EXPECT_LT(card->Width(), 250);
    EXPECT_EQ(card->PixelWidth(), card->Width());
    const QColor corner = Pixels(card).pixelColor(1, 1);
    EXPECT_EQ(corner.red(), 255);
    // 204 of 255 is an opacity of 80 percent.
    EXPECT_EQ(corner.alpha(), 204);
    RendererOf(*view).Render_DraggingRows(true);
    ASSERT_TRUE(EditDragOf(*view).DraggingRowsImage);
    // The shadow takes 45 in width, as it does for rows at scale 2 (600 to 645).
    EXPECT_EQ(EditDragOf(*view).DraggingRowsImage->Width(), card->Width() + 15 + 30);
    EXPECT_EQ(RendererState(*view).DraggingRowsImageSpace, 0);
    view->mBackingScale = 1;

    // Rows selected without cell selection mode, and nothing dragged.
    SelectionOf(*view).SetCellMode(false);
    // The row is selected but DraggingRows is still empty. Outside cell selection mode the
    // selection is not consulted, so the result is null again.
    store.setSelected(4, true);
    RendererOf(*view).Render_DraggingRows(false);
    EXPECT_FALSE(EditDragOf(*view).DraggingRowsImage);
}

TEST_F(DragImageTest, TheFadeKeepsThreeQuartersOfTheOpacity) {
    // The index is a transparency and the entry is the transparency after the fade. At 128 the
    // opacity is 127, three quarters of it is about 96, and 255 - 96 = 159. A wholly transparent
    // pixel (255) stays so.
    const auto& table = GridRenderPlan::DraggedRowsMaskArray();
    EXPECT_EQ(table[0], 63);
    EXPECT_EQ(table[128], 159);
    EXPECT_EQ(table[255], 255);

    struct Case {
        std::uint32_t colour;  // 0xTTRRGGBB
        int opacity;
    };
    // Opacity 255 and 100 (transparency 155 = 0x9B).
    for (const Case& c : {Case{0x00FF0000u, 192}, Case{0x9BFF0000u, 75}}) {
        view->store().setCellBackgroundColor(0, 0, fw::Color::FromPacked(c.colour));
        const QImage pixels = Pixels(RowsPicture({0}));
        // Opaque red maps from transparency 0 to 63, which leaves 255 - 63 = 192. Opacity 100
        // keeps 75.
        EXPECT_EQ(pixels.pixelColor(100, 10).alpha(), c.opacity) << std::hex << c.colour;
    }
}

TEST_F(DragImageTest, RenderingLeavesTheSelectionAlone) {
    DataSource& store = view->store();
    for (std::int64_t r : {0, 1, 2}) store.setSelected(r, true);
    // The selection's own change event and repaints must be over before the counters are read, or
    // they would be blamed on the rendering.
    Settle();
    const int changes = view->changes;
    view->repainted.clear();

    const QImage selected = Pixels(RowsPicture({0, 1, 2}));
    RendererOf(*view).Render_DraggingRows(true);
    // Gives anything the rendering might have scheduled the time to arrive; without this the
    // checks below could pass too early.
    Settle();
    EXPECT_EQ(view->changes, changes);
    EXPECT_TRUE(view->repainted.empty());
    EXPECT_EQ(store.SelectedRows(false), (std::vector<std::int64_t>{0, 1, 2}));

    // The rows show as they would unselected.
    store.setSelected(0, false);
    store.setSelected(1, false);
    store.setSelected(2, false);
    const QImage unselected = Pixels(RowsPicture({0, 1, 2}));
    // Both pictures are drawn from fresh caches, so the equality comes from the drawing and not
    // from reused segments.
    EXPECT_EQ(selected, unselected);

    // In cell selection mode the one cell likewise.
    SelectionOf(*view).SetCellMode(true);
    RendererState(*view).DraggingRows.clear();
    store.setSelected(1, 0, true);
    Settle();
    const int cellChanges = view->changes;
    RendererOf(*view).Render_DraggingRows(false);
    Settle();
    EXPECT_EQ(view->changes, cellChanges);
    EXPECT_TRUE(store.Selected(1, 0));
}

TEST_F(DragImageTest, APasswordCellShowsNothing) {
    DataSource& store = view->store();
    // Row 0 is a password cell with text, row 1 one without a value, and row 2 holds the same text
    // in a cell of another type.
    store.setCellType(0, 1, 8);
    store.setCellType(1, 1, 8);
    store.setCellType(2, 1, 1);
    store.setCellValue(0, 1, fw::Variant(std::string("hunter2")));
    store.setCellValue(2, 1, fw::Variant(std::string("hunter2")));
    // Scrolled so that the second column shows.
    view->setScrollPositionX(200);
    auto column = [&](std::int64_t row) {
        // Scrolled by 200, the second column starts at 250 - 200 = 50. The cut from 60 to 300
        // keeps that column alone and leaves out its left edge.
        const QImage p = Pixels(RowsPicture({row}));
        return p.copy(60, 0, 240, 20);
    };
    const QImage withPassword = column(0);
    EXPECT_EQ(withPassword, column(1));  // an empty password cell
    // The counterpart that gives the check above its force: text in this area would be seen.
    EXPECT_NE(withPassword, column(2));  // the same text, shown
    // On the grid itself the password cell still shows its bullets.
    const fw::PictureRef shown = RendererOf(*view).Render_RowSeg({0, 250, 250, 20, 1, 1, 1, true, nullptr});
    // The two segments differ in the row alone, so a difference in the pixels comes from the
    // cell's content.
    const fw::PictureRef empty = RendererOf(*view).Render_RowSeg({1, 250, 250, 20, 1, 1, 1, true, nullptr});
    EXPECT_NE(Pixels(shown), Pixels(empty));
}

TEST_F(DragImageTest, DropTargetFolderRepaints) {
    struct Case {
        std::int64_t from, to;
        std::vector<std::int64_t> repainted;
    };
    // The new row is queued first, then the old one. A negative number stands for no row and
    // queues nothing, and setting the same row again queues nothing either.
    const Case cases[] = {
        {5, 7, {7, 5}},
        {5, -2, {5}},
        {7, 7, {}},
        {-1, 3, {3}},
        {-2, -1, {}},
    };
    for (const Case& c : cases) {
        // The starting row is set and settled first, and the list then emptied, so that just the
        // move to the second row is recorded.
        GridRowsOf(*view).setParentForDrag(c.from);
        Settle();
        view->queued.clear();
        GridRowsOf(*view).setParentForDrag(c.to);
        Settle();
        // A negative target is kept as given: -2 reads back as -2 and is not turned into -1.
        EXPECT_EQ(GridRowsOf(*view).ParentForDrag(), c.to);
        EXPECT_EQ(view->queued, c.repainted) << c.from << " -> " << c.to;
    }
}

// Pictures to look at: faded rows with their shadow and grid lines, and a
// card of selected cells, over the window's colour.
TEST(DragImageGallery, RowsAndCardPictures) {
    fw::ScopedVirtualScheduler clock;
    const QPalette palette = fw::SystemColors::LightPalette();
    gallery_testing::ScopedApplicationPalette look(palette);
    auto v = gallery_testing::OpenInPalette(palette, 360, 220);
    DataSource& store = v->store();
    store.setColumnCount(3);
    for (int i = 0; i < 6; ++i)
        store.AddRow(std::vector<std::string>{"Row " + std::to_string(i), "host-" + std::to_string(i), "ok"});
    v->setiGridLinesHorizontal(2);
    v->setiGridLinesVertical(2);
    for (std::int64_t r : {1, 2, 3}) store.setSelected(r, true);
    v->Settle();
    gallery_testing::Save(v->Frame(), "grid-drag-source.png");

    auto over = [&](const fw::PictureRef& p) {
        // Measured in pixels, with a margin of 10 on each side. The window's colour is filled in
        // first because the pictures are translucent.
        QImage shown(p->PixelWidth() + 20, p->PixelHeight() + 20, QImage::Format_ARGB32);
        shown.fill(palette.color(QPalette::Window));
        QPainter painter(&shown);
        painter.drawImage(10, 10, p->ToQImage());
        // The painter must let go of the image before it is returned.
        painter.end();
        return shown;
    };
    RendererState(*v).DraggingRows = {1, 2, 3};
    RendererOf(*v).Render_DraggingRows(true);
    ASSERT_TRUE(EditDragOf(*v).DraggingRowsImage);
    gallery_testing::Save(over(EditDragOf(*v).DraggingRowsImage), "grid-drag-rows.png");

    SelectionOf(*v).SetCellMode(true);
    // From here the selected cells supply the picture. Three cells are chosen because a single one
    // would be drawn as itself and not as a card.
    RendererState(*v).DraggingRows.clear();
    store.setSelected(1, 1, true);
    store.setSelected(2, 1, true);
    store.setSelected(2, 2, true);
    RendererOf(*v).Render_DraggingRows(true);
    ASSERT_TRUE(EditDragOf(*v).DraggingRowsImage);
    gallery_testing::Save(over(EditDragOf(*v).DraggingRowsImage), "grid-drag-cells.png");
}

}  // namespace
