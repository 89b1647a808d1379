// The heading press (edge grab, check-all box, column press), the steps of a
// column move and a column resize, and their releases. Presses and releases
// go through the canvas as the widget delivers them; the drag steps are
// called as the drag handler calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GalleryTesting.h"
#include "ViewInputTesting.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Pair.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Keyboard.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/ColumnSizing.h"
#include "grid/view/ColumnLayout.h"

using ZarvoDataView::Internal::ViewSettings;

using input_testing::DataSource;
using input_testing::DisplayColumn;
using input_testing::Grid;

namespace {

using HeadingView = input_testing::DragInputView;

using Events = std::vector<std::string>;
using Texts = std::vector<std::string>;

// Columns under a 20-point heading and five rows, the view 400 by 300,
// nothing scrolled; at zoom 1 view and content points agree. The owner's
// answers are logged.
struct Heading {
    // The callbacks set in the constructor capture this, so a Heading has to stay where it was
    // made: a copy would share the view, whose answers would still be logged in the first one's
    // events.
    std::shared_ptr<HeadingView> v = canvas_testing::OpenCanvas<HeadingView>(400, 300, canvas_testing::TransientHost());
    Events events;

    explicit Heading(const std::vector<std::string>& widths = {"100", "100", "100"}) {
        fw::Keyboard::Reset();
        SizingOf(*v).mAllowsUnderflow = true;
        Grid(*v, widths, 5, true);
        v->CellAction = [this](std::int64_t r, std::int64_t c) { Log("action " + Pair(r, c)); };
        // Asked first when a heading is released. False leaves the sorting to the grid; true ends
        // the release there, without a call of HeaderPressed.
        v->SortColumn = [this](std::int64_t c) {
            Log("sort " + std::to_string(c));
            return false;
        };
        // Asked after SortColumn. False lets the grid go on and make the column its sort column;
        // true keeps the sort column as it was.
        v->HeaderPressed = [this](std::int64_t c) {
            Log("header " + std::to_string(c));
            return false;
        };
        v->ColumnReorder = [this](std::int64_t from, std::int64_t to) { Log("reorder " + Pair(from, to)); };
        // Asked when the dragged column would take another place; false accepts that place, true
        // refuses it.
        v->ColumnDragTo = [this](std::int64_t c, std::int64_t to) {
            Log("drag to " + Pair(c, to));
            return false;
        };
    }
    static std::string Pair(std::int64_t a, std::int64_t b) { return std::to_string(a) + "," + std::to_string(b); }
    void Log(const std::string& e) { events.push_back(e); }

    // View points.
    bool PressAt(std::int64_t x, std::int64_t y = 10) {
        v->FeedPointer(x, y, true);
        // True needs both a press the view took and a drag timer that is armed after it. False
        // therefore has two meanings: the view refused the press, or it dealt with it at once and
        // no drag can follow.
        return v->Event_MouseDown(x, y) && v->dragTimer->Mode() != 0;
    }
    // The release arrives as a poll that finds the button up, not as a mouse-up event.
    void ReleaseAt(std::int64_t x, std::int64_t y = 10) { v->PollPointer(x, y, false); }
    // Reads the store the view shows at this moment. During a resize that may be a temporary
    // store, and the expressions are then the pixel widths held for the drag.
    Texts Expressions() const {
        Texts out;
        for (std::int64_t c = 0; c < v->iColumnCount(); ++c) out.push_back(v->store().Column(c)->WidthExpression);
        return out;
    }
    std::vector<std::int64_t> Widths() const {
        std::vector<std::int64_t> out;
        for (std::int64_t c = 0; c < v->iColumnCount(); ++c) out.push_back(GeometryOf(*v).mColumnWidth(DisplayColumn(c)));
        return out;
    }
    Texts Headings() const {
        Texts out;
        for (std::int64_t c = 0; c < v->iColumnCount(); ++c) out.push_back(v->store().Column(c)->Heading);
        return out;
    }
    void Name(const Texts& headings) {
        for (std::size_t c = 0; c < headings.size(); ++c)
            v->store().Column(static_cast<std::int64_t>(c))->Heading = headings[c];
    }
};

}  // namespace

