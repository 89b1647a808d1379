// The pointer over the grid with no button down: the owner's cell enter,
// exit and move events, the help tag, the heading column and the resize
// cursor, group rows, the pointer leaving the control; and the wheel.
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "grid/view/PointerGesture.h"
#include "grid/view/ColumnSizing.h"
#include "support/TimerKRM.h"

using ZarvoDataView::Internal::ViewTimer;

using ZarvoDataView::Internal::ViewSettings;

// The input tests' fixture under the names these tests use (ViewInputTesting.h).
using namespace input_testing;

namespace {

// Columns 100 and 100 under a 20-point heading in a 400-point view, so the
// content right of x 200 is past the last column; rows of 20 from content
// y 20.
struct Hover {
    std::shared_ptr<GridView> v = OpenInputView(400, 300);
    std::vector<std::string> events;

    Hover() {
        SizingOf(*v).mAllowsUnderflow = true;  // the columns keep their widths
        // Five rows below the heading cover content y 20 to 120. A pointer at y 65 is therefore in
        // row 2 (60 to 80), 5 points below its top, and one at y 250 is below the rows.
        Grid(*v, {"100", "100"}, 5, true);
        v->CellMouseEnter = [this](std::int64_t r, std::int64_t c) { Log("enter", r, c); };
        v->CellMouseExit = [this](std::int64_t r, std::int64_t c) { Log("exit", r, c); };
        v->CellMouseMove = [this](std::int64_t r, std::int64_t c, std::int64_t x, std::int64_t y) {
            Log("move", r, c);
            // Log has just appended the move, so back() is the entry the offsets belong to.
            events.back() += " at " + std::to_string(x) + "," + std::to_string(y);
        };
        v->MouseExit = [this] { events.push_back("mouse exit"); };
    }
    void Log(const char* what, std::int64_t r, std::int64_t c) {
        events.push_back(std::string(what) + " " + std::to_string(r) + "," + std::to_string(c));
    }
    // Clears the list first, so the result holds what this one move raised. A direct call of
    // MouseMoveScrollingLayer does not clear it, and its events stay until the next MoveTo or an
    // explicit clear.
    std::vector<std::string> MoveTo(double x, double y) {
        events.clear();
        v->MouseMoveScrollingLayer(x, y);
        return events;
    }
};

using Events = std::vector<std::string>;

TEST(ViewPointer, MovesFromCellToCellTellTheOwner) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    h.v->store().setCellHelpTag(2, 1, "Tag of B");
    // The offsets count from the cell's own corner: x 50 - 0 = 50 and y 65 - 60 = 5.
    EXPECT_EQ(h.MoveTo(50, 65), (Events{"enter 2,0", "move 2,0 at 50,5"}));
    EXPECT_EQ(h.MoveTo(60, 70), (Events{"move 2,0 at 60,10"}));
    // Set to 1 by hand, so that the 0 read after the next move shows that changing cells reset the
    // timer.
    TimerOf(*h.v, ViewTimer::Hovering).setMode(1);
    // The exit for the old cell comes before the enter for the new one, so an owner never has two
    // cells entered at once here. Column 1 starts at x 100, hence the offset 50.
    EXPECT_EQ(h.MoveTo(150, 65), (Events{"exit 2,0", "enter 2,1", "move 2,1 at 50,5"}));
    EXPECT_EQ(TimerOf(*h.v, ViewTimer::Hovering).Mode(), 0);
    EXPECT_EQ(h.v->HelpTag(), "Tag of B");
    // MousingCell is empty when no cell is under the pointer; the ASSERT keeps the dereference on
    // the next line from running in that case.
    ASSERT_TRUE(PointerGestureOf(*h.v).MousingCell);
    EXPECT_EQ(*PointerGestureOf(*h.v).MousingCell, (GridCell{2, 1}));
    EXPECT_EQ(h.MoveTo(50, 65), (Events{"exit 2,1", "enter 2,0", "move 2,0 at 50,5"}));
    // Cell 2,0 has no tag, so the one shown for 2,1 must be cleared and not carried over.
    EXPECT_EQ(h.v->HelpTag(), "");
}

