// Input routing of the scrolling canvas (presses, the drag poll, hovers,
// contextual menus, drag and drop, keys) and edge scrolling while dragging.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/ZarvoScrollerClass.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Menu.h"

namespace {

// Exercises how the scrolling canvas passes presses, hovers, menus, drops and keys through its
// plain, overlay and scrolling levels, and how it scrolls by itself while a drag is held outside
// the view. A test lays out a canvas, feeds a pointer state, then calls an event entry or a timer
// method and compares the events that came out. The pointer has to be fed before the call, since
// the canvas reads position and button state from it. The plain and overlay levels get view
// coordinates, the scrolling level content coordinates. The edge scroll clock is static, so
// canvases and tests share it.
class InputCanvas : public ZarvoScrollingCanvas {
public:
    using ZarvoScrollingCanvas::doMouseDrag;
    using ZarvoScrollingCanvas::dragTimerRun;
    using ZarvoScrollingCanvas::dragTimer;
    using ZarvoScrollingCanvas::DragOverLayer;
    using ZarvoScrollingCanvas::Event_ConstructContextualMenu;
    using ZarvoScrollingCanvas::Event_ContextualMenuAction;
    using ZarvoScrollingCanvas::Event_DragOver;
    using ZarvoScrollingCanvas::Event_DropObject;
    using ZarvoScrollingCanvas::Event_KeyDown;
    using ZarvoScrollingCanvas::Event_MouseDown;
    using ZarvoScrollingCanvas::Event_MouseExit;
    using ZarvoScrollingCanvas::Event_MouseMove;
    using ZarvoScrollingCanvas::HasFullSizeContentView;
    using ZarvoScrollingCanvas::mScrollMouseToPoint;
    using ZarvoScrollingCanvas::MouseDownOverlay;
    using ZarvoScrollingCanvas::MouseDownRegular;
    using ZarvoScrollingCanvas::MouseDownScrolling;
    using ZarvoScrollingCanvas::OldCMBase;

    // The last-run time is static and outlives a canvas, so a value left by an earlier test would
    // count as elapsed time. Tests that measure steps put it back to 0, and then the first
    // doEdgeScroll only starts the clock.
    static void ResetEdgeScrollClock() { EdgeScrollLastRun = 0; }

    // Stands in for the state of the mouse buttons and modifier keys, so that a test can turn the
    // same press into a contextual click.
    bool contextual = false;
    bool IsContextualClick() const override { return contextual; }
    int pageUps = 0, pageDowns = 0;
    void PageUp() override { ++pageUps; }
    void PageDown() override { ++pageDowns; }

    // Every event raised, in order, as "Name x y".
    std::vector<std::string> log;
    // Integer view coordinates and double content coordinates both arrive here as doubles, so one
    // log holds the events of all three levels in the order they were raised.
    void Note(const std::string& name, double x, double y) {
        log.push_back(name + " " + Num(x) + " " + Num(y));
    }
    // The %g format drops trailing zeros, so 130.0 is logged as "130" just like an integer. It
    // keeps six significant digits, which is enough for the coordinates used here.
    static std::string Num(double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }

