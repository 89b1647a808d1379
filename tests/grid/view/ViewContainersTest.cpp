// Live cell containers: laid over the cell under a point, parked elsewhere,
// sized by the cell, the zoom, the indentation and their own edge locks, and
// the containers' own focus handling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "grid/view/CellContainer.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridSelection.h"
#include "grid/view/CellContainerDrawing.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/TextField.h"

using input_testing::DisplayColumn;
using input_testing::GridCell;
using input_testing::OptionalCell;
using ZarvoDataView::CellContainer;
using ContainerRef = view_testing::DataViewInternals::ContainerRef;

namespace {

using input_testing::FieldCell;

// The hooks write their calls to log in the order they run. The scheduler is declared first, so it
// is in place before the view opens and is destroyed after it. The hooks capture this, so a
// Fixture has to stay where it was built: a copy's hooks would go on writing into the first one's
// log.
struct Fixture {
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<input_testing::GridView> v = input_testing::OpenInputView(400, 300);
    std::shared_ptr<FieldCell> cell = FieldCell::Make();
    std::vector<std::string> log;

    Fixture() {
        input_testing::GridWithContainer(*v, cell);
        // Row and Column are read when the hook runs. The expected entries name the old cell, so
        // the grid has to call this before it moves or parks the container; called later, it would
        // log -1,-1.
        v->DepopulateCell = [this](const ContainerRef& c) {
            log.push_back("DepopulateCell " + std::to_string(c->Row) + "," + std::to_string(c->Column));
        };
        v->PopulateCell = [this](const ContainerRef& c) {
            // Calls for containers other than the fixture's own are left out, so the expected logs
            // hold this one container's steps.
            if (c == cell) log.push_back("PopulateCell " + std::to_string(c->Row) + "," + std::to_string(c->Column));
        };
        cell->DepopulateValues = [this] { log.push_back("DepopulateValues"); };
        // The answer false does not stop the filling: the tests expect PopulateCell right after
        // PopulateValues.
        cell->PopulateValues = [this] {
            log.push_back("PopulateValues");
            return false;
        };
    }
    // A view point inside cell (row, column).
    static std::int64_t X(std::int64_t column) { return column * 150 + 75; }
    // Rows are 20 high below a heading band of 20 and columns are 150 wide, so both helpers give
    // the middle of a cell. Cell (2, 1) is hit at x = 150 + 75 = 225 and y = 20 + 40 + 10 = 70.
    static std::int64_t Y(std::int64_t row) { return 20 + row * 20 + 10; }
};

TEST(ViewContainers, TheContainerIsLaidOverTheCellUnderThePointOnce) {
    Fixture f;
    const ContainerRef got = ContainerPlacingOf(*f.v).AdjustContainers(Fixture::X(1), Fixture::Y(2), false, false);
    ASSERT_EQ(got, f.cell);
    EXPECT_EQ(f.cell->Row, 2);
    EXPECT_EQ(f.cell->Column, 1);
    EXPECT_TRUE(f.cell->Visible());
    EXPECT_TRUE(f.cell->isActiveCell);
    EXPECT_EQ(f.cell->View.lock().get(), f.v.get());
    EXPECT_EQ(f.v->FocusedCell(), (OptionalCell{GridCell{2, 1}}));
    EXPECT_EQ(f.log, (std::vector<std::string>{"PopulateValues", "PopulateCell 2,1"}));
    // The expected place comes from the grid's own cell rectangle, turned into view points. The
    // container's position also holds the view's offset in its parent, so that is taken off before
    // comparing.
    const fw::Rect r = f.v->TranslateRectToView(GeometryOf(*f.v).Calculate_RectFromCell(2, DisplayColumn(1)));
    EXPECT_EQ(f.cell->Left() - f.v->Left(), r.Left);
    EXPECT_EQ(f.cell->Top() - f.v->Top(), r.Top);
    EXPECT_EQ(f.cell->Width(), 60);  // left-locked only: its own width

    // Again in the same cell: nothing happens; with force it is taken off
    // and put back.
    f.log.clear();
    // The point (230, 73) differs from the first one but still lies in cell (2, 1), which spans
    // 150 to 300 and 60 to 80. The cell decides, not the point.
    EXPECT_EQ(ContainerPlacingOf(*f.v).AdjustContainers(Fixture::X(1) + 5, Fixture::Y(2) + 3, false, false), f.cell);
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(ContainerPlacingOf(*f.v).AdjustContainers(Fixture::X(1), Fixture::Y(2), true, false), f.cell);
    EXPECT_EQ(f.log, (std::vector<std::string>{"DepopulateCell 2,1", "DepopulateValues", "PopulateValues",
                                               "PopulateCell 2,1"}));
    // Another cell: off the old one first.
    f.log.clear();
    // The same container serves both rows, so its old values have to be handed back while it still
    // stands at 2,1. Only then is it filled for 3,1.
    EXPECT_EQ(ContainerPlacingOf(*f.v).AdjustContainers(Fixture::X(1), Fixture::Y(3), false, false), f.cell);
    EXPECT_EQ(f.log, (std::vector<std::string>{"DepopulateCell 2,1", "DepopulateValues", "PopulateValues",
                                               "PopulateCell 3,1"}));
}

TEST(ViewContainers, PointsWithoutAContainerParkEveryLiveContainer) {
    struct Case {
        const char* what;
        std::int64_t x, y;
    };
    const Case cases[] = {
        {"heading band", Fixture::X(1), 10},
        {"far outside", -1000, -1000},
        {"a cell without a container", Fixture::X(0), Fixture::Y(1)},
        {"a row without a container", Fixture::X(1), Fixture::Y(5)},
        {"below the rows", Fixture::X(1), 290},
    };
    // A fresh fixture for each point makes every case start with the container lying over cell (2,
    // 1), so the two log entries come from that case's own parking.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // Row 2 is selected so that SelectedState is true before the parking; without this the
        // later check for false would prove nothing.
        f.v->store().setSelected(2, true);
        ASSERT_EQ(ContainerPlacingOf(*f.v).AdjustContainers(Fixture::X(1), Fixture::Y(2), false, false), f.cell);
        EXPECT_TRUE(f.cell->SelectedState);
        f.log.clear();
        EXPECT_EQ(ContainerPlacingOf(*f.v).AdjustContainers(c.x, c.y, false, false), nullptr);
        EXPECT_EQ(f.log, (std::vector<std::string>{"DepopulateCell 2,1", "DepopulateValues"}));
        EXPECT_EQ(f.cell->Row, -1);
        EXPECT_EQ(f.cell->Column, -1);
        EXPECT_FALSE(f.cell->Visible());
        EXPECT_FALSE(f.cell->isActiveCell);
        EXPECT_FALSE(f.cell->SelectedState);  // row -1 is never selected
        // Parking puts the container 1000 points beyond the view's far corner as well as hiding
        // it. For a view of 400 by 300 that is 1400, 1300.
        EXPECT_EQ(f.cell->Left(), f.v->Width() + 1000);
        EXPECT_EQ(f.cell->Top(), f.v->Height() + 1000);
    }
}