TEST(ViewPointer, LeavingTheCellsRaisesOneExit) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    struct Case {
        double x, y;
        const char* where;
    } cases[] = {
        {50, 10, "the heading strip"},
        {-5, 65, "left of the content"},
        {50, 250, "below the last row"},
    };
    for (const Case& c : cases) {
        // Each case first goes back into cell 2,0, so that there is a cell to leave.
        h.MoveTo(50, 65);
        EXPECT_EQ(h.MoveTo(c.x, c.y), (Events{"exit 2,0"})) << c.where;
        // The exit has cleared the remembered cell, so a further move outside has nothing to leave
        // and stays silent.
        EXPECT_EQ(h.MoveTo(c.x + 1, c.y + 1), Events{}) << c.where;
        EXPECT_FALSE(PointerGestureOf(*h.v).LastMousingCell) << c.where;
    }
    // Right of the last column is the cell (row, column count).
    h.MoveTo(50, 65);
    const auto events = h.MoveTo(300, 65);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "exit 2,0");
    // The columns are 0 and 1, so 2 is one past the last. A handler that uses the column as an
    // index has to check it first.
    EXPECT_EQ(events[1], "enter 2,2");
    // Only the start is compared, which leaves open where the offset inside such a cell is counted
    // from.
    EXPECT_EQ(events[2].rfind("move 2,2 ", 0), 0u);
}

TEST(ViewPointer, BelowTheRowsTheHoverTimerAndTagKeepBeingCleared) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    // This move already leaves the pointer below the rows, so the next one changes no cell. The
    // timer must be reset all the same, not just at the moment of leaving.
    h.MoveTo(50, 250);
    TimerOf(*h.v, ViewTimer::Hovering).setMode(1);
    EXPECT_EQ(h.MoveTo(60, 250), Events{});
    EXPECT_EQ(TimerOf(*h.v, ViewTimer::Hovering).Mode(), 0);
}

TEST(ViewPointer, AnOpenPopupKeepsNoCellUnderThePointer) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    // The flag is set directly in place of opening a popup. While it is true, a move over a cell
    // raises no event and remembers no cell.
    RendererState(*h.v).inPopup = true;
    EXPECT_EQ(h.MoveTo(50, 65), Events{});
    EXPECT_FALSE(PointerGestureOf(*h.v).MousingCell);
    RendererState(*h.v).inPopup = false;
    // Nothing was remembered during the popup, so the first move after it counts as entering,
    // although the pointer hardly moved.
    EXPECT_EQ(h.MoveTo(51, 65), (Events{"enter 2,0", "move 2,0 at 51,5"}));
}

TEST(ViewPointer, HelpTagsAreShownAsPlainText) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    h.v->store().setCellHelpTag(1, 0, "<b>bold</b> & <i>more</i>");
    h.MoveTo(10, 45);
    EXPECT_EQ(h.v->HelpTag(), "<b>bold</b> & <i>more</i>");
    ASSERT_NE(h.v->NativeWidget(), nullptr);
    // HelpTag gives the owner's text back unchanged, while the widget gets it escaped: Qt shows a
    // tool tip that looks like HTML as rich text, and the tags would vanish from view.
    const QString shown = h.v->NativeWidget()->toolTip();
    EXPECT_FALSE(shown.contains("<b>"));
    EXPECT_TRUE(shown.contains("&lt;b&gt;"));
}

TEST(ViewPointer, TheHeadingFollowsTheColumnAndShowsTheResizeCursorAtEdges) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    h.MoveTo(50, 65);
    // The heading covers y 0 to 20, so moving up into it is leaving the cell, and x 150 makes
    // column 1 the heading column.
    EXPECT_EQ(h.MoveTo(150, 10), (Events{"exit 2,0"}));
    EXPECT_EQ(PointerGestureOf(*h.v).mHeaderHoverColumn, 1);
    EXPECT_EQ(h.v->MouseCursor(), fw::MouseCursor::Standard);

    // 2 points left of column 0's right edge: the resize cursor, no events.
    EXPECT_TRUE(h.v->MouseMoveScrollingLayer(98, 10));
    EXPECT_EQ(h.v->MouseCursor(), fw::MouseCursor::SplitterEastWest);
    // An edge belongs to the column on its left: the one at x 100 resizes column 0.
    EXPECT_EQ(PointerGestureOf(*h.v).mHeaderHoverColumn, 0);
    // The last column's edge keeps 3 points.
    EXPECT_FALSE(h.v->MouseMoveScrollingLayer(202, 10));
    // Column 1 ends at x 200, so 202 is beyond every column and its edge still answers. The call
    // returned false although the cursor changed, so the result does not tell which cursor is
    // shown.
    EXPECT_EQ(h.v->MouseCursor(), fw::MouseCursor::SplitterEastWest);

    // Turned off for this column alone while the grid still allows resizing; x 99 is nearer to the
    // edge than the 98 that gave the resize cursor before.
    h.v->store().Column(0)->UserResizable = false;
    h.v->MouseMoveScrollingLayer(99, 10);
    EXPECT_EQ(h.v->MouseCursor(), fw::MouseCursor::Standard);

    // Off the heading: no heading column, the default cursor.
    h.v->MouseMoveScrollingLayer(202, 10);
    // The move to 202 just before brought the resize cursor back, so this move into the cells has
    // something to undo.
    h.v->MouseMoveScrollingLayer(50, 65);
    EXPECT_EQ(PointerGestureOf(*h.v).mHeaderHoverColumn, -1);
    EXPECT_EQ(h.v->MouseCursor(), fw::MouseCursor::Standard);

    // Columns that are not resizable are never followed.
    PropertiesOf(*h.v).Set(&ViewSettings::mColumnsResizable, false);
    h.v->MouseMoveScrollingLayer(150, 10);
    // With resizing off for the whole grid the column stays -1 at x 150, the same spot that gave 1
    // earlier.
    EXPECT_EQ(PointerGestureOf(*h.v).mHeaderHoverColumn, -1);
}