    // The answers of the three press levels.
    bool takePlain = false, takeOverlay = false, takeScrolling = false;
    // Replaces the press, drag and release handlers of all three levels. The take flags are read
    // when a press arrives, not here, so a test may change them between two presses. The handlers
    // hold a plain pointer to this canvas, which works because the canvas itself owns them.
    void RecordEverything() {
        MouseDown = [this](std::int64_t x, std::int64_t y) { Note("MouseDown", x, y); return takePlain; };
        MouseDownOverlayLayer = [this](std::int64_t x, std::int64_t y) {
            Note("MouseDownOverlayLayer", x, y);
            return takeOverlay;
        };
        MouseDownScrollingLayer = [this](double x, double y) {
            Note("MouseDownScrollingLayer", x, y);
            return takeScrolling;
        };
        MouseDrag = [this](std::int64_t x, std::int64_t y) { Note("MouseDrag", x, y); };
        MouseDragOverlayLayer = [this](std::int64_t x, std::int64_t y) { Note("MouseDragOverlayLayer", x, y); };
        MouseDragScrollingLayer = [this](double x, double y) { Note("MouseDragScrollingLayer", x, y); };
        MouseUp = [this](std::int64_t x, std::int64_t y) { Note("MouseUp", x, y); };
        MouseUpOverlayLayer = [this](std::int64_t x, std::int64_t y) { Note("MouseUpOverlayLayer", x, y); };
        MouseUpScrollingLayer = [this](double x, double y) { Note("MouseUpScrollingLayer", x, y); };
    }
};

// An open canvas laid out as the application's lists are (content at the top
// left, drawn bars that do not hide).
std::shared_ptr<InputCanvas> OpenCanvas(std::int64_t viewW = 400, std::int64_t viewH = 300,
                                        std::int64_t contentW = 1000, std::int64_t contentH = 1000) {
    // With the default sizes the content can move 600 across (1000 - 400) and 700 down (1000 -
    // 300). The expected stops of the edge scrolling tests rest on that 700.
    auto c = std::make_shared<InputCanvas>();
    c->AlignmentHorizonal = 1;
    c->AlignmentVertical = 1;
    c->handle_openEvent();
    c->setAutoHideScrollers(false);
    // In a 400 wide view a bar of 10 covers the last ten points, which is why a press at x 394
    // lands on the vertical bar and presses at x 20 or 200 do not.
    c->setScrollBarSize(10);
    bool changed = false;
    c->SizeStep(viewW, viewH, changed);
    c->setScrollingLayerSize(std::make_shared<fw::Size>(contentW, contentH));
    c->AdjustBounds(nullptr);
    return c;
}

// A press at (x, y) as the widget reports it: the pointer first, then the event.
bool Press(InputCanvas& c, std::int64_t x, std::int64_t y) {
    c.FeedPointer(x, y, true);
    return c.Event_MouseDown(x, y);
}

// Runs exactly one poll by calling the timer's method directly, without moving the clock. The
// timer must already exist, because it is dereferenced.
void Poll(InputCanvas& c, std::int64_t x, std::int64_t y, bool down) {
    c.FeedPointer(x, y, down);
    c.dragTimerRun(*c.dragTimer);
}

}  // namespace

// ---- presses, drags and releases ----

TEST(InputRouting, PressGoesToTheFirstLevelThatTakesItAndItsGestureStaysThere) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        bool plain, overlay, scrolling;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {true, false, false, {"MouseDown 20 30", "MouseDrag 25 35", "MouseUp 25 35"}},
        {false, true, false,
         {"MouseDown 20 30", "MouseDownOverlayLayer 20 30", "MouseDragOverlayLayer 25 35",
          "MouseUpOverlayLayer 25 35"}},
        {false, false, true,
         {"MouseDown 20 30", "MouseDownOverlayLayer 20 30", "MouseDownScrollingLayer 20 130",
          "MouseDragScrollingLayer 25 135", "MouseUpScrollingLayer 25 135"}},
        // Nobody takes it: still answered true, and no drag or release follows.
        {false, false, false, {"MouseDown 20 30", "MouseDownOverlayLayer 20 30", "MouseDownScrollingLayer 20 130"}},
    };
    for (const Case& k : cases) {
        auto c = OpenCanvas();
        // Scrolling 100 down makes the two coordinate systems differ: view y 30 is content y 130,
        // and 35 is 135. At offset 0 a level given the wrong kind of coordinates would go
        // unnoticed.
        c->setScrollPositionY(100);
        c->RecordEverything();
        c->takePlain = k.plain;
        c->takeOverlay = k.overlay;
        c->takeScrolling = k.scrolling;
        EXPECT_TRUE(Press(*c, 20, 30));
        const bool taken = k.plain || k.overlay || k.scrolling;
        // Mode 2 keeps the poll repeating and 0 is off. An untaken press must leave it off, or a
        // drag would be reported for a gesture that no level holds.
        EXPECT_EQ(c->dragTimer->Mode(), taken ? 2 : 0);
        EXPECT_EQ(c->MouseDownRegular, k.plain);
        EXPECT_EQ(c->MouseDownOverlay, k.overlay);
        EXPECT_EQ(c->MouseDownScrolling, k.scrolling);
        if (taken) {
            Poll(*c, 20, 30, true);  // not moved: nothing
            Poll(*c, 25, 35, true);
            // The release comes at the point of the last drag, and this poll both reports it and
            // switches the timer off.
            Poll(*c, 25, 35, false);
            EXPECT_EQ(c->dragTimer->Mode(), 0);
        }
        EXPECT_EQ(c->log, k.log);
        // After the release only the plain level's flag stays.
        EXPECT_FALSE(c->MouseDownOverlay);
        EXPECT_FALSE(c->MouseDownScrolling);
        EXPECT_EQ(c->MouseDownRegular, k.plain);
    }
}