// ---- the press ----

TEST(ViewColumnDrag, AnEdgeIsGrabbedStrictlyWithinThreeViewPointsAtAnyZoom) {
    // Made before the view and so destroyed after it: the view's timers find this clock in place
    // for their whole life.
    fw::ScopedVirtualScheduler clock;
    struct Case {
        double zoom;
        std::int64_t offset;  // view points from the first column's right edge
        bool edge;
    };
    // The reach counts view points, so zoom does not stretch it. At zoom 2 the edge lies at view x
    // 200: 202 grabs it, 203 misses and presses column 1. At zoom 0.5 it lies at 50, and 48 still
    // grabs it although that is 4 content points away.
    const Case cases[] = {
        {0.5, -3, false}, {0.5, -2, true}, {0.5, 0, true}, {0.5, 2, true}, {0.5, 3, false},
        {1, -3, false},   {1, -2, true},   {1, 0, true},   {1, 2, true},   {1, 3, false},
        {2, -3, false},   {2, -2, true},   {2, 0, true},   {2, 2, true},   {2, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " offset " + std::to_string(c.offset));
        Heading h;
        h.v->lZoom = c.zoom;
        h.v->mZoom = c.zoom;
        // The edge at content x 100 lies at view x 100 × zoom; y 5 is on the
        // heading at every zoom.
        const auto x = static_cast<std::int64_t>(100 * c.zoom) + c.offset;
        EXPECT_TRUE(h.PressAt(x, 5));
        if (c.edge) {
            // An edge press and a column press exclude each other: while a column is being
            // resized, none is pressed. The last accepted x stays -1 until a resize step has set
            // it.
            EXPECT_EQ(HeadingStripOf(*h.v).ResizingColumn(), 0);
            EXPECT_EQ(HeadingState(*h.v).PressedColumn, -1);
            EXPECT_EQ(HeadingState(*h.v).ColumnResizeLastAcceptedX, -1);
        } else {
            EXPECT_EQ(HeadingStripOf(*h.v).ResizingColumn(), -1);
            EXPECT_EQ(HeadingState(*h.v).PressedColumn, c.offset < 0 ? 0 : 1);
        }
        EXPECT_TRUE(PointerGestureOf(*h.v).PreventDoubleClick);
        h.ReleaseAt(x, 5);
        EXPECT_EQ(HeadingStripOf(*h.v).ResizingColumn(), -1);
        EXPECT_EQ(h.Expressions(), (Texts{"100", "100", "100"}));
    }
}

TEST(ViewColumnDrag, AnEdgeDragHoldsEveryColumnAtItsPixelWidthAndKeepsTheExpressions) {
    fw::ScopedVirtualScheduler clock;
    Heading h({"100", "2*", "*"});
    const auto widths = h.Widths();
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_TRUE(h.PressAt(100));
    // The press sets the user's expressions aside and writes the resolved widths into the store in
    // their place, so the star columns cannot share out the space anew while one edge moves.
    EXPECT_EQ(HeadingState(*h.v).DragResizeColumnOrigins, (Texts{"100", "2*", "*"}));
    EXPECT_EQ(h.Expressions(), (Texts{std::to_string(widths[0]), std::to_string(widths[1]), std::to_string(widths[2])}));
    // Released without moving: every expression comes back.
    h.ReleaseAt(100);
    EXPECT_EQ(h.Expressions(), (Texts{"100", "2*", "*"}));
    EXPECT_TRUE(HeadingState(*h.v).DragResizeColumnOrigins.empty());
    EXPECT_EQ(h.Widths(), widths);
}