TEST(ViewPointer, AtZoomTwoTheInnerEdgeToleranceIsHalved) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    h.v->lZoom = 2;
    h.v->mZoom = 2;
    // The heading is zoomed with the rows: content y 0 to 20.
    EXPECT_TRUE(h.v->MouseMoveScrollingLayer(98.6, 5));
    // The edge is at x 100, so 98.6 is 1.4 points from it and 98.4 is 1.6. The limit lies between
    // them, as 3 points halved to 1.5 would have it; at zoom 1 a distance of 2 still counted.
    EXPECT_FALSE(h.v->MouseMoveScrollingLayer(98.4, 5));
}

TEST(ViewPointer, AnEdgeOnTheFirstHeadingMoveDelaysTheExitToTheCellThatWasEntered) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    h.MoveTo(50, 65);
    // x 99 is on column 0's edge. Coming straight from a cell, that move raises no exit and the
    // entered cell stays remembered, so the exit is still owed.
    EXPECT_EQ(h.MoveTo(99, 10), Events{});
    // Off the content from there: the exit names the cell the owner entered.
    EXPECT_EQ(h.MoveTo(-5, 65), (Events{"exit 2,0"}));
    EXPECT_EQ(h.MoveTo(50, 65), (Events{"enter 2,0", "move 2,0 at 50,5"}));
    EXPECT_EQ(h.MoveTo(99, 10), Events{});
    // Moving off the edge but staying in the heading pays the owed exit too; x 150 is the middle
    // of column 1.
    EXPECT_EQ(h.MoveTo(150, 10), (Events{"exit 2,0"}));
}

TEST(ViewPointer, GroupRowsAreRepaintedAsThePointerEntersAndLeaves) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    h.v->setiRowIsGroup(3, true);
    h.MoveTo(50, 65);
    // Emptied so that the set read afterwards holds just what the next move queued, not rows left
    // over from the setup.
    GridRowsOf(*h.v).ForgetQueuedRows();
    // A group row acts as one cell across the grid: x 150 is over column 1, yet the event names
    // column 0 and the offset is the full 150.
    EXPECT_EQ(h.MoveTo(150, 85), (Events{"exit 2,0", "enter 3,0", "move 3,0 at 150,5"}));
    // Row 2, which was left, is not queued: on a move between cells it is the group row whose look
    // changes.
    EXPECT_EQ(GridRowsOf(*h.v).QueuedRows(), (std::set<std::int64_t>{3}));
    GridRowsOf(*h.v).ForgetQueuedRows();
    h.MoveTo(160, 86);
    EXPECT_TRUE(GridRowsOf(*h.v).QueuedRows().empty());
    h.MoveTo(50, 45);
    // Now the group row is the one being left, and it alone is queued; row 1, entered at y 45, is
    // not.
    EXPECT_EQ(GridRowsOf(*h.v).QueuedRows(), (std::set<std::int64_t>{3}));
}