// Here the scheduler fires the poll, one run for each millisecond advanced, instead of the test
// calling it. Each new pointer state is fed just before the clock moves, so each run finds exactly
// one change.
TEST(InputRouting, DragPollRunsEveryMillisecondFromTheTimer) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    c->RecordEverything();
    c->takePlain = true;
    ASSERT_TRUE(Press(*c, 20, 30));
    c->FeedPointer(40, 50, true);
    clock.AdvanceMs(1);
    c->FeedPointer(41, 50, true);
    clock.AdvanceMs(1);
    c->FeedPointer(41, 50, false);
    clock.AdvanceMs(1);
    // Five more periods pass with the button up. A timer left running would have five chances to
    // add to the log.
    clock.AdvanceMs(5);
    EXPECT_EQ(c->log, (std::vector<std::string>{"MouseDown 20 30", "MouseDrag 40 50", "MouseDrag 41 50",
                                                "MouseUp 41 50"}));
}

TEST(InputRouting, ContextualClickStopsAfterThePlainLevel) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    c->RecordEverything();
    // Both higher levels are willing to take the press, so the false answer below can only come
    // from the contextual click stopping the search after the plain level.
    c->takeOverlay = true;
    c->takeScrolling = true;
    c->contextual = true;
    EXPECT_FALSE(Press(*c, 20, 30));  // the framework goes on to the contextual menu
    EXPECT_EQ(c->log, (std::vector<std::string>{"MouseDown 20 30"}));
    EXPECT_EQ(c->dragTimer->Mode(), 0);
    // Taken by the plain level it is a normal press.
    c->takePlain = true;
    EXPECT_TRUE(Press(*c, 20, 30));
    EXPECT_TRUE(c->MouseDownRegular);
}

// With wrapping on, a content x left of the content's start is moved by the content width for
// presses and drags, while the release reports the bare difference.
TEST(InputRouting, WrapAroundAdjustsPressAndDragButNotRelease) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    c->WrapAroundMode = 1;
    auto r = c->scrollBounds()->Clone();
    // The content now starts 50 into the view, so view x 20 is content x -30. Wrapped by the width
    // of 1000 it becomes 970, and the drag at 21 gives 971; the release at 20 stays -30.
    r->setLeft(50);
    c->setScrollBounds(r);
    c->RecordEverything();
    c->takeScrolling = true;
    ASSERT_TRUE(Press(*c, 20, 30));
    Poll(*c, 21, 30, true);
    // The pointer also moved from 21 back to 20, but a poll that finds the button up reports the
    // release alone, with no last drag before it.
    Poll(*c, 20, 30, false);
    EXPECT_EQ(c->log, (std::vector<std::string>{"MouseDown 20 30", "MouseDownOverlayLayer 20 30",
                                                "MouseDownScrollingLayer 970 30", "MouseDragScrollingLayer 971 30",
                                                "MouseUpScrollingLayer -30 30"}));
}

// The strip reaches down to y 22 inclusive and y 23 is the first row that responds. A press in the
// strip is still answered true, although no level hears of it.
TEST(InputRouting, UnderATitleBarContentViewPressesAndHoversAreIgnored) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    c->RecordEverything();
    int moves = 0;
    c->MouseMove = [&](std::int64_t, std::int64_t) { ++moves; };
    c->HasFullSizeContentView = true;
    EXPECT_TRUE(Press(*c, 20, 22));
    // The button has to be up before the hover, since hovers with a button down are dropped anyway
    // and the check would then prove nothing about the strip.
    c->FeedPointer(20, 22, false);
    c->Event_MouseMove(20, 22);
    EXPECT_TRUE(c->log.empty());
    EXPECT_EQ(moves, 0);
    EXPECT_TRUE(Press(*c, 20, 23));
    c->FeedPointer(20, 23, false);
    c->Event_MouseMove(20, 23);
    // One entry for each level asked about the press at y 23, as none takes it. Hovers are not in
    // this log; they are counted in moves.
    EXPECT_EQ(c->log.size(), 3u);
    EXPECT_EQ(moves, 1);
}