// A press near an edge that may not be moved is refused outright and does not fall through to the
// column beneath it. Switching resizing off for the whole grid is different: the edge then no
// longer counts, and the press reaches the column.
TEST(ViewColumnDrag, FixedAndHiddenEdgesRefuseThePressAltogether) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        const char* name;
        std::vector<std::string> widths;
        bool fixedFirst;
        bool hiddenFirst;
        bool resizable;
        std::int64_t x;
        bool taken;
        std::int64_t resizing;
        std::int64_t pressed;
    };
    // The right edge of a 100-point column 0 is within reach of 101. If column 0 has no width, its
    // edge lies at 0, within reach of 2. In the last case the edges of columns 0 and 1 both lie at
    // 100, and the grab goes to column 0, the one with a width to see.
    const Case cases[] = {
        {"not user-resizable", {"100", "100"}, true, false, true, 101, false, -1, -1},
        {"width 0", {"0", "100"}, false, false, true, 2, false, -1, -1},
        {"hidden first column", {"100", "100"}, false, true, true, 2, false, -1, -1},
        {"resizing off", {"100", "100"}, false, false, false, 101, true, -1, 1},
        {"the next edge still grabs", {"100", "100"}, true, false, true, 199, true, 1, -1},
        {"a zero-width neighbour leaves the edge to the left column", {"100", "0", "100"}, false, false, true, 101,
         true, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Heading h(c.widths);
        h.v->store().Column(0)->UserResizable = !c.fixedFirst;
        if (c.hiddenFirst) {
            h.v->store().Column(0)->Hidden = true;
            // Hidden was written straight to the record, so widths cached while the grid was built
            // have to be dropped and worked out again. Otherwise column 0 could still measure 100
            // and the case would not test a hidden edge.
            ColumnLayoutOf(*h.v).CachedColumnWidths.clear();
            h.v->Calculate_ColumnWidths();
            ASSERT_EQ(GeometryOf(*h.v).mColumnWidth(DisplayColumn(0)), 0);
        }
        PropertiesOf(*h.v).Set(&ViewSettings::mColumnsResizable, c.resizable);
        const Texts before = h.Expressions();
        EXPECT_EQ(h.PressAt(c.x), c.taken);
        EXPECT_EQ(HeadingStripOf(*h.v).ResizingColumn(), c.resizing);
        EXPECT_EQ(HeadingState(*h.v).PressedColumn, c.pressed);
        if (c.resizing == -1) {
            EXPECT_EQ(h.Expressions(), before);
        }
        h.ReleaseAt(c.x);
        // A refused press is never released on the heading: no sort.
        if (!c.taken) {
            EXPECT_EQ(h.events, Events{});
        }
    }
}