TEST(ViewPointer, LockedRowsAndColumnsAreFoundWhereTheyAreDrawn) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenInputView(200, 300);
    Grid(*v, {"100", "100", "100", "100"}, 50, false);
    v->setiLockedColumnCount(1);
    v->mbounds->setLeft(-150);  // scrolled 150 points sideways
    std::vector<std::int64_t> entered;
    v->CellMouseEnter = [&](std::int64_t r, std::int64_t c) { entered = {r, c}; };
    // The view's x 50 lies over content x 200, but the locked column is drawn there.
    v->MouseMoveScrollingLayer(200, 45);
    // By content position alone, x 200 would be the start of column 2. There is no heading here,
    // so y 45 is in row 2 (40 to 60).
    EXPECT_EQ(entered, (std::vector<std::int64_t>{2, 0}));
    // Content x 260 appears at 260 - 150 = 110, just right of the locked column's 100, so the
    // content position counts again: column 2, from 200 to 300.
    v->MouseMoveScrollingLayer(260, 45);
    EXPECT_EQ(entered, (std::vector<std::int64_t>{2, 2}));

    // Scrolled 100 points down with one locked row: the view's y 10 lies over
    // content y 110, but the locked row 0 is drawn there.
    v->setiLockedRowCount(1);
    // Back to the left end, so that the vertical scroll alone decides the next two results.
    v->mbounds->setLeft(0);
    v->mbounds->setTop(-100);
    v->MouseMoveScrollingLayer(250, 110);
    EXPECT_EQ(entered, (std::vector<std::int64_t>{0, 2}));
    // Content y 130 appears at 130 - 100 = 30, below the locked row's 20, so the row is 130 / 20 =
    // 6.
    v->MouseMoveScrollingLayer(250, 130);
    EXPECT_EQ(entered, (std::vector<std::int64_t>{6, 2}));
}

TEST(ViewPointer, LeavingTheControlResetsTheHover) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    h.v->store().setCellHelpTag(2, 0, "tag");
    h.MoveTo(50, 65);
    // A detour over column 0's edge sets the resize cursor and the heading column, so both have
    // been in use before the pointer leaves.
    h.v->MouseMoveScrollingLayer(98, 10);
    h.v->MouseMoveScrollingLayer(50, 65);
    GridRowsOf(*h.v).ForgetQueuedRows();
    h.events.clear();
    // The class name is needed: on the view, plain MouseExit is the owner's handler that Hover
    // sets, while this calls the canvas's method of the same name.
    h.v->ZarvoScrollingCanvas::MouseExit();
    EXPECT_EQ(h.events, (Events{"exit 2,0", "mouse exit"}));
    // Leaving the control queues the row of the left cell even though it is no group row, unlike a
    // move between cells.
    EXPECT_EQ(GridRowsOf(*h.v).QueuedRows(), (std::set<std::int64_t>{2}));
    EXPECT_FALSE(PointerGestureOf(*h.v).MousingCell || PointerGestureOf(*h.v).LastMousingCell);
    EXPECT_EQ(h.v->HelpTag(), "");
    EXPECT_EQ(PointerGestureOf(*h.v).mHeaderHoverColumn, -1);
    EXPECT_EQ(h.v->MouseCursor(), fw::MouseCursor::Standard);
    // Nothing of the old hover remains, so coming back to the same point raises enter again and
    // not just a move.
    EXPECT_EQ(h.MoveTo(50, 65), (Events{"enter 2,0", "move 2,0 at 50,5"}));
}

TEST(ViewPointer, TheCanvasDeliversMovesAndExitsToTheView) {
    fw::ScopedVirtualScheduler clock;
    Hover h;
    h.v->FeedPointer(50, 65, false);
    h.v->Event_MouseMove(50, 65);
    h.v->Event_MouseExit();
    // The list was never cleared, so it shows the whole visit in order: the cell's exit comes
    // before the control's.
    EXPECT_EQ(h.events, (Events{"enter 2,0", "move 2,0 at 50,5", "exit 2,0", "mouse exit"}));
}

// ---------------------------------------------------------------- the wheel

// Fifty rows of 20 in a 400 x 300 view, no heading.
struct Wheel {
    std::shared_ptr<GridView> v = OpenInputView(400, 300);
    // Fifty rows of 20 make 1000 points in a view 300 high, which leaves room to scroll. With no
    // heading, row r starts at content y 20 * r.
    Wheel() { Grid(*v, {"*"}, 50, false); }
    // The view takes both distances by reference and may change them. dx goes through a local
    // copy, while dy is the caller's own variable, so a test can see what became of it.
    bool Scroll(double dx, double& dy) {
        double x = dx;
        return v->MouseWheelScrollingLayer(10, 10, x, dy);
    }
};