TEST(InputRouting, PressOnAScrollBarRaisesNoLevelEventAndItsDragsGoToTheBar) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    c->RecordEverything();
    // The plain level would take the press if it were asked, so its flag staying false shows that
    // the bar comes first.
    c->takePlain = true;
    ASSERT_TRUE(Press(*c, 394, 10));  // on the vertical knob
    EXPECT_TRUE(c->ScrollV->Dragging);
    EXPECT_FALSE(c->MouseDownRegular);
    EXPECT_EQ(c->dragTimer->Mode(), 2);
    Poll(*c, 394, 110, true);
    // The pointer went from y 10 to y 110, and the bar's value is that same distance of 100. Of
    // the content offset the test asks only that it followed.
    EXPECT_DOUBLE_EQ(c->ScrollV->Value(), 100);
    EXPECT_GT(c->ScrollPositionY(), 0);
    Poll(*c, 394, 110, false);
    EXPECT_TRUE(c->log.empty());
    EXPECT_FALSE(c->ScrollV->Dragging);  // the release's move ends the bar's press
}

// ---- hovers ----

TEST(InputRouting, HoverReachesPlainAndOverlayAndStopsWhenOverlayTakesIt) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    std::vector<std::string> log;
    bool overlayTakes = false;
    c->MouseMove = [&](std::int64_t x, std::int64_t) { log.push_back("move " + std::to_string(x)); };
    c->MouseMoveOverlayLayer = [&](std::int64_t x, std::int64_t) {
        log.push_back("overlay " + std::to_string(x));
        return overlayTakes;
    };
    c->MouseMoveScrollingLayer = [&](double x, double) {
        log.push_back("scrolling " + std::to_string(static_cast<int>(x)));
        return true;
    };
    // The button state comes from the fed pointer, not from the hover event, so it must be up here
    // for the hovers below to count.
    c->FeedPointer(10, 10, false);
    c->Event_MouseMove(10, 10);
    c->Event_MouseMove(10, 10);  // the same point again: nothing
    // From now on the overlay level claims the hover, so the scrolling level is no longer told: 11
    // and the return to 10 each log only "move" and "overlay".
    overlayTakes = true;
    c->Event_MouseMove(11, 10);
    c->Event_MouseMove(10, 10);  // back and forth: each change is a hover
    c->FeedPointer(12, 10, true);
    c->Event_MouseMove(12, 10);  // a button is down: nothing
    EXPECT_EQ(log, (std::vector<std::string>{"move 10", "overlay 10", "scrolling 10", "move 11", "overlay 11",
                                             "move 10", "overlay 10"}));
}

// While a button is down a bar may be in mid-drag with the pointer outside the canvas, so leaving
// must not end that drag. MouseExit is raised either way, hence the two exits.
TEST(InputRouting, LeavingTellsTheBarsOnlyWithNoButtonDown) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    int exits = 0;
    c->MouseExit = [&] { ++exits; };
    c->ScrollV->Dragging = true;
    c->FeedPointer(500, 10, true);
    c->Event_MouseExit();
    EXPECT_TRUE(c->ScrollV->Dragging);
    c->FeedPointer(500, 10, false);
    c->Event_MouseExit();
    EXPECT_FALSE(c->ScrollV->Dragging);
    EXPECT_EQ(exits, 2);
}

// ---- contextual menus ----