TEST(ViewColumnDrag, TheCheckAllBoxUnchecksAMixedColumnThenChecksEveryRow) {
    fw::ScopedVirtualScheduler clock;
    Heading h({"100", "100"});
    DataSource& s = h.v->store();
    s.setColumnType(1, 2);
    s.Column(1)->HasCheckAllCheckBox = true;
    PropertiesOf(*h.v).Set(&ViewSettings::miCellPadding, 4);
    Columns(*h.v).SetCheckAllState(1, 2);
    s.setCellState(0, 1, 1);
    s.setCellState(2, 1, 1);
    s.Column(1)->SortDirection = 0;  // a release on it sorts nothing
    auto states = [&] {
        std::vector<std::int64_t> out;
        for (std::int64_t r = 0; r < 5; ++r) out.push_back(s.CellState(r, 1));
        return out;
    };

    // The box spans content x 106 to 120 in column 1: its edges are outside.
    EXPECT_TRUE(h.PressAt(106));
    EXPECT_EQ(HeadingState(*h.v).PressedColumn, 1);
    h.ReleaseAt(106);
    h.events.clear();
    EXPECT_EQ(h.v->iColumnCheckAllState(1), 2);

    // The box acts on the press itself and leaves no drag to follow, which is why PressAt answers
    // false.
    EXPECT_FALSE(h.PressAt(110));
    EXPECT_EQ(h.v->iColumnCheckAllState(1), 0);
    EXPECT_EQ(states(), (std::vector<std::int64_t>{0, 0, 0, 0, 0}));
    // An action is raised for the rows whose state really changed: rows 0 and 2 were checked, the
    // other three were 0 already.
    EXPECT_EQ(h.events, (Events{"action 0,1", "action 2,1"}));
    EXPECT_TRUE(PointerGestureOf(*h.v).PreventDoubleClick);
    EXPECT_EQ(HeadingState(*h.v).PressedColumn, -1);

    h.events.clear();
    // No release is needed between two presses on the box. From 0 it goes to 1, and as all five
    // rows change, five actions follow in row order.
    EXPECT_FALSE(h.PressAt(119));
    EXPECT_EQ(h.v->iColumnCheckAllState(1), 1);
    EXPECT_EQ(states(), (std::vector<std::int64_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(h.events, (Events{"action 0,1", "action 1,1", "action 2,1", "action 3,1", "action 4,1"}));
}

TEST(ViewColumnDrag, ACheckAllBoxOverNoRowsOnlyFlips) {
    fw::ScopedVirtualScheduler clock;
    Heading h({"100", "100"});
    h.v->store().setCount(true, 0);
    h.v->store().setColumnType(1, 2);
    h.v->store().Column(1)->HasCheckAllCheckBox = true;
    EXPECT_FALSE(h.PressAt(110));
    EXPECT_EQ(h.v->iColumnCheckAllState(1), 1);
    EXPECT_EQ(h.events, Events{});
}

TEST(ViewColumnDrag, AColumnPressEndsAnEditAndNotesWhereTheColumnWasGrabbed) {
    fw::ScopedVirtualScheduler clock;
    Heading h;
    h.v->store().setCellValue(1, 1, "text");
    Editing(*h.v).Edit(input_testing::GridCell{1, 1});
    ASSERT_TRUE(Editing(*h.v).EditedCell());
    // Grabbing an edge keeps the edit.
    EXPECT_TRUE(h.PressAt(200));
    EXPECT_TRUE(Editing(*h.v).EditedCell());
    h.ReleaseAt(200);
    ASSERT_TRUE(Editing(*h.v).EditedCell());
    // Given a value first, so that the column press can be seen to clear it.
    PointerGestureOf(*h.v).LastClickedCell = input_testing::GridCell{1, 1};
    // Column 2 starts at x 200, so a press at 237 holds it 37 points from its left edge. A move
    // takes this offset from the pointer's x to find where the column hangs.
    EXPECT_TRUE(h.PressAt(237));
    EXPECT_EQ(HeadingState(*h.v).PressedColumn, 2);
    EXPECT_EQ(HeadingState(*h.v).ColumnDraggingOffset, 37);
    EXPECT_FALSE(PointerGestureOf(*h.v).LastClickedCell);
    EXPECT_FALSE(Editing(*h.v).EditedCell());
    // Past the last column: taken, but no column is pressed.
    h.ReleaseAt(237);
    h.events.clear();
    EXPECT_TRUE(h.PressAt(302));
    EXPECT_EQ(HeadingState(*h.v).PressedColumn, -1);
    h.ReleaseAt(302);
    EXPECT_EQ(h.events, Events{});
}

// ---- moving a column ----

TEST(ViewColumnDrag, TheDraggedColumnsLeftEdgeAgainstTheMiddlesChoosesItsPlace) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        double x;  // content x of the pointer; the press was 50 into column 2
        std::int64_t place;
    };
    // The column hangs at x - 50, and the middles of columns 0 and 1 lie at 50 and 150. At 100 its
    // left edge is on the first middle but not past it: place 0. At 101 it is at 51: place 1. At
    // 200 it is on 150, still place 1, and at 201 it is past it: place 2. The far values 600 and
    // -40 stop at the last and the first place.
    const Case cases[] = {{100, 0}, {101, 1}, {200, 1}, {201, 2}, {600, 2}, {-40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Heading h;
        EXPECT_TRUE(h.PressAt(250));
        EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(251, 10));  // picks the column up
        EXPECT_EQ(HeadingState(*h.v).ColumnDraggingIndex, 2);
        EXPECT_EQ(HeadingState(*h.v).ColumnDragNewIndex, 2);
        EXPECT_TRUE(HeadingState(*h.v).ColumnDragImage);
        EXPECT_TRUE(PointerGestureOf(*h.v).ShouldAutoscroll);
        // Both lists start as the columns' present left edges, so there is nothing to animate
        // until a new place is chosen.
        EXPECT_EQ(HeadingState(*h.v).ColumnDragCurrentPos, HeadingState(*h.v).ColumnDragNewPositions);
        EXPECT_EQ(HeadingState(*h.v).ColumnDragNewPositions, (std::vector<std::int64_t>{0, 100, 200}));
        EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(c.x, 10));
        EXPECT_EQ(HeadingState(*h.v).ColumnDragNewIndex, c.place);
        EXPECT_EQ(HeadingState(*h.v).ColDragAnimating, c.place != 2);
        // The owner is asked about a place when it differs from the one held, so staying at 2 logs
        // nothing.
        EXPECT_EQ(h.events, c.place == 2 ? Events{} : Events{"drag to 2," + std::to_string(c.place)});
    }
}

