// Containers drawn into cells: one drawing clone per kind, filled by the
// owner for each cell, sized to the cell and rendered into it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CellPaintCalls.h"
#include "OpenGridView.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellContainer.h"
#include "grid/view/CellContainerDrawing.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Canvas.h"
#include "grid/view/EditDragState.h"

using grid_view_testing::DataSource;
using grid_view_testing::Grid;
using ZarvoDataView::CellContainer;
using ContainerRef = grid_view_testing::DataViewInternals::ContainerRef;

namespace {

// A container whose one control fills it with a colour.
class SwatchCell : public CellContainer {
public:
    // Counts each construction, clones included, for the whole test program. Fixture sets it back
    // to 0, so the counts in a test start with the templates it makes itself.
    static inline int made = 0;
    // The control is not added here but in Build, which NewSwatch and MakeClone call once a shared
    // pointer owns the object.
    SwatchCell() : CellContainer(60, 20) { ++made; }
    std::string ClassName() const override { return "SwatchCell"; }
    // Builds a fresh swatch and copies nothing from this one. A test that changes LockLeft or
    // Printable on a template therefore depends on the drawing code to take the template's value
    // into account.
    std::shared_ptr<CellContainer> MakeClone() const override {
        auto clone = std::make_shared<SwatchCell>();
        clone->Build();
        return clone;
    }
    void Build() {
        auto swatch = fw::Add<fw::Canvas>(Self(), "Swatch", {0, 0, 60, 20});
        // Locked to the right and bottom edges, the canvas grows and shrinks with its container,
        // so the colour reaches the edges of a clone sized to a cell.
        swatch->setLockRight(true);
        swatch->setLockBottom(true);
        // Fills the canvas's current size instead of a fixed 60 by 20; the pixel checks read the
        // clone's real extent from it.
        swatch->OnPaint = [](fw::Canvas& c, fw::Graphics& g, const std::vector<fw::Rect>&) {
            g.SetForeColor(fw::Color::FromPacked(0xFF0000));
            g.FillRect(0, 0, static_cast<double>(c.Width()), static_cast<double>(c.Height()));
        };
    }
};

std::shared_ptr<SwatchCell> NewSwatch() {
    auto s = std::make_shared<SwatchCell>();
    s->Build();
    return s;
}

struct Fixture {
    // Declared before the view and so destroyed after it: the view goes away while virtual time is
    // still in place.
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<grid_view_testing::GridView> v = grid_view_testing::OpenView(400, 300);
    Fixture() {
        Grid(*v, {"150", "150"}, 6);
        SwatchCell::made = 0;
    }
    DataSource& store() { return *ShownStoreOf(*v); }
    // Paints the cell at x 10 with 120 by 40 pixels at scale 1, so it covers x 10 to 129 and y 0
    // to 39. The pixel positions in the tests follow from these numbers.
    void Paint(fw::Graphics& g, std::int64_t row, std::int64_t column, bool printing = false) {
        cell_paint_testing::RenderCellText(*v, g, 10, row, column, 120, 40, 1, fw::Color::FromPacked(0xFFFFFF), false, false, false, 0,
                           printing, true, 0, 0, false);
    }
};

TEST(ViewCellContainers, OneCloneServesEveryCellOfAKind) {
    Fixture f;
    auto first = NewSwatch();
    auto second = NewSwatch();
    ASSERT_EQ(SwatchCell::made, 2);
    // Rows 0 to 2 share one template and row 3 has another of the same class. One clone for both
    // shows that clones are kept per kind and not per template.
    for (std::int64_t row = 0; row < 4; ++row) f.store().setCellContainer(row, 1, row == 3 ? second : first);
    std::vector<std::pair<std::int64_t, std::int64_t>> populated;
    f.v->PopulateCell = [&](const ContainerRef& c) { populated.emplace_back(c->Row, c->Column); };
    // The second pass repeats the four cells, so a clone made per paint would raise the count
    // above 3. It also gives the 8 populate events expected below, two for each row.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int64_t row = 0; row < 4; ++row) {
            fw::RecordingGraphics g(400, 80);
            f.Paint(g, row, 1);
            EXPECT_EQ(g.Lines("PaintNative").size(), 1u);
        }
    }
    EXPECT_EQ(SwatchCell::made, 3);  // the two templates and one clone
    EXPECT_EQ(ContainerDrawingOf(*f.v).TakenClones().size(), 1u);
    // The view takes the first template in, as it needs a parent to clone from. The second stays
    // unembedded, since a clone of its kind exists by the time row 3 is painted.
    EXPECT_EQ(first->Parent().get(), f.v.get());
    EXPECT_FALSE(second->IsEmbedded());
    ASSERT_EQ(populated.size(), 8u);
    // Events come in paint order, so index 2 is the third paint of the first pass: row 2, column
    // 1.
    EXPECT_EQ(populated[2], (std::pair<std::int64_t, std::int64_t>{2, 1}));
    const auto& clone = ContainerDrawingOf(*f.v).TakenClones().begin()->second;
    EXPECT_FALSE(clone->Visible());
    EXPECT_FALSE(first->Visible());
    // The shared clone keeps the position of the cell it was last filled for. Code that reads Row
    // from it outside a paint gets the last cell painted, here row 3.
    EXPECT_EQ(clone->Row, 3);
}