TEST(InputRouting, ContextualMenuGoesToTheFirstLevelThatBuildsItAndItsChoiceFollows) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    // Turns view y 30 into content y 130 for the scrolling level's builder.
    c->setScrollPositionY(100);
    std::vector<std::string> log;
    int builder = -1;  // which level builds: 0 plain, 1 overlay, 2 scrolling, -1 none
    c->ConstructContextualMenu = [&](const std::shared_ptr<fw::MenuItem>& base, std::int64_t, std::int64_t) {
        if (builder != 0) return false;
        base->Append(fw::MenuItem::Create("Plain"));
        return true;
    };
    c->ConstructContextualMenuOverlayLayer = [&](const std::shared_ptr<fw::MenuItem>& base, std::int64_t,
                                                 std::int64_t) {
        if (builder != 1) return false;
        base->Append(fw::MenuItem::Create("Overlay"));
        return true;
    };
    c->ConstructContextualMenuScrollingLayer = [&](const std::shared_ptr<fw::MenuItem>& base, double x, double y) {
        log.push_back("scrolling at " + InputCanvas::Num(x) + " " + InputCanvas::Num(y));
        if (builder != 2) return false;
        base->Append(fw::MenuItem::Create("Scrolling"));
        return true;
    };
    c->ContextualMenuAction = [&](const std::shared_ptr<fw::MenuItem>&) { log.push_back("plain choice"); return true; };
    c->ContextualMenuActionOverlayLayer = [&](const std::shared_ptr<fw::MenuItem>&) {
        log.push_back("overlay choice");
        return true;
    };
    c->ContextualMenuActionScrollingLayer = [&](const std::shared_ptr<fw::MenuItem>&) {
        log.push_back("scrolling choice");
        return true;
    };

    auto base = fw::MenuItem::Create();
    builder = 1;
    EXPECT_TRUE(c->Event_ConstructContextualMenu(base, 20, 30));
    // The canvas keeps the menu it was given when a level built it. That kept menu is the one
    // emptied later, when no level builds.
    EXPECT_EQ(c->OldCMBase, base);
    EXPECT_TRUE(c->Event_ContextualMenuAction(base->Item(0)));
    builder = 2;
    EXPECT_TRUE(c->Event_ConstructContextualMenu(fw::MenuItem::Create(), 20, 30));
    // The item is asked of the first menu object, yet the scrolling level gets the choice: routing
    // follows the level that built last, not the item passed in.
    EXPECT_TRUE(c->Event_ContextualMenuAction(base->Item(0)));
    // Nobody builds: the last built menu is emptied and the choice goes nowhere.
    builder = -1;
    auto kept = c->OldCMBase;
    ASSERT_EQ(kept->Count(), 1);
    EXPECT_FALSE(c->Event_ConstructContextualMenu(fw::MenuItem::Create(), 20, 30));
    EXPECT_EQ(kept->Count(), 0);
    EXPECT_FALSE(c->Event_ContextualMenuAction(base->Item(0)));
    // The scrolling level is asked to build only twice, because in the first round the overlay
    // level had already built. The last entry comes from the round in which nobody builds, and no
    // choice follows it.
    EXPECT_EQ(log, (std::vector<std::string>{"overlay choice", "scrolling at 20 130", "scrolling choice",
                                             "scrolling at 20 130"}));
}

// ---- drag and drop ----

TEST(InputRouting, DragHoverAsksEveryLevelAndDropsGoToEachThatAccepted) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        // A level's DragOver handler answers true to refuse. The mask gathers those that accept: 1
        // for plain, 2 for overlay, 4 for scrolling, so overlay and scrolling together give 6.
        bool plainRefuses, overlayRefuses, scrollingRefuses;
        std::int64_t mask;
        std::vector<std::string> drops;
    };
    const std::vector<Case> cases = {
        {false, false, false, 7, {"plain", "overlay", "scrolling"}},
        {true, false, false, 6, {"overlay", "scrolling"}},
        {false, true, true, 1, {"plain"}},
        {true, true, false, 4, {"scrolling"}},
        {true, true, true, 0, {}},
    };
    for (const Case& k : cases) {
        auto c = OpenCanvas();
        std::vector<std::string> asked, drops;
        c->DragOver = [&](std::int64_t, std::int64_t, const std::shared_ptr<fw::DragItem>&, std::int64_t) {
            asked.push_back("plain");
            return k.plainRefuses;
        };
        c->DragOverOverlayLayer = [&](std::int64_t, std::int64_t, const std::shared_ptr<fw::DragItem>&,
                                      std::int64_t) {
            asked.push_back("overlay");
            return k.overlayRefuses;
        };
        c->DragOverScrollingLayer = [&](double, double, const std::shared_ptr<fw::DragItem>&, std::int64_t) {
            asked.push_back("scrolling");
            return k.scrollingRefuses;
        };
        c->DropObject = [&](const std::shared_ptr<fw::DragItem>&, std::int64_t) { drops.push_back("plain"); };
        c->DropObjectOverlayLayer = [&](const std::shared_ptr<fw::DragItem>&, std::int64_t) {
            drops.push_back("overlay");
        };
        c->DropObjectScrollingLayer = [&](const std::shared_ptr<fw::DragItem>&, std::int64_t) {
            drops.push_back("scrolling");
        };
        auto item = std::make_shared<fw::DragItem>();
        // The canvas as a whole refuses, answering true, only when the mask is 0. One accepting
        // level is enough to let the drag in.
        EXPECT_EQ(c->Event_DragOver(50, 60, item, 1), k.mask == 0);
        EXPECT_EQ(c->DragOverLayer, k.mask);
        // Unlike a press, the hover does not stop at the first level that accepts, since the mask
        // needs an answer from all three.
        EXPECT_EQ(asked, (std::vector<std::string>{"plain", "overlay", "scrolling"}));
        // The drop asks nobody again but goes by the mask of the hover before it, so
        // Event_DragOver has to run first.
        c->Event_DropObject(item, 1);
        EXPECT_EQ(drops, k.drops);
    }
    // A level with no handler accepts.
    auto bare = OpenCanvas();
    EXPECT_FALSE(bare->Event_DragOver(50, 60, std::make_shared<fw::DragItem>(), 1));
    EXPECT_EQ(bare->DragOverLayer, 7);
}