TEST(ViewColumnDrag, TheOwnerMayRefuseTheDragOrAPlace) {
    fw::ScopedVirtualScheduler clock;
    Heading h;
    bool refuseDrag = true;
    h.v->ColumnDrag = [&](std::int64_t) { return refuseDrag; };
    h.v->ColumnDragTo = [&](std::int64_t, std::int64_t to) { return to == 0; };
    EXPECT_TRUE(h.PressAt(250));
    EXPECT_FALSE(HeadingStripOf(*h.v).DragColumnStep(251, 10));  // the drag goes on as any other
    EXPECT_EQ(HeadingState(*h.v).ColumnDraggingIndex, -1);
    refuseDrag = false;
    // The refused pick-up left the heading press in place, so the next step asks the owner again
    // and may now lift the column.
    EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(252, 10));
    // 60 - 50 = 10 lies left of the middle at 50, which means place 0, and the owner refuses it.
    // The step still counts as handled, and the earlier place 2 holds.
    EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(60, 10));
    EXPECT_EQ(HeadingState(*h.v).ColumnDragNewIndex, 2);
    EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(160, 10));
    EXPECT_EQ(HeadingState(*h.v).ColumnDragNewIndex, 1);
    // Without a heading press there is nothing to move.
    Heading other;
    EXPECT_FALSE(HeadingStripOf(*other.v).DragColumnStep(60, 10));
}

TEST(ViewColumnDrag, AMovedColumnTakesTheSortColumnAlongAndIsReportedAfterTheMove) {
    fw::ScopedVirtualScheduler clock;
    Heading h;
    h.Name({"a", "b", "c"});
    HeadingState(*h.v).SortColumn = 2;
    Texts seen;
    // Replaces the logging callback to read the headings from inside the call, which shows that
    // the store is already in its new order by then.
    h.v->ColumnReorder = [&](std::int64_t from, std::int64_t to) {
        h.Log("reorder " + Heading::Pair(from, to));
        seen = h.Headings();
    };
    EXPECT_TRUE(h.PressAt(250));
    EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(251, 10));
    EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(60, 10));
    h.ReleaseAt(60);
    EXPECT_EQ(h.Headings(), (Texts{"c", "a", "b"}));
    EXPECT_EQ(seen, (Texts{"c", "a", "b"}));
    EXPECT_EQ(h.events, (Events{"drag to 2,0", "reorder 2,0"}));  // no sort on this release
    // The sort column is held as an index, so moving column 2 to place 0 has to rewrite it.
    EXPECT_EQ(HeadingState(*h.v).SortColumn, 0);
    EXPECT_EQ(HeadingState(*h.v).ColumnDraggingIndex, -1);
    EXPECT_EQ(HeadingState(*h.v).PressedColumn, -1);
    EXPECT_FALSE(HeadingState(*h.v).ColumnDragImage);
    EXPECT_FALSE(HeadingState(*h.v).ColDragAnimating);
    EXPECT_FALSE(PointerGestureOf(*h.v).ShouldAutoscroll);

    // The sort column stays with its column when another one passes it.
    h.events.clear();
    EXPECT_TRUE(h.PressAt(150));  // "a"
    EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(151, 10));
    EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(20, 10));
    h.ReleaseAt(20);
    EXPECT_EQ(h.Headings(), (Texts{"a", "c", "b"}));
    EXPECT_EQ(h.events, (Events{"drag to 1,0", "reorder 1,0"}));
    // "c" was pushed from place 0 to 1, and the index follows although that column was not the one
    // dragged.
    EXPECT_EQ(HeadingState(*h.v).SortColumn, 1);
}