TEST(ViewCellContainers, TemplateLivingElsewhereIsReplacedOnce) {
    Fixture f;
    auto elsewhere = NewSwatch();
    // Embedded straight into the window, the template has a parent window but is no child of the
    // view. The view must not pull it out of there, so it works with a replacement.
    elsewhere->EmbedWithin(f.v->TrueWindow(), fw::Rect(0, 200, 60, 20));
    f.store().setCellContainer(1, 1, elsewhere);
    // Three passes tell a replacement that is kept from one made for each paint, which would bring
    // the count above 3.
    for (int pass = 0; pass < 3; ++pass) {
        fw::RecordingGraphics g(400, 80);
        f.Paint(g, 1, 1);
        EXPECT_EQ(g.Lines("PaintNative").size(), 1u);
    }
    EXPECT_EQ(SwatchCell::made, 3);  // the template, its replacement and one clone
    EXPECT_EQ(ContainerDrawingOf(*f.v).TakenClones().size(), 1u);
    EXPECT_EQ(elsewhere->ParentWindow(), f.v->TrueWindow());
    EXPECT_EQ(elsewhere->Parent(), nullptr);
}

TEST(ViewCellContainers, ClonePlacedByItsAnchorsAndSizedToTheCell) {
    Fixture f;
    auto swatch = NewSwatch();
    // With left and top unlocked the clone keeps to the right and bottom edges: x = 10 + 120 - 60
    // = 70 and y = 40 - 20 = 20.
    swatch->LockLeft = false;
    swatch->LockTop = false;
    f.store().setCellContainer(1, 1, swatch);
    fw::RecordingGraphics g(400, 80, true);
    f.Paint(g, 1, 1);
    // At the cell's bottom-right corner at its own size: x 70 ... 129, y 20 ... 39.
    const fw::PictureRef p = g.Picture();
    EXPECT_EQ(p->Pixel(75, 25), fw::Color::FromPacked(0xFF0000));
    EXPECT_EQ(p->Pixel(128, 38), fw::Color::FromPacked(0xFF0000));
    // Alpha counts transparency here, so 255 means that nothing was painted: x 65 lies left of the
    // clone and y 15 above it.
    EXPECT_EQ(p->Pixel(65, 25).Alpha(), 255);
    EXPECT_EQ(p->Pixel(75, 15).Alpha(), 255);

    // Target pixels over the scale, at least one point.
    const auto& clone = ContainerDrawingOf(*f.v).TakenClones().begin()->second;
    struct Case {
        std::int64_t width, height;
        double scale;
        std::int64_t w, h;
    };
    // 90 by 40 pixels at scale 2 make 45 by 20 points. For 91 by 41 the halves 45.5 and 20.5 go up
    // to 46 and 21, and a size of 0 is raised to 1.
    for (const Case& c : std::vector<Case>{{90, 40, 2, 45, 20}, {0, 0, 1, 1, 1}, {91, 41, 2, 46, 21}}) {
        fw::RecordingGraphics t(200, 100, true);
        ContainerDrawingOf(*f.v).Render_CellContainer(t, swatch, 2, 1, c.width, c.height, 5, 6, fw::Color::NoColor(), false, c.scale);
        EXPECT_EQ(clone->Width(), c.w);
        EXPECT_EQ(clone->Height(), c.h);
    }
    fw::RecordingGraphics t(200, 100, true);
    // Drawn at (5, 6), the 45 by 20 clone fills 90 by 40 pixels again, that is x 5 to 94 and y 6
    // to 45. The last probe at (96, 47) lies just outside.
    ContainerDrawingOf(*f.v).Render_CellContainer(t, swatch, 2, 1, 90, 40, 5, 6, fw::Color::NoColor(), false, 2);
    EXPECT_EQ(t.Picture()->Pixel(6, 7), fw::Color::FromPacked(0xFF0000));
    EXPECT_EQ(t.Picture()->Pixel(93, 44), fw::Color::FromPacked(0xFF0000));
    EXPECT_EQ(t.Picture()->Pixel(96, 47).Alpha(), 255);
}