// ---- keys ----

TEST(InputRouting, PageKeysScrollAndNeverReachKeyDown) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    std::vector<std::string> keys;
    c->KeyDown = [&](const std::string& key) {
        keys.push_back(key);
        return key == "a";
    };
    // Character 11 pages up and 12 pages down. The handler above would answer false to both, so
    // the true answers show that the canvas dealt with them itself.
    EXPECT_TRUE(c->Event_KeyDown(std::string(1, '\x0B')));
    EXPECT_TRUE(c->Event_KeyDown(std::string(1, '\x0C')));
    EXPECT_EQ(c->pageUps, 1);
    EXPECT_EQ(c->pageDowns, 1);
    EXPECT_TRUE(c->Event_KeyDown("a"));
    EXPECT_FALSE(c->Event_KeyDown(""));
    EXPECT_EQ(keys, (std::vector<std::string>{"a", ""}));
    auto bare = OpenCanvas();
    EXPECT_FALSE(bare->Event_KeyDown("a"));  // no handler: not handled
}

// ---- edge scrolling ----

TEST(EdgeScroll, StartsOnlyStrictlyOutsideASideWithMoreContent) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        double left, top;
        std::int64_t contentW;
        std::int64_t mx, my;
        bool edge;
    };
    // View 400 x 300.
    const std::vector<Case> cases = {
        {0, -100, 1000, 200, -30, true},   // above, content above
        {0, 0, 1000, 200, -30, false},     // above, content at its top
        {-100, 0, 1000, -1, 100, true},    // left, content to the left
        {-100, 0, 1000, 0, 100, false},    // exactly on the edge
        {0, 0, 401, 401, 100, false},      // right edge at Width + 1
        {0, 0, 402, 401, 100, true},       // right edge at Width + 2
        {0, 0, 1000, 400, 100, false},     // exactly on the right edge
        {0, 0, 1000, 200, 320, true},      // below
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.mx) + "," + std::to_string(k.my));
        // On the right, being outside is not enough: the content must reach further than Width +
        // 1. At x 401 in a 400 wide view, content 401 wide gives no edge, while 402 does.
        auto c = OpenCanvas(400, 300, k.contentW, 1000);
        auto r = c->scrollBounds()->Clone();
        r->setLeft(k.left);
        r->setTop(k.top);
        c->setScrollBounds(r);
        int raised = 0;
        c->EdgeScroll = [&](std::int64_t, std::int64_t) {
            ++raised;
            // Answering false leaves the edge to the canvas, which then starts its own timer. That
            // is why the timer's state matches the check's result in each case.
            return false;
        };
        c->FeedPointer(k.mx, k.my, true);
        EXPECT_EQ(c->CheckEdgeScroll(), k.edge);
        EXPECT_EQ(c->DragScrollTimer(), k.edge);
        EXPECT_EQ(raised, k.edge ? 1 : 0);
    }
}