// ---- resizing a column ----

TEST(ViewColumnDrag, AResizeKeepsPixelWidthsAndGivesRelativeColumnsTheirKindBack) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        std::vector<std::string> widths;
        std::int64_t edge;  // content x of the edge pressed
        std::int64_t to;
        Texts kinds;        // "px", "*", "%" or the exact expression
    };
    // The column left of the edge gains 30 points and its neighbour gives them up: 100 + 30 and
    // 100 - 30. A neighbour given as "*" or "%" must get back an expression of its own kind. In
    // the last row, 0 means that edge and target are worked out from the layout below.
    const Case cases[] = {
        {{"100", "100", "100"}, 100, 130, {"130", "70", "100"}},
        {{"100", "100", "*"}, 100, 130, {"130", "70", "*"}},
        {{"100", "*", "100"}, 100, 130, {"130", "*", "100"}},
        {{"100", "40%", "100"}, 100, 130, {"130", "%", "100"}},
        {{"*", "100", "100"}, 0, 0, {"*", "px", "100"}},
    };
    for (const Case& c : cases) {
        Heading h(c.widths);
        const std::int64_t edge = c.edge ? c.edge : h.Widths()[0];
        const std::int64_t to = c.to ? c.to : edge + 30;
        SCOPED_TRACE(c.widths[0] + "," + c.widths[1] + "," + c.widths[2]);
        EXPECT_TRUE(h.PressAt(edge));
        ASSERT_EQ(HeadingStripOf(*h.v).ResizingColumn(), 0);
        EXPECT_TRUE(HeadingStripOf(*h.v).DragResizeStep(static_cast<double>(to), 10));
        EXPECT_FALSE(PointerGestureOf(*h.v).ShouldAutoscroll);
        EXPECT_EQ(HeadingState(*h.v).ColumnResizeLastAcceptedX, to);
        // Taken while the edge is still held: the release rewrites the expressions, and these are
        // the widths it has to preserve.
        const auto shown = h.Widths();
        EXPECT_EQ(shown[0], to);
        h.ReleaseAt(to);
        EXPECT_EQ(HeadingStripOf(*h.v).ResizingColumn(), -1);
        EXPECT_TRUE(HeadingState(*h.v).DragResizeColumnOrigins.empty());
        const Texts got = h.Expressions();
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            SCOPED_TRACE(i);
            const std::string& want = c.kinds[i];
            if (want == "*" || want == "%") {
                EXPECT_NE(got[i].find(want), std::string::npos) << got[i];
            } else if (want == "px") {
                EXPECT_EQ(got[i], std::to_string(shown[i]));
            } else {
                EXPECT_EQ(got[i], want);
            }
        }
        // What the user saw stays within a pixel.
        const auto after = h.Widths();
        // Widths are whole points and a relative expression is resolved anew after the release, so
        // one point of rounding is allowed.
        for (std::size_t i = 0; i < after.size(); ++i) EXPECT_LE(std::llabs(after[i] - shown[i]), 1) << i;
    }
}