// A drag is not treated like a point without a container. The call answers null early, but the
// container stays on row 2 and none of its hooks run.
TEST(ViewContainers, WhileRowsAreDraggedNoContainerIsPlaced) {
    Fixture f;
    ASSERT_EQ(ContainerPlacingOf(*f.v).AdjustContainers(Fixture::X(1), Fixture::Y(2), false, false), f.cell);
    RendererState(*f.v).DraggingRows = {4};
    f.log.clear();
    EXPECT_EQ(ContainerPlacingOf(*f.v).AdjustContainers(Fixture::X(1), Fixture::Y(1), false, false), nullptr);
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.cell->Row, 2);
    RendererState(*f.v).DraggingRows.clear();
}

TEST(ViewContainers, PlacementFollowsIndentationZoomAndLocks) {
    struct Case {
        const char* what;
        // Two locked edges on one axis stretch the container over the cell; otherwise it keeps its
        // own 60 by 20 size on that axis. An unlocked left edge puts it at the cell's right side
        // and an unlocked top at the bottom. The third case shows this with the right edge
        // unlocked too.
        bool lockLeft, lockRight, lockTop, lockBottom;
        std::int64_t column;
        // Expected, relative to the cell's view rectangle (l, t, w, h).
        std::function<fw::Rect(const fw::Rect&)> expect;
    };
    // Column 0 at depth 2, zoom 1.5, padding 4: int(15 x 2 x 1.5 + 4 x 1.5 + 15) = 66.
    const Case cases[] = {
        {"all locks, column 0", true, true, true, true, 0,
         [](const fw::Rect& r) { return fw::Rect(r.Left + 66, r.Top, r.Width - 66, r.Height); }},
        {"left and top only", true, false, true, false, 1,
         [](const fw::Rect& r) { return fw::Rect(r.Left, r.Top, 60, 20); }},
        {"unlocked left", false, false, true, true, 1,
         [](const fw::Rect& r) { return fw::Rect(r.Left + r.Width - 60, r.Top, 60, r.Height); }},
        {"unlocked top", true, true, false, false, 1,
         [](const fw::Rect& r) { return fw::Rect(r.Left, r.Top + r.Height - 20, r.Width, 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // The same container is registered for column 0 as well, since one of the cases places it
        // there to bring in the indentation of row depth 2.
        f.v->store().setCellContainer(1, 0, f.cell);
        f.v->store().setRowDepth(1, 2);
        f.v->store().setRowHeight(1, 40);
        f.v->setiCellPadding(4);
        f.v->mZoom = 1.5;
        f.v->lZoom = 1.5;
        f.cell->LockLeft = c.lockLeft;
        f.cell->mLockRight = c.lockRight;
        f.cell->LockTop = c.lockTop;
        f.cell->mLockBottom = c.lockBottom;
        // Row and column are given directly, without a lookup by point, so the result depends on
        // the geometry set up above and not on where X and Y would hit.
        ContainerPlacingOf(*f.v).AdjustContainer(1, DisplayColumn(c.column), f.cell, true, false);
        const fw::Rect r = f.v->TranslateRectToView(GeometryOf(*f.v).Calculate_RectFromCell(1, DisplayColumn(c.column)));
        const fw::Rect want = c.expect(r);
        EXPECT_EQ(f.cell->Left() - f.v->Left(), want.Left);
        EXPECT_EQ(f.cell->Top() - f.v->Top(), want.Top);
        EXPECT_EQ(f.cell->Width(), want.Width);
        EXPECT_EQ(f.cell->Height(), want.Height);
    }
}

TEST(ViewContainers, AGroupRowKeepsTheContainerLeftOfItsLink) {
    Fixture f;
    f.v->store().setCellContainer(1, 0, f.cell);
    f.v->setiRowIsGroup(1, true);
    // The link's width is recorded by hand, as nothing is painted in this test before the
    // container is placed.
    SelectionOf(*f.v).RecordGroupLink(std::nullopt, 50);
    f.v->setiCellPadding(3);
    ContainerPlacingOf(*f.v).AdjustContainer(1, DisplayColumn(0), f.cell, true, false);
    // Counted from the right edge: the link's 50, the container's own 60 and the padding of 3
    // twice. In a view 400 wide the container starts at 284.
    EXPECT_EQ(f.cell->Left() - f.v->Left(), f.v->Width() - 50 - 60 - 6);
    EXPECT_EQ(f.cell->Width(), 60);
}

TEST(ViewContainers, ANarrowedLastColumnContainerKeepsItsOwnWidth) {
    Fixture f;
    f.v->setAutoHideScrollers(false);
    f.cell->LockLeft = false;
    const std::int64_t room = f.v->ScrollbarSpace() + f.v->iCellPadding();
    // Placing it three times shows that the narrowing starts from mOwnWidth each time. If it
    // started from the current width, the third row would get 60 minus three times the room. The
    // width stops at 0 when the room is larger than 60.
    for (std::int64_t row : {1, 2, 3}) {
        ContainerPlacingOf(*f.v).AdjustContainer(row, DisplayColumn(1), f.cell, false, false);
        EXPECT_EQ(f.cell->Width(), std::max<std::int64_t>(0, 60 - room));
        EXPECT_EQ(f.cell->mOwnWidth, 60);
    }
}

TEST(ViewContainers, NothingMovesBeforeTheViewIsOpen) {
    fw::ScopedVirtualScheduler clock;
    input_testing::GridView unopened;
    auto c = std::make_shared<FieldCell>();
    // An unopened view has to leave the container untouched even when the call names a cell
    // directly, so Row keeps its starting value of -1.
    ContainerPlacingOf(unopened).AdjustContainer(0, DisplayColumn(0), c, true, true);
    EXPECT_EQ(c->Row, -1);
    EXPECT_FALSE(ContainerPlacingOf(unopened).AdjustContainers(10, 10, false, false));
}

TEST(ViewContainers, TheContainersOwnHooksAnswerWithoutHandlers) {
    fw::ScopedVirtualScheduler clock;
    FieldCell c;
    EXPECT_FALSE(c.Populate());
    std::int64_t height = 20;
    c.getPrintHeight(height, 100);
    EXPECT_EQ(height, 20);
    // The handler gets the height by reference and may change it: 20 with a width of 5 becomes 25.
    // Without a handler the height passed in came back as it was.
    c.SetPrintHeight = [](std::int64_t& h, std::int64_t w) { h += w; };
    c.getPrintHeight(height, 5);
    EXPECT_EQ(height, 25);
    int raised = 0;
    c.SelectedStateChanged = [&](bool) { ++raised; };
    c.setSelected(true);
    c.setSelected(true);
    // Setting the same state again raises the event again. A handler therefore can't take a call
    // as proof that the state changed.
    EXPECT_EQ(raised, 2);
    c.Depopulate();  // no handler: nothing
}

// The extra control sits at -100, -100, outside the container's area, yet accepts the focus. Being
// last in the list, it is what Tab reaches after the container's real controls, which is how
// leaving to the right can be noticed.
TEST(ViewContainers, OpeningAddsAnInvisibleLastControlThatTakesTheFocus) {
    Fixture f;
    ASSERT_TRUE(f.cell->tabCatcher);
    const auto controls = f.cell->Controls();
    ASSERT_GE(controls.size(), 2u);
    EXPECT_EQ(controls.back(), f.cell->tabCatcher->EmbeddingControl());
    EXPECT_TRUE(controls.back()->AcceptFocus());
    EXPECT_EQ(f.cell->tabCatcher->Left(), -100);
    EXPECT_EQ(f.cell->tabCatcher->Top(), -100);
}

TEST(ViewContainers, LeavingAContainerMovesToTheNeighbouringCellAndActivatesIt) {
    Fixture f;
    // Column 0 is left without a container on purpose, so that stepping back parks the live one
    // instead of laying it over the next cell.
    f.v->store().setCellContainer(2, 0, nullptr);
    ASSERT_EQ(ContainerPlacingOf(*f.v).AdjustContainers(Fixture::X(1), Fixture::Y(2), false, false), f.cell);
    // Shift-Tab: the previous cell, which has no container; the grid keeps it.
    fw::Keyboard::NoteEvent(Qt::ShiftModifier);
    EXPECT_TRUE(f.cell->Event_KeyDown(std::string(1, fw::KeyCode::Tab)));
    // The noted modifier stays in force until it is reset; without this the plain Tab below would
    // be read as Shift-Tab again.
    fw::Keyboard::Reset();
    EXPECT_EQ(f.v->FocusedCell(), (OptionalCell{GridCell{2, 0}}));
    EXPECT_EQ(f.cell->Row, -1);
    EXPECT_FALSE(f.cell->Event_KeyDown(std::string(1, fw::KeyCode::Tab)));
    // Tab past the last control: the next cell, whose container is laid
    // over it and filled.
    f.log.clear();
    // The container is parked with Row -1 here, so the step starts from the grid's focused cell
    // (2, 0) and not from the container's own place.
    f.cell->FocusOutRight();
    EXPECT_EQ(f.v->FocusedCell(), (OptionalCell{GridCell{2, 1}}));
    EXPECT_EQ(f.cell->Row, 2);
    EXPECT_EQ(f.cell->Column, 1);
    EXPECT_TRUE(f.cell->isActiveCell);
    EXPECT_EQ(f.log, (std::vector<std::string>{"PopulateValues", "PopulateCell 2,1"}));
    // While the grid hands the container the focus, leaving it gives the
    // focus back to the grid and moves no cell.
    f.cell->KeepFocus = true;
    f.cell->FocusOutRight();
    f.cell->KeepFocus = false;
    EXPECT_EQ(f.v->FocusedCell(), (OptionalCell{GridCell{2, 1}}));
}

TEST(ViewContainers, ActivatingACellHandsItsContainerTheFocusOrKeepsItInTheGrid) {
    Fixture f;
    const ContainerRef got = f.v->ContainerActivateCell(1, DisplayColumn(1), true);
    EXPECT_EQ(got, f.cell);
    EXPECT_EQ(f.cell->Row, 1);
    EXPECT_TRUE(f.cell->Visible());
    // KeepFocus marks the time during which the grid hands over the focus. It has to be down again
    // when the call returns, or the next leaving would not move to another cell.
    EXPECT_FALSE(f.cell->KeepFocus);
    f.cell->WantsEvents = false;
    f.log.clear();
    EXPECT_EQ(f.v->ContainerActivateCell(2, DisplayColumn(1), true), f.cell);
    // The container is still the return value although it was parked, so a caller can't tell from
    // a non-null result that it lies over the cell.
    EXPECT_EQ(f.cell->Row, -1);  // parked; not laid over a cell that does not want events
    EXPECT_EQ(f.log, (std::vector<std::string>{"DepopulateCell 1,1", "DepopulateValues"}));
}

// Two text fields side by side, or (empty) only a drawing that takes no focus.
class PairCell : public CellContainer {
public:
    PairCell() : CellContainer(80, 20) {}
    // The controls are added here and not in the constructor because they are hung on the object's
    // Self(), which is asked for once the shared object exists.
    static std::shared_ptr<PairCell> Make(bool empty) {
        auto made = std::make_shared<PairCell>();
        if (empty) {
            fw::Add<fw::Canvas>(made->Self(), "Drawing", {0, 0, 80, 20});
        } else {
            made->first = fw::Add<fw::TextField>(made->Self(), "First", {0, 0, 40, 20});
            made->second = fw::Add<fw::TextField>(made->Self(), "Second", {40, 0, 40, 20});
        }
        return made;
    }
    std::string ClassName() const override { return "PairCell"; }
    // A pair without a first field is the empty kind, so the null pointer is enough to build the
    // clone alike. The clone gets new controls; nothing typed into the fields is carried over.
    std::shared_ptr<CellContainer> MakeClone() const override { return Make(first == nullptr); }
    std::shared_ptr<fw::TextField> first, second;
};

TEST(ViewContainers, HandedTheFocusTheContainerGivesItToItsFirstOrLastControlOrBackToTheGrid) {
    struct Case {
        const char* what;
        bool empty;
        bool shift;
    };
    const Case cases[] = {{"forwards", false, false}, {"with Shift", false, true}, {"nothing takes it", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        auto pair = PairCell::Make(c.empty);
        f.v->store().setCellContainer(4, 1, pair);
        fw::RecordingGraphics g(400, 80);
        ContainerDrawingOf(*f.v).Render_CellContainer(g, pair, 4, 1, 150, 20, 0, 0, fw::Color::FromPacked(0xFFFFFF), false, 1);
        ASSERT_EQ(ContainerPlacingOf(*f.v).AdjustContainers(Fixture::X(1), Fixture::Y(4), false, false), pair);
        // The focus is first put on a field of another container, so each expected result, the
        // return to the grid included, needs a real move.
        f.cell->field->SetFocus();
        if (c.shift) fw::Keyboard::NoteEvent(Qt::ShiftModifier);
        pair->KeepFocus = true;
        // KeepFocus is raised around the call as the grid does when it hands over the focus.
        // Shift, noted before, makes the container choose its last control instead of its first.
        pair->Event_GotFocus();
        pair->KeepFocus = false;
        fw::Keyboard::Reset();
        // The window's own focus widget is asked, since Qt keeps it for a window that is not
        // active, while the application-wide one would be null there.
        QWidget* focused = f.v->NativeWidget()->window()->focusWidget();
        if (c.empty) {
            EXPECT_EQ(focused, f.v->NativeWidget());
        } else {
            EXPECT_EQ(focused, (c.shift ? pair->second : pair->first)->NativeWidget());
        }
    }
}

}  // namespace