// A handler that answers true does the scrolling itself: the check still reports the edge, but the
// canvas's timer stays off. A press held by the overlay level ends the check earlier, before the
// event is raised.
TEST(EdgeScroll, OverlayPressAndHandledEdgeKeepItOff) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    c->setScrollPositionY(100);
    int raised = 0;
    c->EdgeScroll = [&](std::int64_t, std::int64_t) {
        ++raised;
        return true;
    };
    c->FeedPointer(200, -30, true);
    EXPECT_TRUE(c->CheckEdgeScroll());
    EXPECT_TRUE(c->CheckEdgeScroll());
    EXPECT_EQ(raised, 2);  // raised at every check
    EXPECT_FALSE(c->DragScrollTimer());
    c->MouseDownOverlay = true;
    EXPECT_FALSE(c->CheckEdgeScroll());
    EXPECT_EQ(raised, 2);
}

TEST(EdgeScroll, StepIsTheDistanceBeyondTheEdgeScaledByTheTimeSinceTheLastStep) {
    fw::ScopedVirtualScheduler clock;
    InputCanvas::ResetEdgeScrollClock();
    auto c = OpenCanvas();
    c->setScrollPositionY(300);
    c->RecordEverything();
    // Set directly instead of through a press, so no drag poll is running and the logged drags
    // come from the edge steps alone.
    c->MouseDownScrolling = true;  // the scrolling level holds the press
    c->FeedPointer(200, -30, true);
    c->doEdgeScroll();  // the first step only starts the shared clock
    EXPECT_EQ(c->mScrollMouseToPoint, nullptr);
    EXPECT_TRUE(c->log.empty());

    // One step after `ms` milliseconds: the target, measured from the offset
    // at the moment of the step (the wheel animation may have moved it).
    auto step = [&](double ms) {
        clock.AdvanceMs(ms);
        // The drag is reported with the offset from before the step: pointer y -30 at offset 300
        // gives content y 270. The target is measured from the same offset, so it is read before
        // the call.
        const double before = c->ScrollPositionY();
        c->log.clear();
        c->doEdgeScroll();
        EXPECT_TRUE(c->mScrollMouseToPoint);
        EXPECT_EQ(c->log, (std::vector<std::string>{"MouseDragScrollingLayer 200 " + InputCanvas::Num(before - 30)}));
        // A failed EXPECT does not end the test, so the target is tested for null again before it
        // is read.
        return before - static_cast<double>(c->mScrollMouseToPoint ? c->mScrollMouseToPoint->Y : 0);
    };
    // The step is distance * ms / 20, capped at the distance: 30 * 20 / 20 = 30, then 30 * 10 / 20
    // = 15, while 500 ms would give 750 and is held to 30.
    EXPECT_DOUBLE_EQ(step(20), 30);   // the full distance beyond the edge in 20 ms
    EXPECT_DOUBLE_EQ(step(10), 15);   // half of it in 10 ms
    EXPECT_DOUBLE_EQ(step(500), 30);  // never more than the distance
    EXPECT_EQ(c->mScrollMouseToPoint->X, 0);

    // Near the end the step stops exactly at the end of the content ...
    clock.AdvanceMs(20);
    // Set after the clock has moved, since advancing may let the wheel animation shift the offset.
    // The pointer is 50 below the view, so 690 + 50 = 740 is cut to 1000 - 300 = 700.
    c->setScrollPositionY(690);
    c->FeedPointer(200, 350, true);
    c->doEdgeScroll();
    EXPECT_EQ(*c->mScrollMouseToPoint, fw::Point(0, 700));
    // ... and at 0 at the start.
    clock.AdvanceMs(20);
    c->setScrollPositionY(10);
    c->FeedPointer(200, -50, true);
    // The pointer is 50 above the view, so the target would be 10 - 50 = -40 and is held at 0.
    c->doEdgeScroll();
    EXPECT_EQ(*c->mScrollMouseToPoint, fw::Point(0, 0));
}