TEST(ViewColumnDrag, AResizeOnATemporaryStoreEndsInTheStoreShown) {
    fw::ScopedVirtualScheduler clock;
    Heading h({"100", "100", "*"});
    SizingOf(*h.v).mUseTempDataSourceForColumnResize = true;
    DataSource* shown = &h.v->store();
    EXPECT_TRUE(h.PressAt(100));
    // The press has put another store behind the view. A reference taken before the press would
    // miss the widths of the drag, which is why the helpers ask the view for its store afresh.
    ASSERT_NE(&h.v->store(), shown);
    EXPECT_TRUE(HeadingStripOf(*h.v).DragResizeStep(140, 10));
    h.ReleaseAt(140);
    ASSERT_EQ(&h.v->store(), shown);
    EXPECT_EQ(h.Expressions(), (Texts{"140", "60", "*"}));
}

TEST(ViewColumnDrag, TheWidthsAtTheReleaseStayWhenTheExpressionsCannotGiveThemBack) {
    fw::ScopedVirtualScheduler clock;
    Heading h({"100", "100", "25%"});
    EXPECT_TRUE(h.PressAt(100));
    EXPECT_TRUE(HeadingStripOf(*h.v).DragResizeStep(120, 10));
    const auto shown = h.Widths();
    // While the edge moves the view grows: 25 % is no longer what is shown.
    h.v->PaintAt(800, 300);
    // In 400 points 25% gave 100, in 800 it would give 200. Putting the expression back would make
    // the column jump, so the release leaves the pixel width as the expression instead.
    h.ReleaseAt(120);
    EXPECT_EQ(h.Widths(), shown);
    EXPECT_EQ(h.Expressions()[2], std::to_string(shown[2]));
    EXPECT_EQ(HeadingStripOf(*h.v).ResizingColumn(), -1);
}

TEST(ViewColumnDrag, AMovementAfterAHeadingPressRedrawsTheHeadingAndGoesOn) {
    fw::ScopedVirtualScheduler clock;
    Heading h;
    EXPECT_TRUE(h.PressAt(150));
    auto cache = HeadingState(*h.v).RenderedHeading;
    // False tells the caller that this is no resize and that the movement is free for other
    // handling; the step has still renewed the heading's picture.
    EXPECT_FALSE(HeadingStripOf(*h.v).DragResizeStep(160, 10));
    EXPECT_NE(HeadingState(*h.v).RenderedHeading, cache);
    Heading idle;
    cache = HeadingState(*idle.v).RenderedHeading;
    EXPECT_FALSE(HeadingStripOf(*idle.v).DragResizeStep(160, 10));
    EXPECT_EQ(HeadingState(*idle.v).RenderedHeading, cache);
}

// ---- the release on a heading ----

TEST(ViewColumnDrag, TheReleaseOnAHeadingSortsOrLeavesItToTheOwner) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        const char* name;
        std::int64_t pressX, releaseX;
        bool notSortable, ownerSorts, ownerTakesPress;
        Events events;
        std::int64_t sortColumn;
        bool newHeading;
    };
    // The owner is asked when press and release fall in the same column, even one that cannot be
    // sorted; that merely keeps it from becoming the sort column. A release over another column
    // asks nothing and leaves the sort column at -1.
    const Case cases[] = {
        {"same column", 150, 160, false, false, false, {"sort 1", "header 1"}, 1, true},
        {"another column", 150, 250, false, false, false, {}, -1, false},
        {"not sortable", 150, 150, true, false, false, {"sort 1", "header 1"}, -1, false},
        {"the owner sorts", 150, 150, false, true, false, {"sort 1"}, -1, false},
        {"the owner takes the press", 150, 150, false, false, true, {"sort 1", "header 1"}, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Heading h;
        h.v->store().Column(1)->SortDirection = c.notSortable ? 0 : 1;
        h.v->SortColumn = [&](std::int64_t col) {
            h.Log("sort " + std::to_string(col));
            return c.ownerSorts;
        };
        h.v->HeaderPressed = [&](std::int64_t col) {
            h.Log("header " + std::to_string(col));
            return c.ownerTakesPress;
        };
        EXPECT_TRUE(h.PressAt(c.pressX));
        auto cache = HeadingState(*h.v).RenderedHeading;
        ASSERT_TRUE(cache);
        h.ReleaseAt(c.releaseX);
        EXPECT_EQ(h.events, c.events);
        EXPECT_EQ(HeadingState(*h.v).SortColumn, c.sortColumn);
        EXPECT_EQ(HeadingState(*h.v).PressedColumn, -1);
        if (c.newHeading) {
            EXPECT_TRUE(HeadingState(*h.v).RenderedHeading);
            EXPECT_NE(HeadingState(*h.v).RenderedHeading, cache);
        } else if (c.releaseX != c.pressX && c.events.empty()) {
            EXPECT_FALSE(HeadingState(*h.v).RenderedHeading);  // only the pressed look is dropped
        } else {
            EXPECT_EQ(HeadingState(*h.v).RenderedHeading, cache);
        }
    }
}