TEST(ViewPointer, WithoutSnappingTheWheelIsTheCanvassOwn) {
    fw::ScopedVirtualScheduler clock;
    Wheel w;
    double dx = 3, dy = 7.5;
    EXPECT_FALSE(w.v->MouseWheelScrollingLayer(10, 10, dx, dy));
    // The false result leaves the scroll to the canvas, which is why both distances must come
    // through exactly as given.
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 7.5);
    EXPECT_TRUE(w.v->scrolledTo.empty());
}

TEST(ViewPointer, TheOwnerMayTakeTheWheelAndSeesWholeNumbers) {
    fw::ScopedVirtualScheduler clock;
    Wheel w;
    PropertiesOf(*w.v).Set(&ViewSettings::iSnapToRowTops, true);
    std::vector<std::int64_t> told;
    w.v->MouseWheel = [&](std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy) {
        told = {x, y, dx, dy};
        return true;
    };
    double dx = 0.5, dy = -2.7;
    EXPECT_TRUE(w.v->MouseWheelScrollingLayer(12.9, 30.2, dx, dy));
    // The values are cut towards zero, not rounded: 12.9 gives 12, 0.5 gives 0 and -2.7 gives -2.
    EXPECT_EQ(told, (std::vector<std::int64_t>{12, 30, 0, -2}));
    // Snapping is on, but the owner's true ends the matter before a jump is made.
    EXPECT_TRUE(w.v->scrolledTo.empty());
}

TEST(ViewPointer, SnappingJumpsToRowTopsAndKeepsSidewaysScrollsSideways) {
    fw::ScopedVirtualScheduler clock;
    Wheel w;
    PropertiesOf(*w.v).Set(&ViewSettings::iSnapToRowTops, true);
    const fw::Rect area = w.v->mScrollerBounds;

    double dy = 0.5;
    // Half a point is enough to go on a whole row, from row 0 to row 1; a small turn would
    // otherwise be snapped back and the grid would not move.
    EXPECT_TRUE(w.Scroll(0, dy));
    EXPECT_EQ(dy, 0.5);
    ASSERT_EQ(w.v->scrolledTo.size(), 1u);
    EXPECT_EQ(w.v->scrolledTo.back(), fw::Rect(area.Left, area.Top + 20, area.Width, area.Height));  // row 1

    dy = -0.5;
    EXPECT_TRUE(w.Scroll(0, dy));
    EXPECT_EQ(w.v->scrolledTo.back().Top, area.Top);  // row 0 at the top stays row 0

    // A top of -100 brings content y 100 to the upper edge, and 100 / 20 = 5. The next jump
    // upwards goes to row 4, at 4 * 20 = 80.
    w.v->mbounds->setTop(-100);  // row 5 at the top
    dy = -0.5;
    EXPECT_TRUE(w.Scroll(0, dy));
    EXPECT_EQ(w.v->scrolledTo.back().Top, area.Top + 80);  // row 4
    w.v->mbounds->setTop(-100);  // (the jump scrolled at once)
    dy = 30;
    EXPECT_TRUE(w.Scroll(0, dy));
    EXPECT_EQ(w.v->scrolledTo.back().Top, area.Top + 140);  // content 131 lies in row 6: the row after it

    // Mostly sideways: only the sideways part is scrolled.
    const std::size_t before = w.v->scrolledTo.size();
    // Equal amounts, 4 each way, already count as sideways. dy is set to 0 and the false result
    // leaves dx to the canvas, so a slanted swipe does not jump rows.
    dy = 4;
    EXPECT_FALSE(w.Scroll(-4, dy));
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(w.v->scrolledTo.size(), before);
}

TEST(ViewPointer, TheWheelReachesTheViewThroughBothLevels) {
    fw::ScopedVirtualScheduler clock;
    Wheel w;
    int owner = 0;
    w.v->MouseWheel = [&](std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
        ++owner;
        return true;
    };
    // Starts the count at a known value; the three wheel events below must each add one to it.
    w.v->DuringScroll = 0;
    EXPECT_TRUE(w.v->Event_MouseWheel(10, 10, 0, 1));
    EXPECT_TRUE(w.v->Event_MouseWheel(10, 10, 0, 1));
    EXPECT_TRUE(w.v->Event_MouseWheel(10, 10, 0, 1));
    EXPECT_EQ(owner, 3);
    EXPECT_EQ(w.v->DuringScroll, 3);
    for (std::int64_t count : {1, 2, 3}) {
        w.v->DuringScroll = count;
        // The overlay layer declines the wheel at each of these counts, so a scroll under way
        // still goes to the layer below.
        EXPECT_FALSE(w.v->MouseWheelOverlayLayer(10, 10, 0, 1));
    }
}

}  // namespace