TEST(ViewCellContainers, PopulatingTellsSelectionAndMayLeaveTheCellEmpty) {
    Fixture f;
    auto swatch = NewSwatch();
    f.store().setCellContainer(1, 1, swatch);
    f.store().setCellContainer(2, 1, swatch);
    f.store().setSelected(2, true);
    {
        // This paint is there to make the clone; its own events can be set once it exists.
        fw::RecordingGraphics g(400, 80);
        f.Paint(g, 1, 1);
    }
    const auto& clone = ContainerDrawingOf(*f.v).TakenClones().begin()->second;
    std::vector<bool> selections;
    std::vector<bool> printingWhilePopulating;
    bool empty = false;
    clone->SelectedStateChanged = [&](bool on) { selections.push_back(on); };
    // Runs in the middle of a paint, which is where PopulatingContainer has to be up. The answer
    // true means that the cell stays empty; `empty` is captured by reference, so the test can
    // switch it later.
    clone->PopulateValues = [&] {
        EXPECT_TRUE(EditDragOf(*f.v).PopulatingContainer);
        printingWhilePopulating.push_back(clone->Printing);
        return empty;
    };
    for (std::int64_t row : {1, 2}) {
        fw::RecordingGraphics g(400, 80);
        f.Paint(g, row, 1, true);
        EXPECT_EQ(g.Lines("PaintNative").size(), 1u);
    }
    // The state is told on each paint: false for row 1 and true for the selected row 2.
    EXPECT_EQ(selections, (std::vector<bool>{false, true}));
    // Both paints were for paper, yet Printing is still false while the values are filled in, and
    // it is false again once the paint is over.
    EXPECT_EQ(printingWhilePopulating, (std::vector<bool>{false, false}));
    EXPECT_FALSE(clone->Printing);
    empty = true;
    fw::RecordingGraphics g(400, 80);
    f.Paint(g, 1, 1);
    // Leaving the cell empty ends the paint early, and the populating flag has to come down on
    // that path too.
    EXPECT_TRUE(g.Lines("PaintNative").empty());
    EXPECT_FALSE(EditDragOf(*f.v).PopulatingContainer);

    // On screen the live container's cell is left to it; on paper it is drawn.
    empty = false;
    grid_fixture::ActiveContainerCell(*f.v) = ZarvoDataView::Internal::GridCell{1, 1};
    fw::RecordingGraphics screen(400, 80), paper(400, 80);
    f.Paint(screen, 1, 1);
    f.Paint(paper, 1, 1, true);
    EXPECT_TRUE(screen.Lines("PaintNative").empty());
    EXPECT_EQ(paper.Lines("PaintNative").size(), 1u);
    // A container that is not printable is left off paper.
    swatch->Printable = false;
    fw::RecordingGraphics paper2(400, 80);
    f.Paint(paper2, 2, 1, true);
    EXPECT_TRUE(paper2.Lines("PaintNative").empty());
}

TEST(ViewCellContainers, FailingOwnerLeavesTheCloneHiddenAndTheFlagDown) {
    Fixture f;
    auto swatch = NewSwatch();
    f.store().setCellContainer(1, 1, swatch);
    f.v->PopulateCell = [](const ContainerRef&) { throw std::runtime_error("owner failed"); };
    fw::RecordingGraphics g(400, 80);
    EXPECT_THROW(f.Paint(g, 1, 1, true), std::runtime_error);
    EXPECT_FALSE(EditDragOf(*f.v).PopulatingContainer);
    // The clone is made before the owner is asked, so it is there after the failure. Hiding it and
    // lowering both flags must therefore happen while the exception passes through.
    ASSERT_EQ(ContainerDrawingOf(*f.v).TakenClones().size(), 1u);
    const auto& clone = ContainerDrawingOf(*f.v).TakenClones().begin()->second;
    EXPECT_FALSE(clone->Visible());
    EXPECT_FALSE(clone->Printing);
    // With the view's handler gone, the second failure comes from the clone's own PopulateValues,
    // a later step that needs the same tidying up.
    f.v->PopulateCell = nullptr;
    clone->PopulateValues = [] () -> bool { throw std::runtime_error("container failed"); };
    EXPECT_THROW(f.Paint(g, 1, 1, true), std::runtime_error);
    EXPECT_FALSE(EditDragOf(*f.v).PopulatingContainer);
    EXPECT_FALSE(clone->Visible());
}

}  // namespace

namespace {

TEST(ViewCellContainers, AnyControlDrawsThroughAPictureAtTheBackingScale) {
    fw::ScopedVirtualScheduler clock;
    auto v = grid_view_testing::OpenView(400, 300);
    auto window = v->TrueWindow();
    auto swatch = fw::Add<fw::Canvas>(window, "Probe", {0, 250, 100, 30});
    swatch->OnPaint = [](fw::Canvas& c, fw::Graphics& g, const std::vector<fw::Rect>&) {
        g.SetForeColor(fw::Color::FromPacked(0x0000FF));
        g.FillRect(0, 0, static_cast<double>(c.Width()), static_cast<double>(c.Height()));
    };
    // At scale 2 the 100 by 30 canvas goes through a picture of 200 by 60 pixels, which is then
    // drawn at (7, 8) in the canvas's own size. The eight numbers below are the target and then
    // the source rectangle.
    v->mBackingScale = 2;
    fw::RecordingGraphics g(300, 100, true);
    ContainerDrawingOf(*v).mDrawInto(*swatch, g, 7, 8);
    EXPECT_EQ(g.Lines("DrawPicture"), (std::vector<std::string>{"DrawPicture 7 8 100 30 0 0 200 60"}));
    EXPECT_EQ(g.Picture()->Pixel(50, 20), fw::Color::FromPacked(0x0000FF));
    // The canvas ends at x 7 + 100 - 1 = 106, so x 108 is untouched.
    EXPECT_EQ(g.Picture()->Pixel(108, 20).Alpha(), 255);
    v->mBackingScale = 1;
}

}  // namespace