TEST(ViewColumnDrag, PressingTheSortColumnAgainReversesTheOrder) {
    fw::ScopedVirtualScheduler clock;
    Heading h;
    DataSource& s = h.v->store();
    const Texts values{"b", "d", "a", "e", "c"};
    for (std::int64_t r = 0; r < 5; ++r) s.setCellValue(r, 0, values[static_cast<std::size_t>(r)]);
    auto column = [&] {
        Texts out;
        for (std::int64_t r = 0; r < 5; ++r) out.push_back(s.CellText(r, 0));
        return out;
    };
    // A new sort column sorts in the direction its record holds (-1 shows
    // the smallest value first); the sort column again reverses it.
    const Texts up{"a", "b", "c", "d", "e"};
    const Texts down{"e", "d", "c", "b", "a"};
    s.Column(0)->SortDirection = 1;
    EXPECT_TRUE(h.PressAt(50));
    h.ReleaseAt(50);
    EXPECT_EQ(HeadingState(*h.v).SortColumn, 0);
    EXPECT_EQ(column(), down);
    // Column 0 is the sort column by now, so its direction turns from 1 to -1 before sorting; the
    // third press turns it back.
    EXPECT_TRUE(h.PressAt(50));
    h.ReleaseAt(50);
    EXPECT_EQ(s.Column(0)->SortDirection, -1);
    EXPECT_EQ(column(), up);
    EXPECT_TRUE(h.PressAt(50));
    h.ReleaseAt(50);
    EXPECT_EQ(s.Column(0)->SortDirection, 1);
    EXPECT_EQ(column(), down);
    EXPECT_EQ(h.events, (Events{"sort 0", "header 0", "sort 0", "header 0", "sort 0", "header 0"}));
}

TEST(ViewColumnDrag, TheMovingColumnIsDrawnOverTheGrid) {
    fw::ScopedVirtualScheduler clock;
    Heading h;
    h.Name({"First", "Second", "Third"});
    for (std::int64_t r = 0; r < 5; ++r)
        for (std::int64_t c = 0; c < 3; ++c) h.v->store().setCellValue(r, c, "cell " + Heading::Pair(r, c));
    const QImage still = h.v->PaintAt(400, 300)->ToQImage();
    EXPECT_TRUE(h.PressAt(250));
    h.v->FeedPointer(150, 10, true);
    // The steps are called directly here, so dragx is set by hand to the x that goes with each
    // step.
    HeadingState(*h.v).dragx = 251;
    EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(251, 10));
    HeadingState(*h.v).dragx = 150;
    // 150 - 50 hangs the column at x 100 to 200, inside the area compared below.
    EXPECT_TRUE(HeadingStripOf(*h.v).DragColumnStep(150, 10));
    const QImage moving = h.v->PaintAt(400, 300)->ToQImage();
    ASSERT_EQ(still.size(), moving.size());
    // Something is drawn differently over the first two columns, where the
    // third now hangs.
    std::int64_t changed = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) changed += still.pixel(x, y) != moving.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, 100);
    gallery_testing::Save(moving, "grid-column-moving.png");
    h.ReleaseAt(150);
}