TEST(EdgeScroll, TenMillisecondGateIsSharedByAllCanvases) {
    fw::ScopedVirtualScheduler clock;
    InputCanvas::ResetEdgeScrollClock();
    auto a = OpenCanvas();
    auto b = OpenCanvas();
    for (auto* c : {a.get(), b.get()}) {
        c->setScrollPositionY(100);
        c->RecordEverything();
        c->MouseDownRegular = true;  // the plain level holds the press
        c->FeedPointer(200, -30, true);
    }
    a->doEdgeScroll();  // starts the clock
    clock.AdvanceMs(20);
    a->doEdgeScroll();
    EXPECT_EQ(a->log, (std::vector<std::string>{"MouseDrag 200 -30"}));
    clock.AdvanceMs(5);
    // A call turned away by the gate leaves the clock as it was. Had it restarted the clock, the
    // call 5 ms later would be turned away too.
    b->doEdgeScroll();  // within 10 ms of a's step: nothing
    EXPECT_TRUE(b->log.empty());
    EXPECT_EQ(b->mScrollMouseToPoint, nullptr);
    clock.AdvanceMs(5);
    b->doEdgeScroll();
    EXPECT_EQ(b->log, (std::vector<std::string>{"MouseDrag 200 -30"}));
    // Exactly 10 ms after a's step the gate is open again. Half of the 30 beyond the edge is 15,
    // so b goes from 100 to 85.
    EXPECT_EQ(*b->mScrollMouseToPoint, fw::Point(0, 85));
}

// The switch affects only the step: the edge is still found and the timer still starts, but its
// runs neither scroll nor repeat the drag.
TEST(EdgeScroll, WithScrollOnEdgeDragOffTheStepDoesNothing) {
    fw::ScopedVirtualScheduler clock;
    InputCanvas::ResetEdgeScrollClock();
    auto c = OpenCanvas();
    c->setScrollPositionY(100);
    c->ScrollOnEdgeDrag = false;
    c->RecordEverything();
    c->MouseDownRegular = true;
    c->FeedPointer(200, -30, true);
    EXPECT_TRUE(c->CheckEdgeScroll());
    EXPECT_TRUE(c->DragScrollTimer());
    c->DragScrollTimerRun(nullptr);
    // The first run could at most start the clock, so the test needs a second one 20 ms later,
    // when a full step would be due.
    clock.AdvanceMs(20);
    c->DragScrollTimerRun(nullptr);
    EXPECT_TRUE(c->log.empty());
    EXPECT_EQ(c->mScrollMouseToPoint, nullptr);
}

TEST(EdgeScroll, ReleaseIsReportedOnceByTheDragPollAndEdgeScrollingStopsQuietly) {
    fw::ScopedVirtualScheduler clock;
    InputCanvas::ResetEdgeScrollClock();
    auto c = OpenCanvas();
    c->setScrollPositionY(100);
    c->RecordEverything();
    c->takeScrolling = true;
    ASSERT_TRUE(Press(*c, 200, 100));
    // The drag poll checks the edge itself, so this one call reports the drag, at content y -30 +
    // 100 = 70, and starts the edge scroll timer.
    Poll(*c, 200, -30, true);  // dragged above the view: edge scrolling starts
    ASSERT_TRUE(c->DragScrollTimer());
    Poll(*c, 200, -30, false);  // released out there
    // The edge timer finds the button up and switches itself off. The poll has already reported
    // the release, so a second MouseUp here would end the gesture twice.
    c->DragScrollTimerRun(nullptr);
    EXPECT_FALSE(c->DragScrollTimer());
    EXPECT_EQ(c->log, (std::vector<std::string>{"MouseDown 200 100", "MouseDownOverlayLayer 200 100",
                                                "MouseDownScrollingLayer 200 200", "MouseDragScrollingLayer 200 70",
                                                "MouseUpScrollingLayer 200 70"}));

    // After a drag-and-drop hover there was no press: nothing to release.
    auto d = OpenCanvas();
    d->setScrollPositionY(100);
    d->RecordEverything();
    d->FeedPointer(200, -30, true);
    ASSERT_TRUE(d->CheckEdgeScroll());
    d->FeedPointer(200, -30, false);
    d->DragScrollTimerRun(nullptr);
    EXPECT_FALSE(d->DragScrollTimer());
    EXPECT_TRUE(d->log.empty());
}

TEST(EdgeScroll, PointerBackInsideSwitchesItOff) {
    fw::ScopedVirtualScheduler clock;
    auto c = OpenCanvas();
    c->setScrollPositionY(100);
    c->FeedPointer(200, -30, true);
    ASSERT_TRUE(c->CheckEdgeScroll());
    // The button stays down, so it is the position alone that stops the timer.
    c->FeedPointer(200, 30, true);
    c->DragScrollTimerRun(nullptr);
    EXPECT_FALSE(c->DragScrollTimer());
}
